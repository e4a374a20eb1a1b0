/*
 * Plays one file's sound through the shared output while a feeder thread decodes ahead into a ring
 * of about one second of pairs. Begin opens the decoder, attaches the player as a voice, starts
 * Feed and waits in Preroll for the first block. Command sets the state, and MixInto, called by
 * the output's callback, drains the ring only while Playing. Seek hands a target to the feeder
 * through seekTo_ and bumps generation_. mutex_ guards the state that callers, the feeder and the
 * callback share, and changed_ wakes whichever of them waits.
 */
#include "AudioPreview.h"

#include "HelpConventions.h"

#include <algorithm>
#include <cstring>

namespace TaloHelp {
namespace {

constexpr size_t kRingFrames = kAudioRate; // about a second decoded ahead
constexpr int kFeedFrames = 2048;          // one decoded block
constexpr auto kMusicFilePoll = std::chrono::milliseconds(10);
// A start or seek waits this long at most for the first decoded block.
constexpr auto kPrerollWait = std::chrono::milliseconds(1000);

// Made on first call and kept for the program's run.
TSlotPair<TAudioPreviewPlayer>& Players() {
    static TSlotPair<TAudioPreviewPlayer> players;
    return players;
}

} // namespace

TAudioPreviewPlayer::~TAudioPreviewPlayer() {
    End();
}

bool TAudioPreviewPlayer::Begin(const std::string& path, int32_t* durationMs, int32_t startMs) {
    // Tried before what plays is ended, so a file that cannot be played leaves it sounding.
    std::unique_ptr<TAudioDecoder> decoder = TAudioDecoder::Open(path);
    if (!decoder) return false;
    // The output stays open from the old file to the new one: closing it (the last voice
    // leaving) and opening it again would be heard as a gap.
    LockOutput();
    End();
    const bool attached = AttachVoice(this);
    UnlockOutput();
    // By now the old file has ended, so a failed attach leaves the player with no decoder.
    if (!attached) return false;
    if (durationMs) StoreCaller(durationMs, UnitsToMs(decoder->Duration()));
    {
        std::lock_guard lock(mutex_);
        quit_ = false;
        // Set even for 0, so the feeder's first step is a seek to the start, and Preroll waits for
        // that seek to be taken.
        seekTo_ = std::max(startMs, 0);
        baseMs_ = lastReported_ = std::max(startMs, 0);
        consumed_ = lastBlock_ = 0;
        decoderEnded_ = false;
        ring_.assign(kRingFrames * kAudioChannels, 0);
        ringRead_ = ringCount_ = 0;
        // Nothing sounds until Command asks to play.
        state_ = Stopped;
    }
    decoder_ = std::move(decoder);
    feeder_ = std::thread(&TAudioPreviewPlayer::Feed, this);
    Preroll();
    return true;
}

void TAudioPreviewPlayer::Preroll() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kPrerollWait, [this] {
        // Waits until the feeder has taken the seek and has either buffered one 2048-pair block or
        // reached the end. After 1000 ms it returns anyway, and Begin or Seek still report
        // success.
        return seekTo_ < 0 && (ringCount_ >= size_t(kFeedFrames) || decoderEnded_);
    });
}

void TAudioPreviewPlayer::End() {
    if (!decoder_) return;
    // Detached first, so the callback never mixes a player whose thread is stopping.
    DetachVoice(this); // the callback no longer reaches this player
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        state_ = Stopped;
    }
    changed_.notify_all();
    // Joined before the decoder is freed, since the feeder reads through decoder_.
    feeder_.join();
    decoder_.reset();
}

bool TAudioPreviewPlayer::Seek(int32_t ms) {
    if (!decoder_) return false;
    ms = std::max(ms, 0);
    // Held off from the output, so no block of the old position is counted after the new one.
    WithOutputLocked([&] {
        std::lock_guard lock(mutex_);
        // A Read that is already running unlocked in the feeder sees the changed generation and
        // throws its block away.
        ++generation_;
        seekTo_ = ms;
        decoderEnded_ = false;
        ringRead_ = ringCount_ = 0;
        baseMs_ = lastReported_ = ms;
        consumed_ = lastBlock_ = 0;
    });
    changed_.notify_all();
    Preroll();
    return true;
}

bool TAudioPreviewPlayer::Command(int32_t command) {
    if (!decoder_) return false;
    WithOutputLocked([&] {
        std::lock_guard lock(mutex_);
        // The block being played when the state changes counts as played.
        lastBlock_ = 0;
        // Command 2 plays, 1 pauses and any other value stops; none of these clears the ring or
        // the position.
        state_ = command == 2 ? Playing : command == 1 ? Paused : Stopped;
    });
    return true;
}

TAudioPreviewPlayer::TState TAudioPreviewPlayer::State() {
    std::lock_guard lock(mutex_);
    return decoder_ ? state_ : Stopped;
}

