/*
 * Adapts a TTaloVideoRecorder to the TTaloVideoSource interface. Open, Play, Seek, Stop, WantFrame
 * and WaitFrame pass to the recorder, turning unsigned times into int32 values. FrameBuffer copies
 * the recorder's current picture, stretches it when its size differs from the one given to
 * SetFrameSize, and packs it into a 3-byte-per-pixel buffer. Position turns the recorder's
 * wanted-frame counter into clip time, and Open, Play and Seek reset the remembered counter to 0.
 */
#include "TaloVideoRecorderSource.h"

#include <algorithm>
#include <cstring>

bool TTaloVideoRecorderSource::Open(const std::string& fileName) {
    lastWanted_ = 0;
    recorder_.Open(fileName);
    // Open counts as successful only when the recorder took a slot and now holds the requested
    // name.
    return recorder_.Slot != 0 && recorder_.FileName == fileName;
}

uint32_t TTaloVideoRecorderSource::Length() const {
    return uint32_t(std::max(recorder_.Duration, 0));
}

void TTaloVideoRecorderSource::SetFrameSize(int width, int height) {
    frameWidth_ = std::max(width, 0);
    frameHeight_ = std::max(height, 0);
    // The buffer is zero-filled, so before any picture is copied FrameBuffer returns black; for
    // example 4 × 2 gives 24 zero bytes.
    frame_.assign(size_t(frameWidth_) * size_t(frameHeight_) * 3, 0);
}

const uint8_t* TTaloVideoRecorderSource::FrameBuffer() const {
    auto& recorder = const_cast<TTaloVideoRecorder&>(recorder_);
    recorder.CopyFrame(&picture_);
    // With no picture, or a frame size of zero, the buffer is returned as it stands.
    if (picture_.Empty() || frame_.empty()) return frame_.data();
    const talo::TBitmap* source = &picture_;
    // The scaled bitmap is resized only when the frame size changed, so repeated calls reuse it.
    if (picture_.Width() != frameWidth_ || picture_.Height() != frameHeight_) {
        if (scaled_.Width() != frameWidth_ || scaled_.Height() != frameHeight_)
            scaled_.SetSize(frameWidth_, frameHeight_);
        talo::StretchDraw(scaled_, picture_);
        source = &scaled_;
    }
    const size_t rowBytes = size_t(frameWidth_) * 3;
    for (int row = 0; row < frameHeight_; ++row)
        std::memcpy(frame_.data() + row * rowBytes, source->Row(row), rowBytes);
    return frame_.data();
}

void TTaloVideoRecorderSource::Play(uint32_t fromTime) {
    lastWanted_ = 0;
    recorder_.Play(int32_t(fromTime));
}

void TTaloVideoRecorderSource::Stop() {
    recorder_.Stop();
}

void TTaloVideoRecorderSource::Seek(uint32_t time) {
    lastWanted_ = 0;
    recorder_.Seek(int32_t(time));
}

bool TTaloVideoRecorderSource::WaitFrame() {
    return recorder_.WaitFrame();
}

void TTaloVideoRecorderSource::WantFrame(uint32_t time, bool jump) {
    recorder_.WantFrame(int32_t(time), jump);
}

int64_t TTaloVideoRecorderSource::Position() const {
    const int32_t wanted = recorder_.Load(recorder_.WantedCount);
    // A negative counter marks the end of the clip and keeps the last position; for example a
    // counter of 25 with CountMs 40 gives SeekBase + 1000.
    if (wanted >= 0) lastWanted_ = wanted;
    return SeekBase() + int64_t(lastWanted_) * recorder_.CountMs();
}

int64_t TTaloVideoRecorderSource::SeekBase() const {
    return recorder_.StartPosition;
}

bool TTaloVideoRecorderSource::CopyFrame(talo::TBitmap& bitmap) {
    recorder_.CopyFrame(&bitmap);
    return !bitmap.Empty() && recorder_.Slot != 0;
}

void InstallVideoRecorderSource() {
    SetVideoSourceFactory([] { return std::make_unique<TTaloVideoRecorderSource>(); });
}
