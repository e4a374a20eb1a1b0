// The music item of tracks 2 and 3: a clip of a music file (or of the sound of a karaoke lyric
// file) with its volumes, fades and channel; trimming its edges moves the clip's in and out
// points. A karaoke item (a ".Vok" file) also carries its six karaoke text styles.
#pragma once

#include "TaloAnimateOkType.h"
#include "TaloBaseInterface.h"

#include <optional>

class TTaloIMusic : public TTaloIBaseAnimate {
public:
    explicit TTaloIMusic(TTaloItemHost* timeline) : TTaloIBaseAnimate(timeline) {}

    int32_t ClipIn = 0, ClipOut = 0;             // ms inside the music file
    int32_t MediaLength = 0;                     // ms
    int32_t LeftVolume = 255, RightVolume = 255; // 0 to 255
    int32_t FadeIn = 5, FadeOut = 5;             // whole seconds, 0 to 15
    int32_t Channel = 0; // 0 background music (track 2), 1 foreground music (track 3)
    std::optional<TaloAnimate::TTaloOkType> OkType; // karaoke items only

    // Edge drags trim the clip: the left edge moves the in point (not below 0), the right edge
    // the out point (not past the file's end, and not closer to the in point than the time of
    // the minimum width).
    bool EdgeDrag(int zone, int& x, int y) override;
    // A file that exists and differs from the present one: its length becomes the clip; a
    // karaoke file gets the default karaoke styles when the item has none.
    void SetFile(const std::string& path) override;
    void SaveToStream(ZonFiles::TStream& stream) const override;
    bool LoadFromStream(ZonFiles::TStream& stream) override;

    void SetClipIn(int ms);
    void SetClipOut(int ms);
    // Caption := name + "（长度：" length " 剪切：" in "~~~" out "）"; Length := out − in.
    void UpdateCaption();
};
