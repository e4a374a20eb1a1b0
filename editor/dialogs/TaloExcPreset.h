// The transition preset (".Exc"): the transition dialog's preview facade between the two sample
// pictures, and the one writer of a preset file, which the dialog's "保存" and the program
// folder's generator both use: the parameter record, then 30 frames of 80 × 60 rendered at
// progress 0, 1/30, ..., 29/30.
#pragma once

#include "TaloPropertyDemoer.h"
#include "TaloPublicRecords.h"

#include <memory>
#include <string>

class TTaloExchange;

namespace TaloExcPreset {

// Depth and width of the previewed transition; its height is FacadeSize / ViewAspect.
constexpr float FacadeSize = 66;

// The facade the dialog previews and saves.
std::unique_ptr<TTaloExchange>
MakePreviewExchange(TkvDx8* dx8, TTaloExchangeTexture* first, TTaloExchangeTexture* second,
                    const TaloPublic::TTaloExchangeParameter& parameter);

// Writes the preset of `parameter` drawn by `exchange` to `path`; the file is put in place only
// when it was written whole. `view`, when given, is shown every saved frame.
bool SaveExchangePreset(TTaloPropertyDemoer& demoer, TTaloExchange& exchange,
                        const TaloPublic::TTaloExchangeParameter& parameter,
                        const std::string& path,
                        const TTaloPropertyDemoer::TFrameView* view = nullptr);

} // namespace TaloExcPreset
