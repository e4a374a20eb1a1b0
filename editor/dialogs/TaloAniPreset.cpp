/*
 * Implements the preset helpers. SaveAnimatePreset opens the strip through the demoer and writes
 * the record. RecordStrip then calls back once per frame to draw the run at that frame's time, and
 * CloseStrip decides success. LoadAnimatePreset reads the same record, a 16-bit frame count and,
 * for a positive count, the BMP strip into a scratch preset that is moved out only on success.
 * ReplayOrder and FrameBand serve the dialog's replay.
 */
#include "TaloAniPreset.h"

#include "BmpFile.h"
#include "Paths.h"
#include "TaloRunAnimate.h"
#include "ZonFiles.h"

namespace TaloAniPreset {

std::unique_ptr<TTaloRunAnimate> MakePreviewRun(TkvDx8* dx8,
                                                const TaloPublic::TTaloAnimatePar& par) {
    return std::make_unique<TTaloRunAnimate>(dx8, 0, 0, PreviewDuration, &par, nullptr, nullptr);
}

bool SaveAnimatePreset(TTaloPropertyDemoer& demoer, TTaloRunAnimate& run,
                       const TaloPublic::TTaloAnimatePar& par, int32_t start,
                       const TStripShape& shape, const std::string& path,
                       const TTaloPropertyDemoer::TFrameView* view) {
    ZonFiles::TStream* stream = demoer.OpenStrip(path);
    if (!stream) return false;
    par.SaveToStream(*stream);
    demoer.RecordStrip(
        shape.Count, shape.Width, shape.Height,
        [&](int c) {
            demoer.BeginFrame();
            run.Run(start + c * shape.Sleep);
            demoer.EndFrame();
        },
        view);
    return demoer.CloseStrip();
}

bool LoadAnimatePreset(const std::string& path, TAnimatePreset& preset, std::string& error) {
    const std::string found = talo::FindExistingFile(path);
    if (found.empty()) {
        error = "no such file";
        return false;
    }
    ZonFiles::TStreamReader in(found);
    TAnimatePreset read;
    if (!in.ok() || !read.Par.LoadFromStream(in)) {
        error = "damaged decoration record";
        return false;
    }
    read.FrameCount = ZonFiles::ReadInt16(in);
    if (!in.ok()) {
        error = "no frame count";
        return false;
    }
    // A count of 0 or less reads no strip, so the strip stays empty.
    if (read.FrameCount > 0 && !ZonFiles::ReadBmp(in, read.Strip, &error)) return false;
    preset = std::move(read);
    return true;
}

std::vector<int> ReplayOrder(int count) {
    std::vector<int> order;
    // For example, count 3 gives 0, 1, 2, 2, 1, 0; a count of 0 or less gives an empty list.
    for (int b = 0; b < count; ++b)
        order.push_back(b);
    for (int b = count - 1; b >= 0; --b)
        order.push_back(b);
    return order;
}

QRect FrameBand(const talo::TBitmap& strip, int count, int frame) {
    if (count <= 0) return {};
    // Integer division: a 181-row strip of 3 frames gives bands of 60 rows each, and the last row
    // is never shown.
    const int height = strip.Height() / count;
    return QRect(0, frame * height, strip.Width(), height);
}

} // namespace TaloAniPreset
