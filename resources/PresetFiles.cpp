/*
 * The writer fills a temporary path, and those bytes replace the target only when they differ.
 */
#include "PresetFiles.h"

#include "FrameResources.h"
#include "TaloPublic.h"

#include <cstdio>

TPresetDevice::TPresetDevice()
    : Dx8(nullptr, false, TaloPublic::AviFrameWidth, TaloPublic::AviFrameHeight, 0, 0, false,
          true) {}

bool TPresetDevice::Ready(const char* what) const {
    if (!Dx8.Ready) std::fprintf(stderr, "no software device for the %s\n", what);
    return Dx8.Ready;
}

bool WritePresetFile(const std::string& path,
                     const std::function<bool(const std::string& written)>& write) {
    // The temporary file sits beside the target and is removed by MoveIfChanged.
    const std::string written = path + ".new";
    if (write(written) && MoveIfChanged(written, path)) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}
