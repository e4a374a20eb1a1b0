// The music tracks of a making run. A track decodes its file on its own thread and hands the
// sound over, one block at a time, through its mailbox to the music source's thread, which
// mixes it into the movie's sound with the weight of the caller's level bytes.
//
// The mailbox holds one block, owned by it:
// - the decoder parks a block and waits until the reader has used it up, the track has ended,
//   or its pass limit runs out; in the last case the block is abandoned (the reader never sees
//   it again) before the next one is parked;
// - the reader waits for a parked block at most its own pass limit; the end mark (no more
//   blocks: the file ended or the track was torn down) is a flag of its own, so it is never
//   lost while the reader moves through a block.
#pragma once

#include "MakingState.h"
#include "MusicSource.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TaloHelp {

// Blocks of 4096 frames, one output sample's worth, keep the hand-overs few.
inline constexpr int kTrackBlockFrames = 4096;
// Track B's pass count runs at double speed after this many passes, so its limit comes at
// about half of track A's.
inline constexpr int kTrackBFastAfter = 1000;
// A sound replaced on its channel fades out over this many frames (100 ms) under its successor.
inline constexpr int kReplacedFadeFrames = 4410;
// The fade's level is stepped once per this many frames.
inline constexpr int kFadeStepFrames = 32;

// One level step: `level` 255 puts `in` in place of `out`, 0 leaves `out` as it is. Computed in
// 32 bits, each division truncated toward zero.
inline int16_t MixLevel(int16_t out, int16_t in, uint8_t level) {
    return int16_t(int32_t(out) * (255 - level) / 255 + int32_t(in) * level / 255);
}

// Where a track's sound comes from: blocks of 16-bit stereo frames at 44100 Hz.
class TTrackBlocks {
public:
    virtual ~TTrackBlocks() = default;
    // The next block; false when there is no more sound.
    virtual bool NextBlock(std::vector<int16_t>& block) = 0;
};

class TTrackMailbox {
public:
    // Writer: parks `block` and waits until it is used up, the end mark is set, or the pass
    // limit runs out (then the block is abandoned).
    void Park(std::vector<int16_t>&& block);
    // No more blocks will come; wakes both sides.
    void MarkEnd();
    bool Ended() const;

    // Reader: mixes frames of the parked block into `out` from frame `writePos` on, at most
    // up to `outFrames`, with `left` and `right` levels (a null `out` skips the frames). Waits
    // for a block at most its pass limit. The frames used, or -1 when no block came or no
    // more will come.
    int Copy(int16_t* out, int outFrames, int writePos, uint8_t left, uint8_t right);
    // Reader: waits until a block is parked or the end is marked, at most `limit`.
    void WaitForBlock(std::chrono::milliseconds limit);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int16_t> parked_;
    bool hasBlock_ = false;
    int readPos_ = 0; // frames of the parked block already used
    bool endMark_ = false;
    uint32_t blocksWritten_ = 0, blocksRead_ = 0;
};

enum class TTrackChannel { A, B };

// What a track is told when it is handed over.
struct TTrackPlace {
    // Where its first frame lies on the run's sound line (44100 a second from the run's start,
    // the run's offset taken into account).
    int64_t StartFrame = 0;
    // Where its sound ends on the same line: nothing of it is mixed from there on.
    int64_t EndFrame = 0;
    uint8_t* LeftLevel = nullptr; // caller's
    uint8_t* RightLevel = nullptr;
};

class TMusicTrack {
public:
    TMusicTrack(std::unique_ptr<TTrackBlocks> blocks, const TTrackPlace& place);
    // Tears down, joining the decoder thread.
    ~TMusicTrack();
    TMusicTrack(const TMusicTrack&) = delete;
    TMusicTrack& operator=(const TMusicTrack&) = delete;

    void Start();
    // Stops the decoding once; whoever comes second (the caller's thread or the music source)
    // finds nothing to do. The object stays usable for a reader still holding it.
    void Teardown();
    bool Running() const { return running_.load(); }
    bool Ended() const { return ended_.load(); }

