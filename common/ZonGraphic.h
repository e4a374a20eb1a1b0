// Byte and colour operations on 32-bit colours shared by the picture and 3D code: saturating
// add and subtract per byte, the black-and-white threshold, red/blue exchange between the
// class-library and Direct3D orders, and the 4-byte row rule of 24-bit bitmaps.
// Picture routines: loading a user's picture file into a 24-bit bitmap at a size fit for the
// 800 × 600 composing space, fitting one rectangle into another by aspect, and the 24-bit
// canvases that the mixer, the recorder and the preview writers draw into.
#pragma once

#include "Bitmap.h"
#include "ZonFiles.h"

#include <cstdint>
#include <string>

namespace ZonGraphic {

uint8_t AddByte(uint8_t a, uint8_t b); // held at 255
uint8_t SubByte(uint8_t a, uint8_t b); // held at 0
uint32_t AddColor(uint32_t a, uint32_t b);
uint32_t SubColor(uint32_t a, uint32_t b);
uint8_t ThresholdByte(uint8_t value);    // 0 above 135, else 255
uint32_t ThresholdColor(uint32_t color); // bytes 0 to 2 thresholded, byte 3 kept
uint32_t SwapRB(uint32_t color);         // bytes 0 and 2 exchanged
int AlignWidth4(int value);              // rounded up to a multiple of 4

// ---- Pictures ----

// Pictures up to this many pixels are kept at their size; larger ones are scaled so that their
// longer side is CappedSide.
constexpr int64_t UncappedPixels = 640'000;
constexpr int CappedSide = 800;

// The rectangle with the source's aspect, as large as fits, centred in the target; the target
// itself when either has no area.
ZonFiles::TRect FitRect(const ZonFiles::TRect& target, const ZonFiles::TRect& source);

// `bitmap` becomes `picture`, scaled down to CappedSide on its longer side when it has more
// than UncappedPixels and `cap` is set; an empty picture releases the bitmap.
void AssignScaled(talo::TBitmap picture, talo::TBitmap& bitmap, bool cap = true);

// How often a JPEG of pictureWidth × pictureHeight is halved while decoding so that it still
// covers wantedWidth × wantedHeight (each side halved at most 6 times; 0 when a wanted side is
// not positive).
int JpegReduction(int pictureWidth, int pictureHeight, int wantedWidth, int wantedHeight);

// For a JPEG that will be capped anyway: the largest halving (up to 6) after which the decoded
// picture is still above UncappedPixels with its longer side at least CappedSide, so capping it
// gives the size that capping the full picture would, and a declared absurd size is not held
// at 1/8 of it.
int CappedJpegReduction(int pictureWidth, int pictureHeight);

// For a JPEG kept at its size: no halving when the picture fits MaxPicturePixels, else the
// fewest halvings (up to 6) after which it does, so a photo larger than that is kept at the
// largest scale that fits rather than refused.
int FittingJpegReduction(int pictureWidth, int pictureHeight);

struct TPictureSize {
    int Width = 0, Height = 0;
    bool operator==(const TPictureSize&) const = default;
};

// The size a picture of width × height is kept at when it is capped: CappedSide on its longer
// side.
TPictureSize CappedSize(int width, int height);

// The editor caps large pictures at CappedSide; the lyric tool keeps every picture's size and
// also reads the other picture kinds it offers (icons, TIFF).
enum class TPictureBuild { Editor, MakeOk };

// Loads a .bmp, .jpg/.jpeg or .gif file (letter case ignored) into `bitmap`. The name says
// whether a file is taken as a picture; its first bytes say which reader reads it (JPEG, BMP or
// GIF, and icons in the lyric tool), so that the bounds of that reader hold whatever the name;
// other content is refused. The bitmap's current size, when positive, is the size the caller needs:
// a JPEG is decoded at the smallest scale that still covers it. Without a preset size, a JPEG the
// editor will cap is decoded at the smallest scale that gives the same capped size, and one the
// lyric tool keeps at its size at the largest scale that fits MaxPicturePixels
// (FittingJpegReduction). A missing file empties the bitmap; another extension releases it; a
// damaged or oversized picture leaves it unchanged and is logged. `size` is the bitmap's size
// afterwards; `decoded`, when given, receives the size a JPEG decoder delivered, before any
// capping. True when a picture was loaded.
bool LoadPictureFile(talo::TBitmap& bitmap, const std::string& fileName, TPictureSize& size,
                     TPictureBuild build = TPictureBuild::Editor, TPictureSize* decoded = nullptr);

// A 24-bit canvas of width × height; the width is first rounded up to a multiple of 4 and
// written back, so that rows need no padding and the pixel block is width × height × 3 bytes.
bool CreateDIBCanvas(int& width, int height, talo::TBitmap& canvas);
void FreeDIBCanvas(talo::TBitmap& canvas);

} // namespace ZonGraphic
