/*
 * Saves subtitle presets. RenderFrame draws one subtitle update between the demoer's frame begin
 * and end. SavePoemPreset opens a strip, writes the decoration record, records frames spaced
 * FrameStep apart from firstTime, then appends a byte and the subtitle record before closing.
 */
#include "TaloPoemPreset.h"

#include "TaloAnimatePoem.h"

namespace TaloPoemPreset {

void RenderFrame(TTaloPropertyDemoer& demoer, TaloAnimate::TTaloPoem& poem, uint32_t time) {
    demoer.BeginFrame();
    poem.Update(time);
    demoer.EndFrame();
}

bool SavePoemPreset(TTaloPropertyDemoer& demoer, TaloAnimate::TTaloPoem& poem,
                    const TaloPublic::TTaloAnimatePar& par, const std::string& path,
                    uint32_t firstTime, const TTaloPropertyDemoer::TFrameView* view) {
    ZonFiles::TStream* stream = demoer.OpenStrip(path);
    if (!stream) return false;
    par.SaveToStream(*stream);
    demoer.RecordPresetStrip(
        [&](int i) { RenderFrame(demoer, poem, firstTime + FrameStep * uint32_t(i)); }, view);
    // When the strip is not saved, this returns false before the subtitle record is written.
    if (!demoer.SaveStripOrDrop()) return false;
    // The subtitle itself, so that a dropped preset shows the text its strip shows.
    ZonFiles::WriteByte(*stream, 1);
    poem.Data.SaveToStream(*stream);
    return demoer.CloseStream();
}

} // namespace TaloPoemPreset
