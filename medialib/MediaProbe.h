// The playing length of a media file, read by libavformat without any audio or video device.
#pragma once

#include <cstdint>
#include <string>

namespace TaloHelp {

// Length in 100-ns units, or -1 when the file cannot be opened, holds no audio or video stream,
// has a stream no decoder here can play (a file that would play only in part), or does not
// tell its length.
int64_t MediaLength(const std::string& path);

} // namespace TaloHelp
