// Playing a media file for fnAviBrow, blocking the caller: the pictures in a view filling the
// caller's host window (or a window of their own), the sound on the library's sound output,
// following the caller's command variable and sending progress once a second.
#pragma once

#include <cstdint>
#include <string>

namespace TaloHelp {

struct TBrowseArgs {
    std::string File;
    int32_t* Command = nullptr;  // 0 play, 1 pause, 2 stop
    void* Window = nullptr;      // QObject* that receives the progress
    void* VideoWindow = nullptr; // QWidget* the pictures fill
    int32_t Message = 0;
};

// True when the file played, to its end or until stopped; false when nothing of it can be
// played or it tells no length.
bool BrowseMedia(const TBrowseArgs& args);

} // namespace TaloHelp
