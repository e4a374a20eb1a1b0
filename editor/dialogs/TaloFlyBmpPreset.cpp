/*
 * Writes a flying-picture preset in three parts: the head record, a strip of preset frames each
 * drawn at its own fraction of the flight, then the creative header and the flying-picture record.
 * The last part is left out for names ending in ".ani". FrameTime maps a strip index to a
 * decoration time, and StripOnly picks the short form by the name's extension.
 */
#include "TaloFlyBmpPreset.h"

#include "Paths.h"
#include "TaloAnimateFlyBmp.h"
#include "TaloAnimateFlyData.h"
#include "TaloAnimateText.h"

#include <QString>

namespace TaloFlyBmpPreset {

// Negative frames count as 0, and the 64-bit product keeps frame × duration from overflowing. With
// a count of 30, frame 15 of a 10000 ms flight gives 15 × 10000 / 30 = 5000.
uint32_t FrameTime(int frame, uint32_t duration) {
    return uint32_t(uint64_t(frame < 0 ? 0 : frame) * duration /
                    TTaloPropertyDemoer::PresetFrameCount);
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
    demoer.RecordPresetStrip(
        [&](int i) {
            const uint32_t time = FrameTime(i, fly.Duration);
            demoer.BeginFrame();
            fly.Update(time);
            demoer.EndFrame();
            if (drawn) drawn(time);
        },
        view);
    fly.StopVideo();
    // A strip-only preset ends here. Otherwise the strip is committed first, and a failure there
    // returns before any record is written.
    if (StripOnly(path)) return demoer.CloseStrip();
    if (!demoer.SaveStripOrDrop()) return false;
    TaloAnimate::TTaloFlyBmpData data;
    fly.SaveToData(data);
    TaloAnimate::WriteCreativeHeader(*stream, ownPath.empty() ? path : ownPath);
    data.SaveToStream(*stream);
    return demoer.CloseStream();
}

} // namespace TaloFlyBmpPreset
