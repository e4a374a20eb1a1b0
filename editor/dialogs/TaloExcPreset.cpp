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
    if (!stream) return false;
    parameter.SaveToStream(*stream);
    for (int i = 0; i < FrameCount; ++i) {
        demoer.BeginFrame();
        exchange.Render(float(i) / FrameCount);
        demoer.EndFrame();
        demoer.AddFrame(i, FrameCount, view, FrameHeight, FrameWidth);
    }
    return demoer.CloseStrip();
}

} // namespace TaloExcPreset
