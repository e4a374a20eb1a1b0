// JPEG decoding through libjpeg: 24-bit colour with the fast integer transform, at a reduced
// scale chosen from the picture's size (1, 1/2, 1/4 or 1/8). A damaged file becomes a failed
// result with a reason, and so does one that needs too much memory: a picture larger than
// MaxPicturePixels at the scale chosen, or a progressive (multi-scan) file whose stored size
// needs more coefficients than the largest picture allowed. The process never exits.
#pragma once

#include "Bitmap.h"

#include <functional>
#include <string>

namespace talo {

// Given the stored width and height, how often to halve the picture while decoding; values
// above 3 decode at 1/8, the smallest scale.
using TJpegReductionChooser = std::function<int(int width, int height)>;

struct TJpegResult {
    bool Ok = false;
    std::string Error; // why the file was not decoded
};

// Decodes `path` into `picture`; on failure `picture` is left unchanged.
TJpegResult DecodeJpegFile(const std::string& path, const TJpegReductionChooser& reduction,
                           TBitmap& picture);

} // namespace talo
