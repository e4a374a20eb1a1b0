// What the fuzz targets share: the libFuzzer entry point's signature, and the input written to a
// file for readers that take a path. The file lives for the whole process and is rewritten for
// every input, so a long fuzzing run does not fill the temporary folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzzing {

// Writes `data` to this process's input file named with `extension` (".bmp", "" for none) and
// returns its path.
std::string InputFile(const uint8_t* data, size_t size, const std::string& extension = "");

} // namespace fuzzing
