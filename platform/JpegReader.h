// JPEG decoding through libjpeg: 24-bit colour with the fast integer transform (CMYK and YCCK
// pictures turned into colours), at a reduced scale chosen from the picture's size (1, 1/2, 1/4
// or 1/8 by the decoder, down to 1/64 by averaging its rows as they come). A damaged file becomes
// a failed result with a reason, and so does one that costs more than a real photo of its size:
// a picture of many times the blocks of the largest photo (an arithmetic-coded one: of more than
// that photo's blocks, as its bytes cannot bound its cost), one larger than MaxPicturePixels at
// the decoder's scale, a multi-scan file (progressive, or colours in scans of their own) whose
// stored size needs more coefficients than the largest photo allowed or whose scans walk its
// blocks more often than its bytes can pay for, and a file whose data ends before the first row
// of the picture. Where the data of a single-scan file is gone later, the rows it gave are kept
// and the rest is filled as the decoder gives it, without decoding it block by block. Decodes
// running side by side share one memory allowance, so large pictures wait for each other. The
// process never exits.
#pragma once

#include "Bitmap.h"

#include <functional>
#include <string>

namespace talo {

// Given the stored width and height, how often to halve the picture while decoding: up to 3 by
// the decoder's scales, up to 6 by averaging its rows; values above 6 count as 6.
using TJpegReductionChooser = std::function<int(int width, int height)>;

struct TJpegResult {
    bool Ok = false;
    std::string Error; // why the file was not decoded
};

// Decodes `path` into `picture`; on failure `picture` is left unchanged.
TJpegResult DecodeJpegFile(const std::string& path, const TJpegReductionChooser& reduction,
                           TBitmap& picture);

} // namespace talo
