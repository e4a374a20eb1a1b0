// The karaoke overlay of a karaoke music item: the song's lyric model, read from its ".Vok"
// file, asked once a frame which title and lyric lines show at the song's time and how far each
// is sung, and the karaoke text that draws them over the picture.
#pragma once

#include "TaloAnimateOkText.h"
#include "TaloOKTYPE.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TkvDx8;

class TTaloOkDemo {
public:
    // The text is drawn in the frame size of the settings with a copy of `styles`; without a
    // device nothing is drawn. `clipOffset` is the item's clip-in: the song's time is the time
    // since the item's start plus it. A lyric file that is missing or damaged leaves the lyric
    // empty.
    TTaloOkDemo(TkvDx8* dx8, const TaloAnimate::TTaloOkType& styles, int32_t clipOffset,
                const std::string& lyricFile);

    // Reads the lyric file; false, with the lyric as it was, when it is missing or damaged.
    bool Load(const std::string& lyricFile);
    // Draws the lyric at `t` ms since the item's start.
    void Show(int32_t t);
    // Whether Show(t) would draw what the last Show drew: the same lines, as far sung. The
    // text is drawn from these alone.
    bool ShowsTheSameAt(int32_t t);

    TTaloOkDemoer Lyric;
    std::vector<std::string> Lines; // the lyric's text lines, GBK
    std::unique_ptr<TaloAnimate::TTaloTextOKTexture> Text;
    int32_t LastTime = 0; // the last t shown
    int32_t ClipOffset;
    // What the last Show drew: the lines shown and how far each is sung.
    TTaloOkDemoer::THighlight Shown;

private:
    bool shown_ = false; // Show has drawn
};
