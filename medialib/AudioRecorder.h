// Recording from the first audio input at 44100 Hz, 16-bit stereo, into a file: as MPEG audio
// (mode 13, Layer II at the MPEG audio encoder's stored bit rate, whatever the file's name) or
// as the capture's raw PCM (any other mode). SDL's capture callback only fills a ring; a writer
// thread of the recorder encodes and writes what it holds.
#pragma once

#include "HelpConventions.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace TaloHelp {

inline constexpr int32_t kRecordMpegAudio = 13;

// Bytes handed from SDL's capture callback to the writer: one producer, one consumer, no lock.
class TByteRing {
public:
    explicit TByteRing(size_t capacity);
    // Copies what fits; the rest is dropped and counted.
    void Push(const uint8_t* bytes, size_t count);
    // Copies up to `count` bytes out; the number taken.
    size_t Pop(uint8_t* bytes, size_t count);
    uint64_t Dropped() const { return dropped_.load(); }

private:
    std::vector<uint8_t> bytes_;
    std::atomic<uint64_t> written_{0}, read_{0};
    std::atomic<uint64_t> dropped_{0};
};

// Where the captured sound goes: a raw PCM file or the MPEG audio encoder.
class TRecordSink {
public:
    virtual ~TRecordSink() = default;
    // 16-bit stereo pairs at 44100 Hz.
    virtual bool Write(const int16_t* samples, int frames) = 0;
    // Writes what is held back and closes the file; false when anything failed.
    virtual bool Close() = 0;
};

class TAudioRecorder : public THelpController {
public:
    ~TAudioRecorder() override;
    // Ends a recording that runs, then records into `path`. False when no input device can be
    // opened or the file cannot be created; nothing then counts as recording.
    bool Begin(const std::string& path, int32_t mode);
    // Ends the recording and returns once the file is complete and closed; false when none ran.
    bool Stop();

protected:
    void TearDown() override;

private:
    static void Captured(void* self, Uint8* stream, int length);
    void WriteCaptured();
    bool DrainRing();

    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<TByteRing> ring_;
    std::unique_ptr<TRecordSink> sink_;
    std::thread writer_;
    std::atomic<bool> quit_{false};
    bool written_ = true;
    bool audioHeld_ = false; // this recorder counts among the sound system's users
};

TAudioRecorder& AudioRecorder();

} // namespace TaloHelp
