// Opens the video encoder a plan describes (size, rate, rate control or fixed quantiser, groups
// of pictures, aspect) and adds its stream to an output, with the buffer sizes the multiplexer
// announces to players. Making and AVI transcoding share it.
#pragma once

#include "FFmpegOwn.h"
#include "MovieWriter.h"

namespace TaloHelp {

struct TOpenedVideo {
    TCodecContext Codec; // null when the encoder refuses the plan
    AVStream* Stream = nullptr;
};
TOpenedVideo OpenVideoEncoder(const TVideoPlan& plan, AVFormatContext* output);

} // namespace TaloHelp
