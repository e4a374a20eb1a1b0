// The two video players: each decodes one clip on its own thread and hands pictures, one at a
// time and only when asked, into a frame buffer of the caller.
//
// The video frame hand-off (caller memory, touched through atomic_ref only):
//   Delivered  pictures copied in this run; -1 = the clip has ended, or the player stopped.
//   Wanted     the count the caller asks for; -1 = stop waiting.
//   *Frame     the caller's buffer: a picture of Width × Height packed 24-bit rows, bottom first.
// The caller zeroes both counters before it opens, seeks or plays, then for each picture sets
// Wanted := k and waits until Delivered > k. The player waits (2 ms a pass, a scaled pass limit)
// while Wanted < Delivered; then it copies picture k (pictures the caller skipped over are not
// converted), publishes Delivered := k + 1 and writes that picture's duration in ms.
// Picture k of a run is the one on screen at the run's start + k × frame time. The frame time is
// whole milliseconds (33 at 30 pictures a second), so a caller that asks by time (k = t div
// frame time) gets a picture up to a frame time before t, and a later one than the clip's own
// picture of t. After CountInMs the counts are milliseconds instead: count t is the picture on
// screen t ms into the run, the clip's own picture of that time at any rate.
// When no picture covers the time asked for, both counters become -1: the end, from any start.
// Opening and seeking deliver one picture at the position (the poster) and wait for it.
#pragma once

#include "HelpConventions.h"
#include "VideoDecoder.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace TaloHelp {

// The caller's variables of the hand-off, as OpenVideo receives them.
struct TVideoHandoff {
    int32_t* Width = nullptr;
    int32_t* Height = nullptr;
    int32_t* FrameTime = nullptr;
    int32_t* Delivered = nullptr;
    int32_t* Wanted = nullptr;
    char** FramePointer = nullptr;
    int32_t* PictureDuration = nullptr; // receives each delivered picture's duration in ms
};

class TVideoPlayer {
public:
    TVideoPlayer() = default;
    ~TVideoPlayer();
    TVideoPlayer(const TVideoPlayer&) = delete;
    TVideoPlayer& operator=(const TVideoPlayer&) = delete;

    bool Running() const { return open_; }
    // Opens `path`, writes the picture size, frame time and (when given) the duration in ms,
    // and delivers the poster at `startMs`. False, with nothing kept, when the clip cannot play.
    bool Open(const std::string& path, int32_t* durationMs, int32_t startMs,
              const TVideoHandoff& handoff);
    // Stops the thread before it returns: the caller's memory is not touched afterwards.
    bool Close();
    // Moves to `ms`, delivers the poster there and leaves the player stopped.
    bool Seek(int32_t ms);
    bool Play();
    bool Pause();
    // Both counters -1 at once, so a waiting caller ends its wait.
    bool Stop();
    bool IsPlaying();
    // The hand-off counts milliseconds from the next count on, until the player closes.
    bool CountInMs();

private:
    enum class TJob { None, Poster, Run };
    void Serve();
    // Replaces the job; returns once no job of an earlier command is at work.
    void Command(std::unique_lock<std::mutex>& lock, TJob job);
    // Polls the caller until it asks for the next picture. False when the job is replaced or
    // either counter is -1.
    bool WaitForAsk(uint64_t generation);
    void Deliver(uint64_t generation, TJob job);
    bool Current(uint64_t generation);

    bool open_ = false;
    std::unique_ptr<TVideoDecoder> decoder_;
    TVideoHandoff handoff_;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool quit_ = false;
    TJob job_ = TJob::None;
    uint64_t generation_ = 0;     // moves with every command
    uint64_t busyGeneration_ = 0; // the job at work, 0 when idle
    bool posterSettled_ = true;   // the poster is delivered, or waits for the caller
    bool running_ = false;        // between Play and Pause, Stop or Seek
    int64_t positionMs_ = 0;      // where the next run starts
    int64_t runStartMs_ = 0;      // the run's start
    int32_t runOrigin_ = 0;       // the count of the run's first picture
    bool countsMs_ = false;       // counts are milliseconds, not pictures
};

// The two slots of the OpenVideo family; OpenVideo takes the first free one.
TVideoPlayer* VideoPlayerAt(int32_t slot);
int32_t OpenVideoSlot(const std::string& path, int32_t* durationMs, int32_t startMs,
                      const TVideoHandoff& handoff);

} // namespace TaloHelp
