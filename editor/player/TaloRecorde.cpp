#include "TaloRecorde.h"

#include "CompressorSides.h"
#include "HelpConventions.h"
#include "Paths.h"
#include "TaloMusicRecorder.h"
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
    for (talo::TBitmap& canvas : frameCanvases_)
        if (!ZonGraphic::CreateDIBCanvas(Width, Height, canvas)) return;
    FrameBits = reinterpret_cast<char*>(frameCanvases_[0].Bits());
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
    // The error lines are this run's: those of a run that did not begin are not repeated.
    ErrorText.clear();
    StoreCaller<int32_t>(&ProducedCount, 0);
    StoreCaller<int32_t>(&ConsumedCount, 0);
    using namespace TaloPublic;
    // A size the chosen compressor cannot code is named here: the library only refuses it.
    const std::string refusal =
        OutputKind == 13 ? "" : TaloHelp::FrameSizeRefusal(AviVCompName, Width, Height);
    if (!refusal.empty()) {
        AddError(refusal);
        return false;
    }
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
    // The library has let go of the tracks, and of their level bytes with them.
    ReleaseHandedLevels();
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

bool TTaloRecorder::RunOpen() {
    if (!Device) {
        AddError(kRecorderNoDevice);
        return false;
    }
    if (LoadCaller(&ConsumedCount) == -1) {
        AddError(kRecorderStopped);
        return false;
    }
    return true;
}

void TTaloRecorder::CountFrame(char* bits) {
    // The library reads the pointer only for a frame it has not taken, so it may change now.
    StoreCaller<char*>(&FrameBits, bits);
    StoreCaller<int32_t>(&ProducedCount, LoadCaller(&ProducedCount) + 1);
    WakeCaller(&ProducedCount); // the library's frame source waits for it
}

bool TTaloRecorder::RepeatFrame() {
    if (!RunOpen() || !WaitForLibrary()) return false;
    CountFrame(nullptr); // the library hands on the picture it made from the last frame
    return true;
}

bool TTaloRecorder::GrabFrame() {
    if (!RunOpen()) return false;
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
    grabbed_ = true;
    // The buffer the library is not reading: the one of the frame counted last, if any, is
    // the other. The library converts that one meanwhile.
    if (FrameBits == reinterpret_cast<char*>(frameCanvases_[nextCanvas_].Bits()))
        nextCanvas_ = 1 - nextCanvas_;
    char* bits = reinterpret_cast<char*>(frameCanvases_[nextCanvas_].Bits());
    TaloPublic::CopySurfaceToFrame(capture_.data(), int(desc.Width), int(desc.Height),
                                   reinterpret_cast<uint8_t*>(bits), Width, Height);
    if (!WaitForLibrary()) return false;
    CountFrame(bits);
    return true;
}

void TTaloRecorder::AddError(const std::string& text) {
    if (ErrorText.find(text) == std::string::npos) ErrorText += text + "\r\n";
}
