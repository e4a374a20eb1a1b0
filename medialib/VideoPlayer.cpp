/*
 * Runs one decoder per player on its own serving thread. The caller's calls change the shared
 * state under mutex_ and post a job through Command, which raises generation_ so that a job
 * already in progress sees it is outdated and returns. Serve waits for a job and runs Deliver
 * outside the lock. Deliver waits until the caller's Wanted count reaches its Delivered count,
 * seeks to the time that count stands for, copies the picture into the caller's buffer and raises
 * Delivered. A Run job stays posted, so Serve delivers picture after picture, while a Poster job
 * ends after one; -1 from either side ends the handoff.
 */
#include "VideoPlayer.h"

#include "WaitPolicy.h"

#include <algorithm>
#include <chrono>

namespace TaloHelp {
namespace {

// Opening and seeking wait this long at most for the poster picture to be decoded.
constexpr std::chrono::milliseconds kPosterWait{5000};

TSlotPair<TVideoPlayer>& Players() {
    static TSlotPair<TVideoPlayer> players;
    return players;
}

// Handoff fields that are null are skipped.
template <class T> void StoreIfGiven(T* address, T value) {
    if (address) StoreCaller(address, value);
}

} // namespace

TVideoPlayer::~TVideoPlayer() {
    Close();
}

bool TVideoPlayer::Open(const std::string& path, int32_t* durationMs, int32_t startMs,
                        const TVideoHandoff& handoff) {
    Close();
    decoder_ = TVideoDecoder::Open(path);
    if (!decoder_) return false;
    handoff_ = handoff;
    StoreIfGiven(handoff.Width, int32_t(decoder_->Size().Width));
    StoreIfGiven(handoff.Height, int32_t(decoder_->Size().Height));
    StoreIfGiven(handoff.FrameTime, decoder_->FrameTimeMs());
    StoreIfGiven(durationMs, UnitsToMs(decoder_->Duration()));
    // Set before the thread starts and before Seek, which returns false while the player is not
    // open.
    open_ = true;
    {
        std::lock_guard lock(mutex_);
        quit_ = false;
        job_ = TJob::None;
        running_ = false;
        countsMs_ = false;
    }
    // The thread must run before Seek, which waits for it to deliver the poster picture.
    thread_ = std::thread(&TVideoPlayer::Serve, this);
    return Seek(startMs);
}

bool TVideoPlayer::Close() {
    if (!open_) return false;
    // A -1 in Wanted makes WaitForAsk give up, so a thread polling the caller drops out.
    StoreIfGiven(handoff_.Wanted, int32_t(-1));
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        // A new generation makes Current false for the job in progress, which returns at its next
        // check, so join does not wait out a whole poll.
        ++generation_;
    }
    changed_.notify_all();
    thread_.join();
    decoder_.reset();
    handoff_ = {};
    open_ = false;
    return true;
}

bool TVideoPlayer::Seek(int32_t ms) {
    if (!open_) return false;
    std::unique_lock lock(mutex_);
    positionMs_ = std::max(ms, 0);
    running_ = false;
    Command(lock, TJob::Poster);
    // Waits at most kPosterWait and reports success even if the poster has not settled by then.
    changed_.wait_for(lock, kPosterWait, [this] { return posterSettled_; });
    return true;
}

bool TVideoPlayer::Play() {
    if (!open_) return false;
    std::unique_lock lock(mutex_);
    if (running_) return true;
    // A new run counts from the caller's delivered count, which it zeroes before playing.
    runStartMs_ = positionMs_;
    // With positionMs_ at 2000 and Delivered at 0, count 0 maps to 2000 ms, count 1 to 2000 plus
    // one step.
    runOrigin_ = handoff_.Delivered ? std::max(LoadCaller(handoff_.Delivered), 0) : 0;
    running_ = true;
    Command(lock, TJob::Run);
    return true;
}

bool TVideoPlayer::Pause() {
    if (!open_) return false;
    std::unique_lock lock(mutex_);
    running_ = false;
    Command(lock, TJob::None);
    return true;
}

bool TVideoPlayer::Stop() {
    if (!open_) return false;
    StoreIfGiven(handoff_.Wanted, int32_t(-1));
    StoreIfGiven(handoff_.Delivered, int32_t(-1));
    std::unique_lock lock(mutex_);
    running_ = false;
    Command(lock, TJob::None);
    return true;
}

bool TVideoPlayer::IsPlaying() {
    std::lock_guard lock(mutex_);
    return open_ && running_;
}

bool TVideoPlayer::CountInMs() {
    if (!open_) return false;
    std::lock_guard lock(mutex_);
    countsMs_ = true;
    return true;
}

void TVideoPlayer::Command(std::unique_lock<std::mutex>& lock, TJob job) {
    const uint64_t mine = ++generation_;
    job_ = job;
    posterSettled_ = job != TJob::Poster;
    changed_.notify_all();
    // Returns once the thread is idle (0) or busy with this command or a later one, so an older
    // job has left Deliver before the caller goes on.
    changed_.wait(lock, [&] { return busyGeneration_ == 0 || busyGeneration_ >= mine; });
}

