// Transcoding any media file into an AVI file, blocking the caller: the pictures through the video
// compressor the user chooses (uncompressed frames when none is chosen) with that compressor's
// settings, the sound copied when the AVI file takes it as it is, else as 16-bit PCM. The file
// is written beside its name and takes it only when written whole.
#pragma once

#include <cstdint>
#include <string>

namespace TaloHelp {

inline constexpr const char* kUncompressedVideo = "Full Frames (Uncompressed)";

struct TTranscodeArgs {
    std::string Source, Output;
    int32_t* Command = nullptr; // 0 go on, 1 pause, 2 stop
    void* Window = nullptr;     // QObject* that receives the progress
    int32_t Message = 0;
};

// True when the whole file was transcoded; false when the source has no pictures or no length,
// the output cannot be written, or the caller stopped it (then no output is left).
bool TranscodeToAvi(const TTranscodeArgs& args);

} // namespace TaloHelp
