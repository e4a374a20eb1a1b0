// FFmpeg's error codes as text for the library's log.
#pragma once

extern "C" {
#include <libavutil/error.h>
}

#include <string>

namespace TaloHelp {

inline std::string FFmpegErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace TaloHelp
