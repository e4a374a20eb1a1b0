#include "MusicSource.h"

#include "WaitPolicy.h"

#include <array>

namespace TaloHelp {
namespace {

// The sound may run this far ahead of the pictures (0.2 s in 100-ns units).
constexpr int64_t kAudioLead = 2000000;

} // namespace

TMusicSource::TMusicSource(TMusicSourceSetup setup, TMakingClocks& clocks, TSoundSink& sink)
    : setup_(std::move(setup)), clocks_(clocks), sink_(sink) {}

TMusicSource::~TMusicSource() {
    Stop();
}

void TMusicSource::Start() {
    stop_.store(false);
    finishing_.store(false);
    streamTime_.store(0);
    thread_ = std::thread([this] { Run(); });
}

void TMusicSource::FinishAt(int64_t endUnits) {
    finishAt_.store(endUnits);
    finishing_.store(true);
    if (thread_.joinable()) thread_.join();
}

void TMusicSource::Stop() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
}

void TMusicSource::HoldForVideo() {
    if (!setup_.Sync) return;
    const int limit = ScaledPasses(kAudioAheadPasses);
    for (int passes = 0; passes < limit && !Leaving(); ++passes) {
        const int64_t video = clocks_.Video.load();
        if (video == kClockAborted || streamTime_.load() <= video + kAudioLead) return;
        std::this_thread::sleep_for(kPollSleep);
    }
}

void TMusicSource::HoldAtStopLimit() {
    if (!setup_.AudioPosition || !setup_.StopLimit) return;
    const int breakOut = ScaledPasses(kStopLimitPasses);
    const int cap = breakOut + (kStopLimitPassCap - kStopLimitPasses);
    for (int passes = 0; passes < cap && !Leaving(); ++passes) {
        // Read before the limit, so a frame counted after the reading ends the wait below.
        const int32_t produced = setup_.FramesProduced ? LoadCaller(setup_.FramesProduced) : 0;
        // The next sample must end within the limit, so music handed over at the limit
        // finds its place still ahead of the sound made so far.
        const int64_t nextEnd = LoadCaller(setup_.AudioPosition) + 1 + kMusicSampleUnits;
        if (nextEnd <= LoadCaller(setup_.StopLimit)) return;
        if (clocks_.Video.load() == kFarFuture) return;
        // A pass of kPollSleep at most; the caller's next frame moves the limit.
        if (setup_.FramesProduced)
            WaitCallerChange(setup_.FramesProduced, produced, kPollSleep);
        else
            std::this_thread::sleep_for(kPollSleep);
        // The caller never moved the limit: let the sound go on until the next picture.
        if (passes + 1 > breakOut) clocks_.SetVideoUnlessAborted(kFarFuture);
    }
}

void TMusicSource::Run() {
    std::array<int16_t, kMusicSampleFrames * 2> sample{};
    int64_t time = 0;
    int64_t firstFrame = 0;
    while (!stop_.load()) {
        if (finishing_.load() && time >= finishAt_.load()) return;
        HoldForVideo();
        HoldAtStopLimit();
        if (stop_.load()) return;

        time += kMusicSampleUnits;
        const int64_t sampleEnd = time;
        // Each sample starts one unit after the previous one ended.
        time += 1;
        streamTime_.store(time);

        sample.fill(0);
        if (setup_.Mixer && !clocks_.VideoAborted())
            setup_.Mixer->MixInto(sample.data(), kMusicSampleFrames, firstFrame,
                                  time / 10000 + setup_.OffsetMs);
        // Told once the sample has taken its tracks and levels: what the caller changes while
        // the sound holds at the limit reaches the next sample, never the end of this one.
        if (setup_.AudioPosition) StoreCaller(setup_.AudioPosition, sampleEnd);
        firstFrame += kMusicSampleFrames;
        if (!sink_.WriteSamples(sample.data(), kMusicSampleFrames)) {
            if (setup_.OnFailure) setup_.OnFailure();
            return;
        }
        clocks_.MoveAudio(time);
    }
}

} // namespace TaloHelp
