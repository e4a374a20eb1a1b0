// Converting the 24-bit pictures a movie is made of (B G R bytes a pixel, as the frame buffer and
// uncompressed AVI files hold them) into the picture format of a video encoder.
#pragma once

#include "FFmpegOwn.h"

#include <cstdint>
#include <memory>

namespace TaloHelp {

// Converts B G R pictures of one size into frames of one encoder format. 4:2:0 YUV (video range,
// or full range as JPEG stores it) goes through libyuv's fixed-point rows: white, black and greys
// keep their exact values, every colour is within a step of BT.601, and a DVD picture costs a
// fraction of swscale's exact path, which converts into every other format.
class TRgbPictureConverter {
public:
    // Null when nothing converts into `target`.
    static std::unique_ptr<TRgbPictureConverter> Create(int width, int height,
                                                        AVPixelFormat target);
    // `top` is the picture's top row and `stride` steps to the row below it (negative for rows
    // stored bottom-up). `picture` has the converter's size and format and its own buffers.
    void Convert(const uint8_t* top, int stride, AVFrame* picture) const;

private:
    // Whether pictures of this format are converted by libyuv rather than swscale.
    static bool ConvertsDirectly(AVPixelFormat target);
    TRgbPictureConverter(int width, int height, AVPixelFormat target)
        : width_(width), height_(height), target_(target) {}

    int width_, height_;
    AVPixelFormat target_;
    TScaler scaler_; // only for the formats libyuv does not give
};

} // namespace TaloHelp
