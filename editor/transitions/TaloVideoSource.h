// What a transition texture needs from a video reader: open a clip, deliver its frames as
// packed 24-bit rows (B G R, bottom row first, width × 3 bytes a row) at a frame size the
// texture chooses, and play, stop, seek and step on request. The video reader of the editor
// implements it and installs its factory; without one, video files give empty textures.
#pragma once

#include "Bitmap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TTaloVideoSource {
public:
    virtual ~TTaloVideoSource() = default;

    virtual bool Open(const std::string& fileName) = 0;
    virtual const std::string& FileName() const = 0;
    virtual uint32_t Length() const = 0; // milliseconds
    // The clip's own picture size.
    virtual int VideoWidth() const = 0;
    virtual int VideoHeight() const = 0;
    // The size frames are delivered at from now on; the reader scales to it, so a frame never
    // exceeds the buffer it is copied into.
    virtual void SetFrameSize(int width, int height) = 0;
    // The last frame delivered, at the frame size.
    virtual const uint8_t* FrameBuffer() const = 0;

    virtual void Play(uint32_t fromTime) = 0;
    virtual void Stop() = 0;
    virtual void Seek(uint32_t time) = 0;
    // Waits for the frame asked for last; false when it did not come.
    virtual bool WaitFrame() = 0;
    // Asks for the frame at `time` after the start; without `jump`, only the next one.
    virtual void WantFrame(uint32_t time, bool jump) = 0;
    // The playing position and the base it counts from, in milliseconds.
    virtual int64_t Position() const = 0;
    virtual int64_t SeekBase() const = 0;
    virtual bool CopyFrame(talo::TBitmap& bitmap) = 0;
};

using TTaloVideoSourceFactory = std::function<std::unique_ptr<TTaloVideoSource>()>;
// Installs the factory of video readers (an empty function removes it).
void SetVideoSourceFactory(TTaloVideoSourceFactory factory);
std::unique_ptr<TTaloVideoSource> CreateVideoSource();
