// Where the pictures of the programs' own windows lie: frame pieces, button strips, the LED
// digits and face, the about box's title. The resource generator writes them, the windows
// load them: <program folder>/界面图片/<form>/<control>.bmp.
#pragma once

#include <string>
#include <string_view>

namespace TaloPublic {

inline constexpr const char* FormPictureFolder = "界面图片";

// The picture file of `control` on `form` ("FormDisplay", "ImageDTop").
std::string FormPictureFile(std::string_view form, std::string_view control);

} // namespace TaloPublic