bool TVideoPlayer::Current(uint64_t generation) {
    std::lock_guard lock(mutex_);
    return generation_ == generation && !quit_;
}

void TVideoPlayer::Serve() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return quit_ || job_ != TJob::None; });
        if (quit_) break;
        const uint64_t generation = generation_;
        const TJob job = job_;
        // Lets Command tell which posted command the thread is serving.
        busyGeneration_ = generation;
        lock.unlock();
        Deliver(generation, job);
        lock.lock();
        busyGeneration_ = 0;
        changed_.notify_all();
    }
}

bool TVideoPlayer::WaitForAsk(uint64_t generation) {
    if (!handoff_.Delivered || !handoff_.Wanted) return false;
    const int passes = ScaledPasses(kRendererAskPasses);
    for (int pass = 0;; ++pass) {
        if (!Current(generation)) return false;
        const int32_t delivered = LoadCaller(handoff_.Delivered);
        const int32_t wanted = LoadCaller(handoff_.Wanted);
        if (delivered == -1 || wanted == -1) return false;
        // The caller has asked for the next picture.
        if (wanted >= delivered) return true;
        if (pass == 0) {
            // A poster that waits for the caller does not hold up the open or the seek.
            std::lock_guard lock(mutex_);
            if (generation_ == generation) posterSettled_ = true;
            changed_.notify_all();
        }
        // A caller that stops asking gets the next picture all the same.
        if (pass >= passes) return true;
        std::this_thread::sleep_for(kPollSleep);
    }
}

void TVideoPlayer::Deliver(uint64_t generation, TJob job) {
    auto finishJob = [&] {
        std::lock_guard lock(mutex_);
        if (generation_ != generation) return;
        job_ = TJob::None;
        posterSettled_ = true;
    };
    if (!WaitForAsk(generation)) {
        // Finished only when no newer command has replaced this job.
        if (Current(generation)) finishJob(); // -1 from either side: nothing more to hand over
        return;
    }
    const int32_t delivered = LoadCaller(handoff_.Delivered);
    const int32_t wanted = LoadCaller(handoff_.Wanted);
    if (delivered == -1 || wanted == -1) return finishJob();

    int32_t count = delivered;
    int64_t atMs = 0;
    {
        std::lock_guard lock(mutex_);
        if (generation_ != generation) return;
        if (job == TJob::Poster) {
            atMs = positionMs_;
        } else {
            // Pictures skipped over are not converted; a caller that stopped asking gets the
            // next picture.
            const int32_t frameTime = decoder_->FrameTimeMs(), countMs = countsMs_ ? 1 : frameTime;
            // When the caller keeps asking, the wanted count is served; otherwise one frame time
            // is skipped. In milliseconds with runStartMs_ 1000, runOrigin_ 0 and Wanted 120, the
            // count is 120 and the time 1120 ms; counting frames at 40 ms, Wanted 5 gives 1200 ms.
            count = wanted >= delivered ? wanted : delivered - 1 + frameTime / countMs;
            atMs = runStartMs_ + int64_t(count - runOrigin_) * countMs;
        }
    }
    const bool have = decoder_->SeekPicture(atMs);
    if (!Current(generation)) return;
    if (!have) {
        // No picture covers the time: the end of the clip.
        StoreCaller(handoff_.Delivered, int32_t(-1));
        StoreCaller(handoff_.Wanted, int32_t(-1));
        return finishJob();
    }
    if (char* frame = handoff_.FramePointer ? LoadCaller(handoff_.FramePointer) : nullptr)
        decoder_->CopyPicture(reinterpret_cast<uint8_t*>(frame));
    StoreIfGiven(handoff_.PictureDuration, decoder_->PictureDurationMs());
    // Delivered ends one past the count served.
    StoreCallerUnlessAborted(handoff_.Delivered, count + 1);

    std::lock_guard lock(mutex_);
    if (generation_ != generation) return;
    if (job == TJob::Poster) {
        job_ = TJob::None;
        posterSettled_ = true;
    } else {
        // A later Play or Seek starts one frame after the picture just delivered.
        positionMs_ = atMs + decoder_->FrameTimeMs();
    }
}

TVideoPlayer* VideoPlayerAt(int32_t slot) {
    return Players().At(slot);
}

int32_t OpenVideoSlot(const std::string& path, int32_t* durationMs, int32_t startMs,
                      const TVideoHandoff& handoff) {
    // Takes slot 1, or slot 2 when player 1 reports Running; 0 when both are running or the open
    // fails.
    for (int32_t slot : {1, 2}) {
        TVideoPlayer& player = *Players().At(slot);
        if (player.Running()) continue;
        return player.Open(path, durationMs, startMs, handoff) ? slot : 0;
    }
    return 0;
}

} // namespace TaloHelp
