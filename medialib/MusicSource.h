// The music source of a making run: a streaming thread that makes the movie's sound, 16-bit
// stereo PCM at 44100 Hz in samples of 16384 bytes, each silence with the music tracks mixed in.
// It keeps the sound in step with two things:
// - the pictures: it holds while its sound is more than 0.2 s ahead of the video clock (at most
//   its pass limit, then goes on);
// - the caller's stop limit (100-ns units): the sound does not pass it until the caller has
//   handed over the music that starts there. After its pass limit it breaks out by putting the
//   far-future value into the video clock.
// After every sample it writes the sample's end time to the caller's audio position and to the
// audio clock, which the frame source holds its pictures to.
#pragma once

#include "MakingState.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace TaloHelp {

inline constexpr int kMusicSampleFrames = 4096; // 16384 bytes of 16-bit stereo
inline constexpr int kMusicBytesPerSecond = 176400;
// 16384 bytes of sound in 100-ns units (integer division, as the positions count them).
inline constexpr int64_t kMusicSampleUnits =
    int64_t{kMusicSampleFrames} * 4 * 10000000 / kMusicBytesPerSecond;

// Mixes the music tracks into a sample; without one the sound is silence.
class TSampleMixer {
public:
    virtual ~TSampleMixer() = default;
    // `firstFrame` is where the sample begins on the run's sound line (frames at 44100 a
    // second from the run's start); `mixTimeMs` is the sample's end on the program's time
    // line plus the run's offset.
    virtual void MixInto(int16_t* samples, int frames, int64_t firstFrame, int64_t mixTimeMs) = 0;
};

// Where the samples go; false stops the source and aborts the run.
class TSoundSink {
public:
    virtual ~TSoundSink() = default;
    virtual bool WriteSamples(const int16_t* samples, int frames) = 0;
};

struct TMusicSourceSetup {
    bool Sync = true; // hold the sound to the pictures
    int32_t OffsetMs = 0;
    int64_t* AudioPosition = nullptr; // caller's
    int64_t* StopLimit = nullptr;     // caller's
    // The caller's count of frames produced, which moves with the stop limit: a wait at the
    // limit ends when it changes. Null: the waits are whole passes.
    int32_t* FramesProduced = nullptr;
    TSampleMixer* Mixer = nullptr;
    std::function<void()> OnFailure; // the sink failed
};

class TMusicSource {
public:
    TMusicSource(TMusicSourceSetup setup, TMakingClocks& clocks, TSoundSink& sink);
    ~TMusicSource();
    TMusicSource(const TMusicSource&) = delete;
    TMusicSource& operator=(const TMusicSource&) = delete;

    void Start();
    // Makes the rest of the sound up to `endUnits` without waiting for anything, then stops;
    // joins the thread.
    void FinishAt(int64_t endUnits);
    // Stops at once; joins the thread.
    void Stop();

    int64_t StreamTime() const { return streamTime_.load(); }

private:
    void Run();
    void HoldForVideo();
    void HoldAtStopLimit();
    bool Leaving() const { return stop_.load() || finishing_.load(); }

    TMusicSourceSetup setup_;
    TMakingClocks& clocks_;
    TSoundSink& sink_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finishing_{false};
    std::atomic<int64_t> finishAt_{0};
    std::atomic<int64_t> streamTime_{0};
};

} // namespace TaloHelp
