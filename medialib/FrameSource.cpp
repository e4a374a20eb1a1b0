#include "FrameSource.h"

#include "WaitPolicy.h"

namespace TaloHelp {
namespace {

// The pictures may run this far ahead of the sound (0.2 s in 100-ns units).
constexpr int64_t kVideoLead = 2000000;

} // namespace

TFrameSource::TFrameSource(const TFrameSourceSetup& setup, TMakingClocks& clocks, TFrameSink& sink)
    : setup_(setup), clocks_(clocks), sink_(sink) {}

TFrameSource::~TFrameSource() {
    Stop();
}

void TFrameSource::Start() {
    stop_.store(false);
    thread_ = std::thread([this] { Run(); });
}

void TFrameSource::Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
}

void TFrameSource::Abort() {
    aborted_.store(true);
    AbortRun(clocks_, setup_.Handoff);
}

TFrameSource::TNext TFrameSource::WaitForFrame() {
    int32_t* produced = setup_.Handoff.Produced;
    if (!produced) return stop_.load() ? TNext::End : TNext::Frame; // free-running
    const int64_t nextStart = FrameStartUnits(framesSent_.load(), setup_.Rate);
    const int limit = ScaledPasses(kFrameWaitPasses);
    for (int passes = 0;; ++passes) {
        if (stop_.load()) return TNext::End;
        const int32_t count = LoadCaller(produced);
        if (count == -1) return TNext::End;
        if (clocks_.VideoAborted()) return TNext::Abort;
        // Counted before the clock is read, so a move after the reading ends the wait below.
        const int32_t audioMoves = LoadCaller(&clocks_.AudioMoves);
        const bool ahead = setup_.Sync && nextStart > clocks_.Audio.load() + kVideoLead;
        const bool waiting = framesSent_.load() < static_cast<uint32_t>(count);
        if (waiting && !ahead) return TNext::Frame;
        if (passes >= limit) return TNext::Abort;
        // A pass of kPollSleep at most: woken by the caller's next frame, or, while a frame
        // waits and is held to the sound, by the sound's next sample.
        if (waiting)
            WaitCallerChange(&clocks_.AudioMoves, audioMoves, kPollSleep);
        else
            WaitCallerChange(produced, count, kPollSleep);
    }
}

void TFrameSource::Run() {
    const TFrameHandoff& handoff = setup_.Handoff;
    while (true) {
        const TNext next = WaitForFrame();
        if (next == TNext::End) return;
        if (next == TNext::Abort) return Abort();

        const uint8_t* rows = nullptr;
        if (handoff.FramePointer)
            rows = reinterpret_cast<const uint8_t*>(LoadCaller(handoff.FramePointer));
        const bool taken = sink_.TakeFrame(rows);
        const uint32_t sent = framesSent_.fetch_add(1) + 1;
        // The buffer is free for the caller's next frame from here on.
        if (handoff.Consumed) {
            StoreCallerUnlessAborted<int32_t>(handoff.Consumed, static_cast<int32_t>(sent));
            WakeCaller(handoff.Consumed);
        }
        if (!taken) return Abort();
        if (!clocks_.SetVideoUnlessAborted(FrameStartUnits(sent, setup_.Rate))) return Abort();
        if (!sink_.EncodeFrame()) return Abort();
    }
}

} // namespace TaloHelp
