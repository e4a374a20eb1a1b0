// BMP images, in files and inside other files (frame files, preset strips, project items).
// Written as 24-bit bottom-up images with exact size fields; read from any uncompressed or
// run-length-encoded BMP of 1 to 32 bits. A reader consumes exactly the bytes the image
// occupies, checks every size against what is left in the stream before it allocates, and
// refuses pictures above talo::MaxPicturePixels.
#pragma once

#include "Bitmap.h"
#include "ZonStream.h"

#include <string>

namespace ZonFiles {

// Bytes WriteBmp writes for a bitmap of this size: the 14-byte file header, the 40-byte
// information header and the rows.
int64_t BmpFileSize(int width, int height);

// Writes `bitmap` as a BMP image at the stream's position (an empty bitmap as a 0 × 0 image).
bool WriteBmp(TStream& stream, const talo::TBitmap& bitmap);
// Reads one BMP image at the stream's position into `bitmap`. On failure the bitmap is
// unchanged, the stream is marked failed and `error` (when given) says why.
bool ReadBmp(TStream& stream, talo::TBitmap& bitmap, std::string* error = nullptr);

// A whole file; saving replaces the file only when everything was written.
bool SaveBmpFile(const std::string& path, const talo::TBitmap& bitmap,
                 TSaveKind kind = TSaveKind::Kept);
bool LoadBmpFile(const std::string& path, talo::TBitmap& bitmap, std::string* error = nullptr);

} // namespace ZonFiles
