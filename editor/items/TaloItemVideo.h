// What a video item needs of a video file while it is on the timeline: the playing length, the
// frame size, and single frames at a time (for the thumbnails of the in and out points). The
// video frame reader provides it; until one is installed, lengths come from the media library
// and no frames are read.
#pragma once

#include "Bitmap.h"

#include <functional>
#include <memory>
#include <string>

class TTaloItemVideo {
public:
    virtual ~TTaloItemVideo() = default;
    virtual bool Open(const std::string& path) = 0;
    virtual int LengthMs() const = 0;
    virtual int FrameWidth() const = 0;
    virtual int FrameHeight() const = 0;
    // Reads the frame at `ms` into `frame` (already of the frame size); false when none came.
    virtual bool GetFrame(int ms, talo::TBitmap& frame) = 0;
};

using TTaloItemVideoFactory = std::function<std::unique_ptr<TTaloItemVideo>()>;
// Installs the reader video items open; an empty function restores the built-in one.
void SetItemVideoFactory(TTaloItemVideoFactory factory);
std::unique_ptr<TTaloItemVideo> MakeItemVideo();
