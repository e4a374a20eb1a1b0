// JPEG files through libjpeg, at the scale the input's length picks (whole, 1/2, 1/4, 1/8).
#include "FuzzInput.h"
#include "JpegReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzzing::InputFile(data, size, ".jpg");
    talo::TBitmap picture;
    talo::DecodeJpegFile(
        path, [size](int, int) { return int(size % 4); }, picture);
    return 0;
}