int32_t TAudioPreviewPlayer::PositionMs() {
    if (!decoder_) return 0;
    std::lock_guard lock(mutex_);
    int64_t frames = consumed_;
    // Between callbacks, the position is interpolated inside the last block. Example: consumed_
    // 44100 and lastBlock_ 512 taken 5 ms ago give played 220 and frames 43808, so with baseMs_ 0
    // the position is 993 ms.
    if (state_ == Playing && lastBlock_ > 0) {
        // The latest block plays from the moment it was taken.
        const auto elapsed = std::chrono::steady_clock::now() - lastBlockAt_;
        const int64_t played =
            std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() * kAudioRate /
            1000000;
        frames = consumed_ - lastBlock_ + std::clamp<int64_t>(played, 0, lastBlock_);
    }
    const int32_t position = int32_t(baseMs_ + frames * 1000 / kAudioRate);
    // The reported position never goes back between calls; only Begin and Seek lower it.
    lastReported_ = std::max(lastReported_, position);
    return lastReported_;
}

bool TAudioPreviewPlayer::Finished() {
    std::lock_guard lock(mutex_);
    // True only when the decoder has ended, the ring is empty and no seek is waiting.
    return decoderEnded_ && ringCount_ == 0 && seekTo_ < 0;
}

void TAudioPreviewPlayer::MixInto(int32_t* mix, int frames,
                                  std::chrono::steady_clock::time_point now) {
    std::unique_lock lock(mutex_);
    if (state_ != Playing) return;
    // When the ring holds less than the device asks for, the rest of the block gets nothing from
    // this voice.
    const int take = int(std::min<size_t>(size_t(frames), ringCount_));
    for (int i = 0; i < take; ++i) {
        const size_t at = ((ringRead_ + size_t(i)) % kRingFrames) * kAudioChannels;
        mix[2 * i] += ring_[at];
        mix[2 * i + 1] += ring_[at + 1];
    }
    ringRead_ = (ringRead_ + size_t(take)) % kRingFrames;
    ringCount_ -= size_t(take);
    consumed_ += take;
    lastBlock_ = take;
    lastBlockAt_ = now;
    lock.unlock();
    if (take > 0) changed_.notify_all();
}

void TAudioPreviewPlayer::Feed() {
    std::vector<int16_t> block(size_t(kFeedFrames) * kAudioChannels);
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (seekTo_ >= 0) {
            const int64_t ms = seekTo_;
            seekTo_ = -1;
            // The seek runs unlocked, so the callback and callers are not held off while the file
            // moves.
            lock.unlock();
            const bool sought = decoder_->Seek(ms);
            lock.lock();
            // A failed seek counts as the end, so Preroll stops waiting and Finished can become
            // true.
            if (!sought) decoderEnded_ = true;
            continue;
        }
        // A block goes in only when there is room for 2048 pairs: with a ring of 44100, the feeder
        // waits once more than 42052 are buffered.
        if (decoderEnded_ || ringCount_ + size_t(kFeedFrames) > kRingFrames) {
            changed_.wait(lock);
            continue;
        }
        const uint64_t generation = generation_;
        lock.unlock();
        const int got = decoder_->Read(block.data(), kFeedFrames);
        lock.lock();
        if (generation != generation_) continue; // decoded for a position left meanwhile
        for (int i = 0; i < got; ++i) {
            const size_t at = ((ringRead_ + ringCount_ + size_t(i)) % kRingFrames) * kAudioChannels;
            ring_[at] = block[2 * size_t(i)];
            ring_[at + 1] = block[2 * size_t(i) + 1];
        }
        ringCount_ += size_t(got);
        // Read gives fewer pairs only at the end of the sound.
        if (got < kFeedFrames) decoderEnded_ = true;
        changed_.notify_all(); // a start or seek may wait for its first block
    }
}

TAudioPreviewPlayer& AudioPreviewPlayer(int32_t playerFlag) {
    return Players().ByPlayerFlag(playerFlag);
}

// Plays a file on the calling thread until it ends or is stopped. Command 2 stops, 1 pauses and 0
// resumes. The position is written about every 10 ms, and it is set to -1 when play ends or when
// the file cannot be played.
bool PlayMusicFileBlocking(const std::string& path, int32_t* durationMs, int32_t* position,
                           int32_t* command) {
    TAudioPreviewPlayer player;
    int32_t length = 0;
    const int32_t start = position ? std::max(LoadCaller(position), 0) : 0;
    if (!player.Begin(path, &length, start)) {
        if (position) StoreCaller(position, int32_t(-1));
        return false;
    }
    if (durationMs) StoreCaller(durationMs, std::max(length, 0));
    player.Command(TAudioPreviewPlayer::Playing);
    bool pausedHere = false;
    while (true) {
        const int32_t now = player.PositionMs();
        if (position) StoreCaller(position, now);
        // Ends at the decoder's end or, when the length is known, once the position reaches it.
        if (player.Finished() || (length > 0 && now >= length)) break;
        const int32_t wanted = command ? LoadCaller(command) : 0;
        if (wanted == 2) break;
        if (wanted == 1 && !pausedHere) {
            player.Command(TAudioPreviewPlayer::Paused);
            pausedHere = true;
        } else if (wanted == 0 && pausedHere) {
            player.Command(TAudioPreviewPlayer::Playing);
            pausedHere = false;
        }
        std::this_thread::sleep_for(kMusicFilePoll);
    }
    if (position) StoreCaller(position, int32_t(-1));
    player.End();
    return true;
}

} // namespace TaloHelp
