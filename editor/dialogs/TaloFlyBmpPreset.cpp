#include "TaloFlyBmpPreset.h"

#include "Paths.h"
#include "TaloAnimateFlyBmp.h"
#include "TaloAnimateFlyData.h"
#include "TaloAnimateText.h"

#include <QString>

namespace TaloFlyBmpPreset {

uint32_t FrameTime(int frame, uint32_t duration) {
    return uint32_t(uint64_t(frame < 0 ? 0 : frame) * duration / FrameCount);
}

bool StripOnly(const std::string& path) {
    return QString::fromStdString(talo::ExtractFileExt(path)).toUpper() == ".ANI";
}

bool SaveFlyBmpPreset(TTaloPropertyDemoer& demoer, TaloAnimate::TTaloFlyBmp& fly,
                      const TaloPublic::TTaloAnimatePar& par, const std::string& path,
                      const std::string& ownPath, const TTaloPropertyDemoer::TFrameView* view,
                      const TFrameDrawn& drawn) {
    ZonFiles::TStream* stream = demoer.OpenStrip(path);
    if (!stream) return false;
    par.SaveToStream(*stream);
    // Each frame at its own point of the flight, a video running along from its start.
    fly.SeekVideo(0);
    fly.StartVideo();
    for (int i = 0; i < FrameCount; ++i) {
        const uint32_t time = FrameTime(i, fly.Duration);
        demoer.BeginFrame();
        fly.Update(time);
        demoer.EndFrame();
        if (drawn) drawn(time);
        demoer.AddFrame(i, FrameCount, view, FrameHeight, FrameWidth);
    }
    fly.StopVideo();
    if (StripOnly(path)) return demoer.CloseStrip();
    if (!demoer.SaveStrip()) {
        demoer.StripStream.reset(); // a preset without its strip is not put in place
        return false;
    }
    TaloAnimate::TTaloFlyBmpData data;
    fly.SaveToData(data);
    TaloAnimate::WriteCreativeHeader(*stream, ownPath.empty() ? path : ownPath);
    data.SaveToStream(*stream);
    return demoer.CloseStream();
}

} // namespace TaloFlyBmpPreset
