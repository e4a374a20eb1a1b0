// The lyric model's canvas on a picture: GBK text measured and drawn with the text layer through
// a QPainter on a QImage, fonts at 96 pixels per inch, no text background.
#pragma once

#include "TaloOkCanvas.h"
#include "TextLayer.h"

#include <QImage>
#include <QPainter>

#include <memory>

class TTaloOkPainter : public TOkCanvas {
public:
    explicit TTaloOkPainter(QImage& image);

    void SetFont(const TOkFont& font) override;
    int TextWidth(std::string_view gbk) override;
    int TextHeight(std::string_view gbk) override;
    void TextOut(int x, int y, std::string_view gbk, uint32_t color,
                 const TOkRect* clip = nullptr) override;
    void Disc(const TOkRect& box, uint32_t color) override;

private:
    QPainter painter_;
    std::unique_ptr<talo::TTextFont> font_;
};
