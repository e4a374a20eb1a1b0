// What the karaoke lyric model draws on: a canvas that measures and draws GBK text in one font
// and draws countdown dots. The timing tool's canvas paints a picture; tests record the calls.
#pragma once

#include "ZonFiles.h"

#include <cstdint>
#include <string>
#include <string_view>

// A font as the ".Vok" file stores it: the face name stays the file's bytes, the style bytes
// (1 on, 0 off) are kept as read.
using TOkFont = ZonFiles::TRawFontRecord;

struct TOkRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TOkRect&) const = default;
};

class TOkCanvas {
public:
    virtual ~TOkCanvas() = default;
    // The font of what follows; its size is already scaled to the picture.
    virtual void SetFont(const TOkFont& font) = 0;
    virtual int TextWidth(std::string_view gbk) = 0;
    virtual int TextHeight(std::string_view gbk) = 0;
    // Text with its cell's top left at (x, y), no background, only inside `clip` when given.
    virtual void TextOut(int x, int y, std::string_view gbk, uint32_t color,
                         const TOkRect* clip = nullptr) = 0;
    // A filled circle in `box`.
    virtual void Disc(const TOkRect& box, uint32_t color) = 0;
};
