// The karaoke overlay of a karaoke music item: the song's lyric model, read from its ".Vok"
// file, asked once a frame which title and lyric lines show at the song's time and how far each
// is sung.
#pragma once

#include "TaloOKTYPE.h"

#include <cstdint>
#include <string>
#include <vector>

class TkvDx8;
namespace TaloAnimate {
class TTaloOkType;
}

class TTaloOkDemo {
public:
    // `clipOffset` is the item's clip-in: the song's time is the time since the item's start
    // plus it. A lyric file that is missing or damaged leaves the lyric empty.
    TTaloOkDemo(TkvDx8* dx8, const TaloAnimate::TTaloOkType& styles, int32_t clipOffset,
                const std::string& lyricFile);

    // Reads the lyric file; false, with the lyric as it was, when it is missing or damaged.
    bool Load(const std::string& lyricFile);
    // The lyric at `t` ms since the item's start.
    void Show(int32_t t);

    TTaloOkDemoer Lyric;
    std::vector<std::string> Lines; // the lyric's text lines, GBK
    int32_t LastTime = 0;           // the last t shown
    int32_t ClipOffset;
    // What the last Show found: the lines shown and how far each is sung.
    TTaloOkDemoer::THighlight Shown;
};
