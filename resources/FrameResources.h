// The generated pictures of the program folder: the starter frames and masks of the frame
// folder, the background and transition sample pictures, and the skin picture. Files are
// rewritten only when their content changed, so a rebuild leaves them alone.
#pragma once

#include "Bitmap.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Painting the generated pictures: colours as doubles (0 to 255), a small deterministic noise
// in [0, 1), and a picture painted pixel by pixel at the pixel centres.
struct TRgb {
    double R, G, B;
};
TRgb Mix(TRgb a, TRgb b, double t); // t held to 0..1
double Hash(int x, int y);
talo::TBitmap Paint(int width, int height, const std::function<TRgb(double x, double y)>& colour);

// Frames (.Hfm, .Sfm) and masks (.Ho, .So) of six shapes, and two plain frame pictures.
bool MakeFrameResources(const std::string& frameDirectory);
// The background picture, the two transition sample pictures and the skin picture.
bool MakePictureResources(const std::string& backPhoto, const std::string& samplePhoto1,
                          const std::string& samplePhoto2, const std::string& skinPicture);

// The writers of every generated file: the file is replaced (through a temporary file) only
// when its bytes differ; a message names a file that cannot be written.
bool WriteIfChanged(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteBmpIfChanged(const std::string& path, const talo::TBitmap& bitmap);
// The same for a file a writer of its own made at `written`, which is removed.
bool MoveIfChanged(const std::string& written, const std::string& path);
// The bytes of the file a writer of its own made at `written`, which is removed; nothing when
// it cannot be read whole.
std::optional<std::vector<uint8_t>> TakeWrittenFile(const std::string& written);
bool MakeFolder(const std::string& folder);