    TTrackMailbox& Mailbox() { return mailbox_; }
    const TTrackPlace& Place() const { return place_; }

    // The reader's own state, touched only by the music source's thread.
    bool Placed = false; // its start was found on the sound line
    bool Heard = false;  // some of its sound was mixed at its own levels
    // Where a later track on its channel began to cover it while it was heard (its fade-out
    // starts there); -1 while it is not covered.
    int64_t CoveredFrom = -1;
    void SetEnded() { ended_.store(true); }

private:
    void Decode();

    std::unique_ptr<TTrackBlocks> blocks_;
    TTrackPlace place_;
    TTrackMailbox mailbox_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> ended_{false};
};

// The two channels of a run and their mixing into the music source's samples. A channel holds
// its tracks in the order they were handed over; the latest one that has begun and not ended is
// heard. A track replaced while it plays fades out over kReplacedFadeFrames under its successor,
// and a replaced track still due is kept in step with the sound line, unheard, so when every
// later track has ended it plays on from its place in the file there. Every track handed over
// stays allocated until the mixer goes, which is after the music source's thread has stopped,
// so the reader never holds a freed track.
class TTrackMixer : public TSampleMixer {
public:
    // A track that holds a sample past its pass limit aborts the run through `clocks`.
    TTrackMixer(TMakingClocks& clocks, int32_t offsetMs);
    ~TTrackMixer() override;

    // Empties the channel, tearing its tracks down. Caller's thread.
    void Clear(TTrackChannel channel);
    // Puts a started track into the channel, over the tracks it holds.
    void Install(TTrackChannel channel, std::unique_ptr<TMusicTrack> track);
    // Empties both channels, B first, then A.
    void ClearAll();
    int32_t OffsetMs() const { return offsetMs_; }
    // The latest track of the channel, for tests; null when it is silent.
    TMusicTrack* TrackIn(TTrackChannel channel) const;
    // How many tracks the channel holds, the replaced ones still due among them; for tests.
    size_t TracksIn(TTrackChannel channel) const;

    void MixInto(int16_t* samples, int frames, int64_t firstFrame, int64_t mixTimeMs) override;

private:
    struct TChannel {
        mutable std::mutex Mutex;
        std::vector<TMusicTrack*> Tracks; // oldest first
    };
    // What one track did in a sample: the frames it was present in, and whether the run goes
    // on (false: it was aborted, the rest of the sample stays as it is).
    struct TMixed {
        int From = 0, To = 0;
        bool GoOn = true;
    };

    TChannel& Of(TTrackChannel channel) const;
    // False when the run was aborted: the rest of the sample stays as it is.
    bool MixChannel(TTrackChannel channel, int16_t* samples, int frames, int64_t firstFrame);
    // Mixes `track` where no later track of its channel is present (`covered`), its fade-out
    // where one has just begun, and moves it on unheard under the rest.
    TMixed MixTrack(TTrackChannel channel, TMusicTrack& track, int16_t* samples, int frames,
                    int64_t firstFrame, const std::vector<uint8_t>& covered);
    // Removes `track` from the channel when it is still there, then tears it down.
    void Drop(TTrackChannel channel, TMusicTrack* track);
    void TimeOut(TTrackChannel channel);

    TMakingClocks& clocks_;
    int32_t offsetMs_;
    mutable TChannel channelA_, channelB_;
    std::mutex tracksMutex_;
    std::vector<std::unique_ptr<TMusicTrack>> tracks_; // every track of the run
};

// Shown (without waiting) when a track holds up the movie's sound too long.
inline constexpr const char* kTrackATimeOutText = "等待超时 错误C0011";
inline constexpr const char* kTrackBTimeOutText = "等待超时 错误C0012";
inline constexpr const char* kTrackTimeOutCaption = "Kavo2002";

} // namespace TaloHelp
