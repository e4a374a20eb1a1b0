#include "TaloVideoRecorder.h"

#include "Clock.h"
#include "Paths.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

const TTaloVideoLibrary kMediaLibrary{::OpenVideo, ::CloseVideo,    ::SeekVideo,     ::PlayVideo,
                                      ::StopVideo, ::GetVideoState, ::CountVideoInMs};

std::atomic<const TTaloVideoLibrary*>& Installed() {
    static std::atomic<const TTaloVideoLibrary*> library{&kMediaLibrary};
    return library;
}

// Below this a reported frame time is not believed.
constexpr int32_t MinFrameTime = 10;
constexpr int32_t DefaultFrameTime = 40;

} // namespace

const TTaloVideoLibrary& VideoLibrary() {
    return *Installed().load();
}

void SetVideoLibrary(const TTaloVideoLibrary* library) {
    Installed().store(library ? library : &kMediaLibrary);
}

TTaloVideoRecorder::TTaloVideoRecorder() : buffer_(new uint8_t[BufferSize]()) {
    bufferPointer_ = reinterpret_cast<char*>(buffer_.get());
}

TTaloVideoRecorder::~TTaloVideoRecorder() {
    // The library stops touching the counters and the buffer before CloseVideo returns.
    if (Slot != 0) VideoLibrary().CloseVideo(Slot);
}

int32_t TTaloVideoRecorder::Load(const int32_t& counter) const {
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(counter)).load(std::memory_order_acquire);
}

void TTaloVideoRecorder::Store(int32_t& counter, int32_t value) {
    std::atomic_ref<int32_t>(counter).store(value, std::memory_order_release);
}

void TTaloVideoRecorder::ZeroCounters() {
    Store(DeliveredCount, 0);
    Store(WantedCount, 0);
}

void TTaloVideoRecorder::Open(const std::string& fileName) {
    if (fileName.empty() || talo::FindExistingFile(fileName).empty()) return;
    if (Slot != 0) VideoLibrary().CloseVideo(Slot);
    Slot = 0;
    IsOpen = false;
    CountsMs = false;
    FileName.clear();
    ZeroCounters();
    CurrentPosition = 0;
    // Every video opens at its start; the start's variable then receives picture durations,
    // so it is not the one later seeks are compared with.
    StartPosition = 0;
    FrameDuration = 0;
    Slot = VideoLibrary().OpenVideo(fileName.c_str(), &Duration, &Width, &Height, &FrameTime,
                                    &DeliveredCount, &WantedCount, &bufferPointer_, &FrameDuration,
                                    CurrentPosition);
    if (Slot == 0) return;
    const auto countInMs = VideoLibrary().CountVideoInMs;
    CountsMs = countInMs && countInMs(Slot);
    FileName = fileName;
    IsOpen = true;
    Playing = false;
}

bool TTaloVideoRecorder::HandoffEnded() const {
    return Load(DeliveredCount) == -1 || Load(WantedCount) == -1;
}

void TTaloVideoRecorder::Seek(int32_t ms) {
    if (Slot == 0) return;
    if (Playing) Stop();
    // The picture on hand is that of the start position, unless a stop has ended the hand-off.
    if (ms == StartPosition && !HandoffEnded()) return;
    ZeroCounters();
    VideoLibrary().SeekVideo(Slot, ms, 1);
    CurrentPosition = ms;
    StartPosition = ms;
}

void TTaloVideoRecorder::Play(int32_t ms) {
    if (Slot == 0) return;
    // The player stands at the start position only while nothing has played since the seek.
    if (ms != StartPosition || Playing || HandoffEnded()) {
        VideoLibrary().SeekVideo(Slot, ms, 1);
        CurrentPosition = ms;
        StartPosition = ms;
    }
    ZeroCounters();
    VideoLibrary().PlayVideo(Slot);
    Playing = true;
    WantedTime = 0;
}

void TTaloVideoRecorder::Stop() {
    if (Slot != 0) VideoLibrary().StopVideo(Slot); // both counters become -1
    Playing = false;
    CurrentPosition = 0;
}

int32_t TTaloVideoRecorder::CountMs() const {
    const int32_t frameTime = Load(FrameTime);
    return CountsMs ? 1 : frameTime < MinFrameTime ? DefaultFrameTime : frameTime;
}

void TTaloVideoRecorder::WantFrame(int32_t ms, bool jump) {
    int32_t frameTime = Load(FrameTime);
    if (frameTime < MinFrameTime) Store(FrameTime, frameTime = DefaultFrameTime);
    WantedTime = ms;
    const int32_t wanted = Load(WantedCount);
    if (wanted == -1 || Load(DeliveredCount) == -1) return; // the end stays the end
    // A time before the run's start asks for its first picture (-1 would end the hand-off).
    const int32_t target = CountsMs ? std::max(ms, 0) : int32_t(uint32_t(ms) / uint32_t(frameTime));
    // While making, pictures the movie has no frame for are skipped, never shown late.
    if (jump || target > wanted) Store(WantedCount, target);
}

bool TTaloVideoRecorder::WaitFrame() {
    for (int round = 1;; ++round) {
        const int32_t delivered = Load(DeliveredCount), wanted = Load(WantedCount);
        if (delivered == -1 || wanted == -1) return false;
        if (uint32_t(delivered) > uint32_t(wanted)) return true;
        talo::Sleep(1);
        if (Load(DeliveredCount) == -1 || Load(WantedCount) == -1) return false;
        if (round > StateRounds && !VideoLibrary().GetVideoState(Slot)) {
            if (!Playing) return true; // only sought: the picture on hand is the one
            Store(DeliveredCount, -1);
            Store(WantedCount, -1);
            return false;
        }
        if (round > GiveUpRounds) return true;
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    }
}

void TTaloVideoRecorder::CopyFrame(talo::TBitmap* bitmap) {
    if (!bitmap || Slot == 0 || Width <= 0 || Height <= 0) return;
    const size_t rowBytes = size_t(Width) * 3;
    if (rowBytes * size_t(Height) > size_t(BufferSize)) return; // never read past the buffer
    if (bitmap->Width() != Width || bitmap->Height() != Height) bitmap->SetSize(Width, Height);
    // Packed rows of the library into the bitmap's padded rows, one by one; both bottom first.
    for (int row = 0; row < Height; ++row)
        std::memcpy(bitmap->Row(row), buffer_.get() + row * rowBytes, rowBytes);
}

void TTaloVideoRecorder::GetFrame(int32_t ms, talo::TBitmap* bitmap) {
    Seek(ms);
    if (WaitFrame()) CopyFrame(bitmap);
}
