/*
 * Makes the browser forms' bar pictures by painting on a copy, never on the caller's image.
 * AddressPicture writes the folder's display text over the centre piece, and Repeated tiles a
 * piece over a new picture of the asked size.
 */
#include "TaloAddressBar.h"

#include "TextCodec.h"
#include "TextLayer.h"

#include <QPainter>

namespace TaloAddressBar {

QImage AddressPicture(const QImage& centre, const std::string& folder) {
    if (centre.isNull()) return centre;
    QImage address = centre;
    QPainter painter(&address);
    painter.setFont(talo::TTextFont(talo::TFontSpec::FromHeight("宋体", -14)).Font());
    painter.setPen(QColor(0, 0, 0xFF)); // blue: the stored colour 0xFF0000 is 0x00BBGGRR
    painter.setBrush(Qt::NoBrush);
    painter.drawText(QRect(0, 5, address.width(), 16), Qt::AlignLeft | Qt::AlignTop,
                     QString::fromStdString(talo::DisplayText(folder)));
    painter.end();
    return address;
}

QImage Repeated(const QImage& piece, int width, int height) {
    if (piece.isNull() || width <= 0 || height <= 0) return {};
    QImage repeated(width, height, piece.format());
    QPainter painter(&repeated);
    // Copies at the right and bottom edges are clipped by the picture, so width 100 with a 30-wide
    // piece draws at x 0, 30, 60 and 90.
    for (int y = 0; y < height; y += piece.height())
        for (int x = 0; x < width; x += piece.width())
            painter.drawImage(x, y, piece);
    painter.end();
    return repeated;
}

} // namespace TaloAddressBar
