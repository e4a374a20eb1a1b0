// The skin pictures of the forms that hold a media browser (the resource panel, the transition
// picker): the browser's folder written into the address bar's centre picture, and designed
// pieces repeated to fill a longer bar or scroll track.
#pragma once

#include <QImage>

#include <string>

namespace TaloAddressBar {

// `centre` with `folder` written at (0, 5) in blue "宋体" of 14 pixels over a clear brush; a
// null picture stays null.
QImage AddressPicture(const QImage& centre, const std::string& folder);

// A width × height picture covered with copies of `piece` side by side and downwards from the
// top left corner; a null piece gives a null picture.
QImage Repeated(const QImage& piece, int width, int height);

} // namespace TaloAddressBar
