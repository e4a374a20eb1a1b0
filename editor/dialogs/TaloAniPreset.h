// The decoration preset (".Ani"): the decoration dialog's preview run object, and the one writer
// and reader of its preset files, which the dialog's "保存" and "重放" and the program folder's
// generator all use: the decoration record, the frame count, then a BMP strip of the frames
// drawn at fixed steps of decoration time.
#pragma once

#include "Bitmap.h"
#include "TaloPropertyDemoer.h"
#include "TaloPublicRecords.h"

#include <QRect>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TkvDx8;
class TTaloRunAnimate;

namespace TaloAniPreset {

// The preview runs far longer than anyone watches it.
constexpr int32_t PreviewDuration = 1'000'000;

// How the strip is drawn: `Count` frames of `Width` × `Height`, `Sleep` ms of decoration time
// apart.
struct TStripShape {
    int Count = 30;
    int Width = 80, Height = 60;
    int Sleep = 40;
};

// The run object the dialog previews and saves: the decoration of `par`, started at 0.
std::unique_ptr<TTaloRunAnimate> MakePreviewRun(TkvDx8* dx8,
                                                const TaloPublic::TTaloAnimatePar& par);

// Writes the preset of `par` drawn by `run` to `path`: frame c at decoration time
// start + c × shape.Sleep. The file is put in place only when it was written whole. `view`,
// when given, is shown every saved frame.
bool SaveAnimatePreset(TTaloPropertyDemoer& demoer, TTaloRunAnimate& run,
                       const TaloPublic::TTaloAnimatePar& par, int32_t start,
                       const TStripShape& shape, const std::string& path,
                       const TTaloPropertyDemoer::TFrameView* view = nullptr);

// A preset as read back: its record, frame count and strip.
struct TAnimatePreset {
    TaloPublic::TTaloAnimatePar Par;
    int16_t FrameCount = 0;
    talo::TBitmap Strip; // empty when the count is 0 or less
};
// Reads a preset; false, with `preset` unchanged and `error` saying why, for a missing or
// damaged file.
bool LoadAnimatePreset(const std::string& path, TAnimatePreset& preset, std::string& error);

// The frames of a replay: 0 up to count − 1, then back down to 0 (the turning frame twice).
std::vector<int> ReplayOrder(int count);
// The rows of frame `frame` in a strip of `count` frames: its height is the strip's height
// divided by the count, whatever frame size the reader has in mind.
QRect FrameBand(const talo::TBitmap& strip, int count, int frame);

} // namespace TaloAniPreset
