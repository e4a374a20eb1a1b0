// BMP images as frame files, preset strips and project items hold them: two images read one
// after the other from the same stream.
#include "BmpFile.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZonFiles::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    talo::TBitmap first, second;
    if (ZonFiles::ReadBmp(stream, first)) ZonFiles::ReadBmp(stream, second);
    return 0;
}
