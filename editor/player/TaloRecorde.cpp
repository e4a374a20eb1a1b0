#include "TaloRecorde.h"

#include "HelpConventions.h"
#include "Paths.h"
#include "TaloPublic.h"
#include "TaloPublicEncoder.h"
#include "ZonGraphic.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstring>

using TaloHelp::LoadCaller;
using TaloHelp::StoreCaller;
using TaloHelp::WakeCaller;

namespace {

constexpr auto kWaitSleep = std::chrono::milliseconds(2);

std::string WithExtension(const std::string& file, const std::string& extension) {
    const std::string current = talo::ExtractFileExt(file);
    return file.substr(0, file.size() - current.size()) + extension;
}

} // namespace

TTaloRecorder::TTaloRecorder(TkvDx8* device, TMakingCalls calls)
    : Device(device), Width(TaloPublic::MakeWidth), Height(TaloPublic::MakeHeight),
      FrameRate(TaloPublic::AviFrameRate), calls_(calls) {
    if (Device) {
        if (!Device->Device || FAILED(Device->Device->GetRenderTargetDesc(&TargetDesc))) return;
        Width = int(TargetDesc.Width);
        Height = int(TargetDesc.Height);
        capture_.assign(size_t(Width) * Height * 3, 0);
    }
    if (!ZonGraphic::CreateDIBCanvas(Width, Height, frameCanvas_)) return;
    FrameBits = reinterpret_cast<char*>(frameCanvas_.Bits());
    BufferSize = Width * Height * 3;
    Ready = true;
    TaloPublic::WriteEncoderSettings();
}

TTaloRecorder::~TTaloRecorder() {
    if (MakingOpen) End();
}

void TTaloRecorder::SetFileName(const std::string& file) {
    OutputFile = file;
    AudioStreamFile = WithExtension(file, ".Mpa");
    VideoStreamFile = WithExtension(file, ".Mpv");
    const std::string extension = talo::AsciiUpper(talo::ExtractFileExt(file));
    OutputKind = extension == ".MPG" || extension == ".MPEG" ? 13 : 11;
}

bool TTaloRecorder::Begin(int32_t offsetMs) {
    if (MakingOpen) End();
    StoreCaller<int32_t>(&ProducedCount, 0);
    StoreCaller<int32_t>(&ConsumedCount, 0);
    using namespace TaloPublic;
    started_ = calls_.Begin(AudioStreamFile.c_str(), OutputFile.c_str(), AviVCompName.c_str(),
                            AviACompName.c_str(), AviVCompSet, AviACompSet, offsetMs,
                            &ProducedCount, &ConsumedCount, &FrameBits, &AudioPosition, &StopLimit,
                            0, ShowMpegPages, OutputKind, Width, Height, FrameRate) != 0;
    MakingOpen = true;
    return started_;
}

bool TTaloRecorder::End() {
    // Every frame produced belongs in the movie: let the library take the last one first.
    if (started_ && LoadCaller(&ConsumedCount) != -1) WaitForLibrary();
    StoreCaller<int32_t>(&ConsumedCount, -1);
    StoreCaller<int32_t>(&ProducedCount, -1);
    WakeCaller(&ProducedCount);
    const bool written = calls_.End() != 0;
    MakingOpen = false;
    const bool ok = !started_ || written;
    if (!ok) AddError(kRecorderWriteFailed);
    started_ = false;
    return ok;
}

bool TTaloRecorder::WaitForLibrary() {
    for (int passes = 0;;) {
        const int32_t consumed = LoadCaller(&ConsumedCount);
        if (consumed == -1) {
            AddError(kRecorderStoppedWaiting);
            return false;
        }
        const int32_t produced = LoadCaller(&ProducedCount);
        if (consumed >= produced) return true;
        // Woken when the library takes the frame; a pass is kWaitSleep at most.
        TaloHelp::WaitCallerChange(&ConsumedCount, consumed, kWaitSleep);
        if (++passes >= FrameWaitPasses) {
            AddError(std::string(kRecorderTimeOut) +
                     "\r\nOldFrame = " + std::to_string(uint32_t(LoadCaller(&ConsumedCount))) +
                     "\r\n" + "NewFrame = " + std::to_string(uint32_t(produced)));
            return false;
        }
        if (PumpMessages) {
            PumpMessages();
        } else if (QCoreApplication::instance()) {
            QCoreApplication::processEvents();
        }
    }
}

bool TTaloRecorder::ReadyForFrame() {
    if (!Device) {
        AddError(kRecorderNoDevice);
        return false;
    }
    if (LoadCaller(&ConsumedCount) == -1) {
        AddError(kRecorderStopped);
        return false;
    }
    return WaitForLibrary();
}

void TTaloRecorder::CountFrame() {
    StoreCaller<int32_t>(&ProducedCount, LoadCaller(&ProducedCount) + 1);
    WakeCaller(&ProducedCount); // the library's frame source waits for it
}

bool TTaloRecorder::RepeatFrame() {
    // The library only reads the buffer: it still holds the frame counted last.
    if (!ReadyForFrame()) return false;
    CountFrame();
    return true;
}

bool TTaloRecorder::GrabFrame() {
    if (!ReadyForFrame()) return false;
    IDirect3DDevice8* device = Device->Device.get();
    D3DSURFACE_DESC desc;
    if (!device || FAILED(device->GetRenderTargetDesc(&desc))) {
        AddError(kRecorderNoTarget);
        return false;
    }
    if (desc.Width != TargetDesc.Width || desc.Height != TargetDesc.Height ||
        FAILED(device->ReadFrame(capture_.data(), desc.Width * 3))) {
        AddError(kRecorderCopyFailed);
        return false;
    }
    // The frame is complete in the buffer before the count announces it.
    TaloPublic::CopySurfaceToFrame(capture_.data(), int(desc.Width), int(desc.Height),
                                   reinterpret_cast<uint8_t*>(FrameBits), Width, Height);
    CountFrame();
    return true;
}

void TTaloRecorder::AddError(const std::string& text) {
    if (ErrorText.find(text) == std::string::npos) ErrorText += text + "\r\n";
}
