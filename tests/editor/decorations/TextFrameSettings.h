// The settings a text texture reads (frame size and texture size), set for one test and put
// back afterwards; text drawing also needs the application.
#pragma once

#include "TaloPublic.h"
#include "TestApp.h"

struct TTextFrameSettings {
    explicit TTextFrameSettings(int textureSide = 512)
        : saved{TaloPublic::AviFrameWidth, TaloPublic::AviFrameHeight, TaloPublic::TextureWidth,
                TaloPublic::TextureHeight} {
        testapp::EnsureApp();
        TaloPublic::AviFrameWidth = 352;
        TaloPublic::AviFrameHeight = 288;
        TaloPublic::TextureWidth = TaloPublic::TextureHeight = textureSide;
    }
    ~TTextFrameSettings() {
        TaloPublic::AviFrameWidth = saved[0];
        TaloPublic::AviFrameHeight = saved[1];
        TaloPublic::TextureWidth = saved[2];
        TaloPublic::TextureHeight = saved[3];
    }
    TTextFrameSettings(const TTextFrameSettings&) = delete;
    TTextFrameSettings& operator=(const TTextFrameSettings&) = delete;
    int saved[4];
};
