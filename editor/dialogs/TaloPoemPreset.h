// The subtitle preset (".Ani" of type 35): one frame of a subtitle on the dialog preview, and
// the one writer of the preset file, which the subtitle dialog's "保存" and the program folder's
// generator both use: the decoration record, then 30 frames of 80 × 60 drawn 40 ms apart, then
// a presence byte and the subtitle record (text, style, motion) a dropped preset starts with.
#pragma once

#include "TaloPropertyDemoer.h"
#include "TaloPublicRecords.h"

#include <cstdint>
#include <string>

namespace TaloAnimate {
class TTaloPoem;
}

namespace TaloPoemPreset {

constexpr uint32_t FrameStep = 40; // ms between two saved frames
// The duration a preview subtitle is made with, before its text gives it its own.
constexpr uint32_t PreviewLife = 5000;

// Background, the subtitle at `time` (ms since its start), present.
void RenderFrame(TTaloPropertyDemoer& demoer, TaloAnimate::TTaloPoem& poem, uint32_t time);

// Writes the preset of `poem` to `path`, frame i drawn at firstTime + FrameStep × i; the file
// is put in place only when it was written whole. `view`, when given, sees every saved frame.
bool SavePoemPreset(TTaloPropertyDemoer& demoer, TaloAnimate::TTaloPoem& poem,
                    const TaloPublic::TTaloAnimatePar& par, const std::string& path,
                    uint32_t firstTime, const TTaloPropertyDemoer::TFrameView* view = nullptr);

} // namespace TaloPoemPreset
