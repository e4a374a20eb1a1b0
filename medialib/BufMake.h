// Making a movie from the caller's frame buffer and music: BeginBufMake opens a run that
// encodes the caller's frames (frame source) and the mixed music (music source) into the movie
// file, EndBufMake closes it and tells whether the file was written completely.
//
// Output kinds: 13 MPEG (encoders and multiplexer by frame size, settings from the settings
// store), 11 AVI (video and audio compressors of the catalogue chosen by friendly name, or by
// the user when a name is empty), 12 an outside MPEG encoder that this system does not have.
#pragma once

#include "MusicSource.h"

#include <cstdint>
#include <string>

namespace TaloHelp {

inline constexpr int32_t kMakeAvi = 11;
inline constexpr int32_t kMakeOutsideMpeg = 12;
inline constexpr int32_t kMakeMpeg = 13;

// Shown when the MPEG streams cannot be joined (a size or rate MPEG cannot take).
inline constexpr const char* kConnectFailedText = "连接失败00e";
inline constexpr const char* kConnectFailedCaption = "Kavo";

struct TBufMakeArgs {
    std::string OutputFile;
    std::string VideoCompressor, AudioCompressor;
    bool ShowVideoSettings = false, ShowAudioSettings = false;
    int32_t OffsetMs = 0;
    int32_t* Produced = nullptr;
    int32_t* Consumed = nullptr;
    char** FramePointer = nullptr;
    int64_t* AudioPosition = nullptr;
    int64_t* StopLimit = nullptr;
    bool ShowMpegPages = false;
    int32_t OutputKind = 0;
    int32_t Width = 0, Height = 0, Rate = 0;
};

// Ends a run still open as a failed run (its file removed, -1 in its counters), then builds and
// starts the new one. False, with -1 in the caller's consumed counter, when it cannot be built.
bool BeginBufMake(const TBufMakeArgs& args);
// Ends the frame stream, makes the sound up to the pictures' end, finishes the file and stops
// every thread; the caller's memory is not touched afterwards. True when the movie was written
// and closed without an error; false without a run.
bool EndBufMake();

// The music tracks of the open run; null without a run, so tracks are refused.
class TTrackMixer;
TTrackMixer* MakingTracks();

// The making flag: music tracks are accepted while it is set.
bool MakingOpen();
// The output kind of the open run, 0 without one.
int32_t MakingKind();

} // namespace TaloHelp
