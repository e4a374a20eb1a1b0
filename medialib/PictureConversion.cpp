/*
 * Converts B G R pictures into encoder frames. 4:2:0 YUV targets go through libyuv; every other
 * target goes through a swscale context that Create builds once and Convert reuses on each call.
 */
#include "PictureConversion.h"

#include <libyuv/convert.h>

namespace TaloHelp {

// This must match Convert's switch: every format accepted here has a libyuv case there, and all
// others need scaler_.
bool TRgbPictureConverter::ConvertsDirectly(AVPixelFormat target) {
    return target == AV_PIX_FMT_YUV420P || target == AV_PIX_FMT_YUVJ420P;
}

std::unique_ptr<TRgbPictureConverter> TRgbPictureConverter::Create(int width, int height,
                                                                   AVPixelFormat target) {
    // Non-positive sizes are refused before any context is built.
    if (width <= 0 || height <= 0) return nullptr;
    std::unique_ptr<TRgbPictureConverter> converter(
        new TRgbPictureConverter(width, height, target));
    if (!ConvertsDirectly(target)) {
        // The input and output sizes are the same, so only the pixel format changes.
        converter->scaler_.reset(sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height,
                                                target, PictureConversionFlags(target), nullptr,
                                                nullptr, nullptr));
        // When swscale cannot produce the target, no converter is returned.
        if (!converter->scaler_) return nullptr;
    }
    return converter;
}

void TRgbPictureConverter::Convert(const uint8_t* top, int stride, AVFrame* picture) const {
    // libyuv's "RGB24" is B, G, R in memory, the order of the pictures here.
    switch (target_) {
    case AV_PIX_FMT_YUV420P:
        libyuv::RGB24ToI420(top, stride, picture->data[0], picture->linesize[0], picture->data[1],
                            picture->linesize[1], picture->data[2], picture->linesize[2], width_,
                            height_);
        return;
    case AV_PIX_FMT_YUVJ420P:
        libyuv::RGB24ToJ420(top, stride, picture->data[0], picture->linesize[0], picture->data[1],
                            picture->linesize[1], picture->data[2], picture->linesize[2], width_,
                            height_);
        return;
    default: {
        // The source is packed, so it uses one plane and one stride and the other entries stay
        // empty.
        const uint8_t* planes[4] = {top, nullptr, nullptr, nullptr};
        const int strides[4] = {stride, 0, 0, 0};
        // One slice from row 0 covers all height_ rows.
        sws_scale(scaler_.get(), planes, strides, 0, height_, picture->data, picture->linesize);
    }
    }
}

} // namespace TaloHelp
