// FFmpeg's error codes as text for the library's log, and the log line of a failed FFmpeg call.
#pragma once

extern "C" {
#include <libavutil/error.h>
}

#include "Log.h"

#include <string>

namespace TaloHelp {

inline std::string FFmpegErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Logs that `what` failed in `stage` ("recording", "movie writer", ...) with FFmpeg's text for
// `code`.
inline void LogFFmpegError(const char* stage, const std::string& what, int code) {
    talo::LogLine(std::string(stage) + ": " + what + ": " + FFmpegErrorText(code));
}

} // namespace TaloHelp
