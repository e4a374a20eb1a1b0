// The settings a player run depends on, set for the length of a test and restored after it:
// 25 frames a second, no group of pictures, no back picture.
#pragma once

#include "TaloPublic.h"

struct TRunSettings {
    TRunSettings()
        : rate(TaloPublic::AviFrameRate), gop(TaloPublic::GopSize),
          back(TaloPublic::UseBackPicture) {
        TaloPublic::AviFrameRate = 25;
        TaloPublic::GopSize = 0;
        TaloPublic::UseBackPicture = false;
    }
    ~TRunSettings() {
        TaloPublic::AviFrameRate = rate;
        TaloPublic::GopSize = gop;
        TaloPublic::UseBackPicture = back;
        TaloPublic::MakingNow = false;
    }
    TRunSettings(const TRunSettings&) = delete;
    TRunSettings& operator=(const TRunSettings&) = delete;
    int rate;
    int16_t gop;
    bool back;
};
