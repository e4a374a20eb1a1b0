// The media library functions the extraction tool calls: the length of a file and the file
// player that copies a file's sound into a file of its own. Tests install their own table.
#pragma once

#include "TaloHelp.h"

#include <cstdint>

struct TTaloExcLibrary {
    int64_t (*GetMediaLength)(const char*);
    TaloBool (*SetFiler)(const char*, const char*);
    TaloBool (*ClearFiler)();
    TaloBool (*PlayFiler)();
    TaloBool (*StopFiler)();
    TaloBool (*GetFilerPlayying)();
    int32_t (*GetFilerPos)();
};
const TTaloExcLibrary& ExcLibrary();
// Installs `library` (nullptr restores the media library). The caller keeps it alive.
void SetExcLibrary(const TTaloExcLibrary* library);
