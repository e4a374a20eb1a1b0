#include "PresetFiles.h"

#include "TaloPublic.h"

#include <cstdio>

TPresetDevice::TPresetDevice()
    : Dx8(nullptr, false, TaloPublic::AviFrameWidth, TaloPublic::AviFrameHeight, 0, 0, false,
          true) {}

bool TPresetDevice::Ready(const char* what) const {
    if (!Dx8.Ready) std::fprintf(stderr, "no software device for the %s\n", what);
    return Dx8.Ready;
}
