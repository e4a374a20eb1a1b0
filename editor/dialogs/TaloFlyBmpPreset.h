// The flying-picture preset (".Fni"): the one writer that the flying-picture dialog's "保存" and
// the program folder's generator both use. The decoration record, 30 frames of 80 × 60 drawn
// at 0, 1/30, ..., 29/30 of the flight, then, unless the name ends in ".ani", the creative
// header and the flying-picture record, so that the preset brings back the whole flight.
#pragma once

#include "TaloPropertyDemoer.h"
#include "TaloPublicRecords.h"

#include <cstdint>
#include <functional>
#include <string>

namespace TaloAnimate {
class TTaloFlyBmp;
}

namespace TaloFlyBmpPreset {

// The decoration time strip frame `frame` shows: frame × duration div the frame count.
uint32_t FrameTime(int frame, uint32_t duration);

// Whether a preset of this name holds the strip only (".ani" in any letter case).
bool StripOnly(const std::string& path);

// Called after each strip frame was drawn, with its decoration time.
using TFrameDrawn = std::function<void(uint32_t time)>;

// Writes the preset of `fly` with the head record `par` to `path`; the file is put in place only
// when it was written whole. The creative header names `ownPath` (the preset's final place;
// `path` when empty). `view`, when given, is shown every saved frame.
bool SaveFlyBmpPreset(TTaloPropertyDemoer& demoer, TaloAnimate::TTaloFlyBmp& fly,
                      const TaloPublic::TTaloAnimatePar& par, const std::string& path,
                      const std::string& ownPath = "",
                      const TTaloPropertyDemoer::TFrameView* view = nullptr,
                      const TFrameDrawn& drawn = nullptr);

} // namespace TaloFlyBmpPreset
