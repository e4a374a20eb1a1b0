// GIF files through the picture loader the editor and the lyric tool use.
#include "FuzzInput.h"
#include "ZonGraphic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzing::InputFile(data, size, ".gif");
    talo::TBitmap bitmap;
    ZonGraphic::TPictureSize pictureSize;
    ZonGraphic::LoadPictureFile(bitmap, path, pictureSize);
    return 0;
}
