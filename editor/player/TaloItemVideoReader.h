// The video reader of the timeline's video items: length, frame size and the frames at the in
// and out points, read through TTaloVideoRecorder and so through the media library's players.
#pragma once

#include "TaloItemVideo.h"
#include "TaloVideoRecorder.h"

class TTaloItemVideoReader : public TTaloItemVideo {
public:
    bool Open(const std::string& path) override;
    int LengthMs() const override { return recorder_.IsOpen ? recorder_.Duration : 0; }
    int FrameWidth() const override { return recorder_.IsOpen ? recorder_.Width : 0; }
    int FrameHeight() const override { return recorder_.IsOpen ? recorder_.Height : 0; }
    bool GetFrame(int ms, talo::TBitmap& frame) override;

private:
    TTaloVideoRecorder recorder_;
};

// Makes every video item read its clip through the media library.
void InstallItemVideoReader();
