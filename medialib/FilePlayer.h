// The file player of audio extraction: copies the MPEG audio of an MPEG-1 or MPEG-2 program
// stream (an ".mpg" file, or a VCD's ".dat" file unwrapped from its CD sectors) into a file of
// its own without decoding it. The copy runs at full speed on a thread of its own into a
// temporary file that takes the target's name only when the whole sound is in it; a copy
// stopped before the end leaves no target behind.
#pragma once

#include "CdxaInput.h"
#include "HelpConventions.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace TaloHelp {

class TFilePlayer : public THelpController {
public:
    ~TFilePlayer() override;

    // Ends what was set before, then opens `source` for copying its sound into `target`,
    // paused at the start. False when the source is no program stream with MPEG audio.
    bool Set(const std::string& source, const std::string& target);
    void Clear() { PrepareStart(); }
    // Starts copying from the position; false when nothing is set.
    bool Play();
    // Stops copying; an unfinished target is removed. False when nothing is set.
    bool Stop();
    // True while copying, until the target is complete and closed.
    bool Playing() const { return playing_.load(); }
    bool Seek(int32_t ms);
    // In milliseconds from the start of the sound; the length is where the copy stops.
    int32_t PositionMs() const { return UnitsToMs(position_.load()); }
    int32_t LengthMs() const { return UnitsToMs(length_); }

    // For tests: a pause after every packet copied, so a copy can be caught midway.
    static void SetPacketDelayForTest(std::chrono::microseconds delay);

protected:
    void TearDown() override;

private:
    void Copy(int64_t fromUnits);
    bool CopyPackets(AVIOContext* target);
    void JoinCopy();

    std::string target_;
    TMediaInput input_;
    int stream_ = -1;
    int64_t startPts_ = 0;
    int64_t length_ = 0; // 100-ns units
    int64_t seekUnits_ = 0;
    std::thread copier_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> playing_{false};
    std::atomic<int64_t> position_{0}; // 100-ns units
};

TFilePlayer& FilePlayer();

} // namespace TaloHelp
