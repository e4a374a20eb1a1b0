// Fuzz target of the VCD sector reader: any bytes as a ".dat" file, read whole, in pieces and
// after seeks. It must never read outside what it holds nor loop without end.
#include "CdxaInput.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto in = std::make_unique<std::istringstream>(
        std::string(reinterpret_cast<const char*>(data), size), std::ios::binary);
    std::unique_ptr<TaloHelp::TCdxaReader> reader = TaloHelp::TCdxaReader::Open(std::move(in));
    if (!reader) return 0;
    std::vector<uint8_t> buffer(4099);
    int64_t total = 0;
    for (int got; (got = reader->Read(buffer.data(), int(buffer.size()))) > 0;)
        total += got;
    if (total != reader->Size()) __builtin_trap();
    // Back into the middle, across a sector bound, and past the end.
    for (int64_t at : {reader->Size() / 2, int64_t(2323), reader->Size() + 7}) {
        reader->SeekTo(at);
        reader->Read(buffer.data(), 3000);
    }
    return 0;
}
