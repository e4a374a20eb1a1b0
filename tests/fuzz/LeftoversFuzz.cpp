// The list of an owner record, as a killed or damaged run may leave it. What is read is written
// back to the same bytes and read again to the same entries.
#include "FuzzInput.h"
#include "Leftovers.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<talo::TLeftover> entries = talo::ParseLeftovers(bytes);
    std::string written;
    for (const talo::TLeftover& entry : entries)
        written += talo::LeftoverBytes(entry);
    if (!bytes.starts_with(written) || talo::ParseLeftovers(written) != entries) std::abort();
    return 0;
}
