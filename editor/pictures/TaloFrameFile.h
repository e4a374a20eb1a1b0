// Frame files: a window and a mask in the fixed 800 × 600 composing space, and in the frame
// kinds (.Hfm landscape, .Sfm portrait) the frame picture as a BMP image; the mask kinds (.Ho,
// .So) end after the mask. Layout, little-endian: window left, top, right, bottom (int32, top-down
// coordinates, right and bottom exclusive); 600 mask rows of 800 bytes, bottom row first
// (255 = frame picture, 0 = photo); then the BMP image.
#pragma once

#include "Bitmap.h"
#include "ZonFiles.h"

#include <string>
#include <vector>

namespace TaloFrame {

constexpr int SpaceWidth = 800;
constexpr int SpaceHeight = 600;
constexpr size_t MaskBytes = size_t(SpaceWidth) * SpaceHeight;
constexpr int64_t HeadBytes = 16 + int64_t(MaskBytes); // window and mask

inline ZonFiles::TRect WholeSpace() {
    return {0, 0, SpaceWidth, SpaceHeight};
}

// A stored window as the mixer can use it: corners in order, held to the space, and the whole
// space in place of an empty window.
ZonFiles::TRect NormaliseWindow(const ZonFiles::TRect& window);

// ".HFM", ".SFM", ".HO", ".SO", letter case ignored.
bool IsFrameFileName(const std::string& path);
// ".BMP", ".JPG", ".GIF", ".JPEG": pictures that serve as a frame picture as they are.
bool IsPictureFileName(const std::string& path);

struct TFrameFile {
    ZonFiles::TRect Window = WholeSpace();
    std::vector<uint8_t> Mask = std::vector<uint8_t>(MaskBytes, 0);
    talo::TBitmap Picture; // empty in the mask kinds
};

// Reads window and mask, and with `withPicture` the frame picture when the file holds one.
// A short or damaged file fails and leaves `frame` as it was.
bool ReadFrameFile(ZonFiles::TStream& stream, TFrameFile& frame, bool withPicture,
                   std::string* error = nullptr);
bool LoadFrameFile(const std::string& path, TFrameFile& frame, bool withPicture,
                   std::string* error = nullptr);
// Writes the window as given, the mask, and the picture unless it is empty.
bool WriteFrameFile(ZonFiles::TStream& stream, const TFrameFile& frame);
bool SaveFrameFile(const std::string& path, const TFrameFile& frame);

} // namespace TaloFrame
