// The frame size of the program for the length of a test, restored after it.
#pragma once

#include "TaloPublic.h"

namespace testframesize {

struct TFrameSize {
    TFrameSize(int width, int height)
        : oldWidth(TaloPublic::AviFrameWidth), oldHeight(TaloPublic::AviFrameHeight) {
        TaloPublic::AviFrameWidth = width;
        TaloPublic::AviFrameHeight = height;
    }
    ~TFrameSize() {
        TaloPublic::AviFrameWidth = oldWidth;
        TaloPublic::AviFrameHeight = oldHeight;
    }
    TFrameSize(const TFrameSize&) = delete;
    TFrameSize& operator=(const TFrameSize&) = delete;
    int oldWidth, oldHeight;
};

} // namespace testframesize
