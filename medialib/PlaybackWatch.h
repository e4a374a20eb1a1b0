// What fnAviMaker and fnAviBrow share while they block their caller: the caller's command
// variable (0 play, 1 pause, 2 stop), read on every pass; progress sent to the caller's window
// object once a second and at the end; and the caller's pending events, processed meanwhile
// when the caller is a Qt GUI thread.
#pragma once

#include <chrono>
#include <cstdint>

class QObject;

namespace TaloHelp {

enum class TWatchCommand { Play = 0, Pause = 1, Stop = 2 };

class TPlaybackWatch {
public:
    TPlaybackWatch(int32_t* command, void* window, int32_t message, int64_t durationMs);

    // One pass of the run at `positionMs`: progress when a second has passed, pending events,
    // and what the caller asks for now.
    TWatchCommand Pass(int64_t positionMs);
    // While paused: a short wait with events processed.
    void Idle();
    // The run has reached its end: progress 100.
    void Finished();
    // The file tells no length: -1 as the percentage.
    void NoLength();

private:
    void Send(int percent);

    int32_t* command_;
    QObject* window_;
    int32_t message_;
    int64_t durationMs_;
    std::chrono::steady_clock::time_point nextProgress_;
};

} // namespace TaloHelp
