// The frame source of a making run: a streaming thread that takes the pictures the caller
// renders into its frame buffer, stamps them on the making clock and hands them on.
//
// The hand-off, all in the caller's memory (read with acquire, published with release):
// - Before the run the caller sets produced = consumed = 0 and points its frame pointer
//   variable at a buffer of width × height × 3 bytes (B G R, bottom row first, no padding).
// - Per frame the caller waits until consumed ≥ produced, writes the whole frame, then adds 1
//   to produced. The source waits until produced exceeds the frames it has taken, reads the
//   frame pointer, takes the frame out of that buffer, then sets consumed to the frames taken:
//   only after that may the caller write the buffer again or point the frame pointer
//   elsewhere. A caller with two buffers writes the next frame into the other one meanwhile and
//   points the frame pointer at it before it adds 1 to produced.
// - A null frame pointer at a new count means the previous frame again: the source hands on the
//   picture it made last without reading or converting anything (black when there is none).
// - -1 in produced ends the stream: the frames taken so far are the movie. -1 in consumed or in
//   the video clock means the run was aborted, by either side.
// - The source holds while its pictures are more than 0.2 s ahead of the sound (audio clock),
//   and aborts the run when no frame comes for its pass limit.
#pragma once

#include "MakingClock.h"
#include "MakingState.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace TaloHelp {

// Where the frames go: taken out of the caller's buffer first, encoded after the caller was
// told it may write again.
class TFrameSink {
public:
    virtual ~TFrameSink() = default;
    // `rows` is the caller's frame, or null for the previous frame again (black before any).
    virtual bool TakeFrame(const uint8_t* rows) = 0;
    virtual bool EncodeFrame() = 0;
};

struct TFrameSourceSetup {
    TFrameHandoff Handoff;
    bool Sync = true; // hold the pictures to the sound
    TFrameRate Rate;
};

class TFrameSource {
public:
    TFrameSource(const TFrameSourceSetup& setup, TMakingClocks& clocks, TFrameSink& sink);
    ~TFrameSource();
    TFrameSource(const TFrameSource&) = delete;
    TFrameSource& operator=(const TFrameSource&) = delete;

    void Start();
    // Ends the stream where it stands and joins the thread.
    void Stop();

    uint32_t FramesSent() const { return framesSent_.load(); }
    // True when the run was aborted (a stall, a failed sink, or -1 from the other side).
    bool Aborted() const { return aborted_.load(); }

private:
    enum class TNext { Frame, End, Abort };
    void Run();
    TNext WaitForFrame();
    void Abort();

    TFrameSourceSetup setup_;
    TMakingClocks& clocks_;
    TFrameSink& sink_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> aborted_{false};
    std::atomic<uint32_t> framesSent_{0};
};

} // namespace TaloHelp
