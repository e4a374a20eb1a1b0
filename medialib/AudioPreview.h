// The audio preview players: a music file (or the sound of a video file) played on the library's
// one sound output, started, paused, stopped and sought by command. A feeder thread decodes
// ahead into a ring of about a second; the output's callback takes from it. The position counts
// the samples the output has taken since the last seek, interpolated within the block being
// played, so it is good to a few milliseconds and never goes back. Starting and seeking return
// once the first block at the position is decoded.
#pragma once

#include "AudioDecoder.h"
#include "AudioOutput.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace TaloHelp {

class TAudioPreviewPlayer : public TAudioVoice {
public:
    enum TState : int32_t { Stopped = 0, Paused = 1, Playing = 2 };

    TAudioPreviewPlayer() = default;
    ~TAudioPreviewPlayer() override;
    TAudioPreviewPlayer(const TAudioPreviewPlayer&) = delete;
    TAudioPreviewPlayer& operator=(const TAudioPreviewPlayer&) = delete;

    // A file is open.
    bool Running() const { return decoder_ != nullptr; }
    // Opens `path` in place of what was open, stopped at `startMs`, and writes its length in ms.
    // False when it cannot be played: what was open then plays on as it did.
    bool Begin(const std::string& path, int32_t* durationMs, int32_t startMs);
    void End();
    bool Seek(int32_t ms);
    // 2 plays, 1 pauses, anything else stops (the position stays where it is).
    bool Command(int32_t command);
    TState State();
    int32_t PositionMs();
    // The whole sound has been played out.
    bool Finished();

    void MixInto(int32_t* mix, int frames, std::chrono::steady_clock::time_point now) override;

private:
    void Feed();
    // Waits until the sound at the position is decoded, so playing starts at once.
    void Preroll();

    std::unique_ptr<TAudioDecoder> decoder_;
    std::thread feeder_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool quit_ = false;
    uint64_t generation_ = 0; // moves with every seek
    int64_t seekTo_ = -1;     // a seek the feeder has still to make, in ms
    bool decoderEnded_ = false;
    std::vector<int16_t> ring_;
    size_t ringRead_ = 0, ringCount_ = 0; // in sample pairs

    TState state_ = Stopped;
    int64_t baseMs_ = 0;   // the position of the last seek
    int64_t consumed_ = 0; // sample pairs the output took since then
    int lastBlock_ = 0;    // taken by the latest callback, and when
    std::chrono::steady_clock::time_point lastBlockAt_;
    int32_t lastReported_ = 0;
};

// The two players: a nonzero flag chooses the first.
TAudioPreviewPlayer& AudioPreviewPlayer(int32_t playerFlag);

// Plays `path` to its end on a player of its own, blocking the caller; every 10 ms it writes the
// position and reads the command (0 play, 1 pause, 2 stop). The position is -1 when it returns.
// False when the file cannot be played: answering true would report a failure as a success
// (the position -1 still tells a caller that watches only the position that the play ended).
bool PlayMusicFileBlocking(const std::string& path, int32_t* durationMs, int32_t* position,
                           int32_t* command);

} // namespace TaloHelp
