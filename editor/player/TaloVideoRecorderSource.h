// The video reader behind the transition textures: a TTaloVideoRecorder whose pictures are
// delivered at the frame size the texture asks for. Installing it makes video files on the
// timeline and in the dialogs play through the media library.
#pragma once

#include "TaloVideoRecorder.h"
#include "TaloVideoSource.h"

#include <vector>

class TTaloVideoRecorderSource : public TTaloVideoSource {
public:
    bool Open(const std::string& fileName) override;
    const std::string& FileName() const override { return recorder_.FileName; }
    uint32_t Length() const override;
    int VideoWidth() const override { return recorder_.Width; }
    int VideoHeight() const override { return recorder_.Height; }
    void SetFrameSize(int width, int height) override;
    // The picture on hand, scaled to the frame size: packed rows, bottom first.
    const uint8_t* FrameBuffer() const override;

    void Play(uint32_t fromTime) override;
    void Stop() override;
    void Seek(uint32_t time) override;
    bool WaitFrame() override;
    void WantFrame(uint32_t time, bool jump) override;
    // The clip time of the picture asked for, and the position playing started from.
    int64_t Position() const override;
    int64_t SeekBase() const override;
    bool CopyFrame(talo::TBitmap& bitmap) override;

    TTaloVideoRecorder& Recorder() { return recorder_; }

private:
    TTaloVideoRecorder recorder_;
    // The last picture asked for: the end of the clip (-1 in the counter) keeps the position.
    mutable int32_t lastWanted_ = 0;
    int frameWidth_ = 0, frameHeight_ = 0;
    mutable talo::TBitmap picture_, scaled_;
    mutable std::vector<uint8_t> frame_;
};

// Makes every video texture read its clip through the media library.
void InstallVideoRecorderSource();
