// Frame files (window, mask and frame picture) as the frame mixer reads them.
#include "FuzzInput.h"
#include "TaloFrameFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ZonFiles::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    TaloFrame::TFrameFile frame;
    TaloFrame::ReadFrameFile(stream, frame, true);
    return 0;
}
