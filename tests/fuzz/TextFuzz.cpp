// Text conversion between the files' GB18030 and UTF-8, both ways. What the reading side makes
// is UTF-8 that GB18030 holds whole, so it comes back unchanged.
#include "FuzzInput.h"
#include "TextCodec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string read = talo::GbkToUtf8(bytes);
    talo::Utf8ToGbk(bytes);
    if (talo::GbkToUtf8(talo::Utf8ToGbk(read)) != read) std::abort();
    return 0;
}
