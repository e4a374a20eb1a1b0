#include "TaloRecorderLink.h"

#include "HelpConventions.h"
#include "MakingClock.h"

#include <algorithm>

TTaloRecorderLink::TTaloRecorderLink(TkvDx8* device, TMakingCalls calls)
    : Recorder(device, calls) {}

bool TTaloRecorderLink::Begin(int32_t offsetMs) {
    framesDecided_ = 0;
    WriteStopLimit();
    return Recorder.Begin(offsetMs);
}

bool TTaloRecorderLink::GrabFrame() {
    Handing();
    return Handed(Recorder.GrabFrame());
}

bool TTaloRecorderLink::RepeatFrame() {
    Handing();
    return Handed(Recorder.RepeatFrame());
}

void TTaloRecorderLink::Handing() {
    // The frame's levels are written: the sound may reach its end once the library counts it,
    // and the library, woken by the count, finds the limit there already.
    ++framesDecided_;
    WriteStopLimit();
}

bool TTaloRecorderLink::Handed(bool handed) {
    if (handed) return true;
    --framesDecided_;
    WriteStopLimit();
    return false;
}

void TTaloRecorderLink::SetStopLimit(int64_t limit) {
    itemLimit_ = limit;
    WriteStopLimit();
}

void TTaloRecorderLink::WriteStopLimit() {
    // The levels of the next frame are written in its tick: the sound is not made past its
    // start before then, so fades reach the movie at their frames.
    const TaloHelp::TFrameRate rate = Recorder.MakingRate();
    const int64_t frameLimit =
        rate.Num > 0 ? TaloHelp::FrameStartUnits(framesDecided_, rate) : itemLimit_;
    TaloHelp::StoreCaller<int64_t>(&Recorder.StopLimit, std::min(itemLimit_, frameLimit));
}

TTaloRecorderFactory MediaLibraryRecorders() {
    return [](TkvDx8* device) { return std::make_unique<TTaloRecorderLink>(device); };
}
