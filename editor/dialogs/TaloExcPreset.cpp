/*
 * Builds the dialog's preview transition at a fixed facade size and writes a preset file: the
 * parameter record first, then the frames RecordPresetStrip asks for, each rendered between
 * BeginFrame and EndFrame.
 */
#include "TaloExcPreset.h"

#include "TaloExchange.h"
#include "TaloPublic.h"

namespace TaloExcPreset {

std::unique_ptr<TTaloExchange>
MakePreviewExchange(TkvDx8* dx8, TTaloExchangeTexture* first, TTaloExchangeTexture* second,
                    const TaloPublic::TTaloExchangeParameter& parameter) {
    return std::make_unique<TTaloExchange>(dx8, first, second, parameter, FacadeSize, FacadeSize,
                                           FacadeSize / TaloPublic::ViewAspect, false);
}

bool SaveExchangePreset(TTaloPropertyDemoer& demoer, TTaloExchange& exchange,
                        const TaloPublic::TTaloExchangeParameter& parameter,
                        const std::string& path, const TTaloPropertyDemoer::TFrameView* view) {
    ZonFiles::TStream* stream = demoer.OpenStrip(path);
    // Without a strip, nothing is written and false is returned.
    if (!stream) return false;
    parameter.SaveToStream(*stream);
    demoer.RecordPresetStrip(
        [&](int i) {
            demoer.BeginFrame();
            // Frame i renders at progress i / PresetFrameCount, so the first frame is at progress
            // 0.
            exchange.Render(float(i) / TTaloPropertyDemoer::PresetFrameCount);
            demoer.EndFrame();
        },
        view);
    return demoer.CloseStrip();
}

} // namespace TaloExcPreset
