#include "TaloPropertyDemoer.h"

#include "BmpFile.h"
#include "Paths.h"
#include "SystemColors.h"
#include "TaloBackFace.h"
#include "TaloExchangeTexture.h"
#include "TaloPublic.h"
#include "ZonFiles.h"
#include "ZonGraphic.h"
#include "kvDx8.h"

#include <QRect>

#include <algorithm>
#include <cstring>
#include <vector>

TTaloPropertyDemoer::TTaloPropertyDemoer(TkvDx8* dx8) : Dx8(dx8) {
    using namespace TaloPublic;
    if (!Dx8 || !UseBackPicture || !talo::FileExistsAnyCase(BackPhoto)) return;
    BackTexture = std::make_unique<TTaloExchangeTexture>(Dx8, talo::FindExistingFile(BackPhoto));
    // As the player's background plane: stretched over the whole view at any frame shape.
    const float height = ViewFillingHeight(BackPlaneDepth);
    BackFace = std::make_unique<TTaloBackFace>(Dx8, BackTexture.get(), BackPlaneDepth,
                                               height * ViewAspect, height, false);
}

TTaloPropertyDemoer::~TTaloPropertyDemoer() = default;

bool TTaloPropertyDemoer::BeginFrame() {
    if (!Dx8) return false;
    Dx8->ClearColor = 0xFF000000 | ZonGraphic::SwapRB(talo::ColorToRGB(TaloPublic::BackColor));
    const bool begun = Dx8->BeginFrame();
    if (BackFace) BackFace->Render();
    return begun;
}

bool TTaloPropertyDemoer::EndFrame() {
    if (!Dx8) return false;
    Dx8->EndScene();
    return Dx8->Present();
}

// ---- Strip writer ----

ZonFiles::TStream* TTaloPropertyDemoer::OpenStrip(const std::string& path) {
    StripStream.reset();
    if (!Dx8 || !Dx8->Device) return nullptr;
    D3DSURFACE_DESC target;
    if (FAILED(Dx8->Device->GetRenderTargetDesc(&target))) return nullptr;
    auto stream = std::make_unique<ZonFiles::TSafeFileWriter>(path);
    if (!stream->ok()) return nullptr;
    CaptureWidth = int(target.Width);
    CaptureHeight = int(target.Height);
    Capture.assign(size_t(CaptureWidth) * CaptureHeight * 3, 0);
    StripBitmap.Release();
    FrameCanvas.Release();
    StripFrames = 0;
    StripStream = std::move(stream);
    return StripStream.get();
}

namespace {

// The captured frame into the canvas, its edge rows and columns too: a strip frame shows the
// picture as the preview showed it (the movie recorder's copy paints those edges in a colour of
// its own). Rows pair up from the top; what the capture lacks stays as it was.
void CopyWholeFrame(const std::vector<uint8_t>& capture, int captureWidth, int captureHeight,
                    talo::TBitmap& canvas) {
    const int columns = std::min(captureWidth, canvas.Width());
    for (int row = 0; row < canvas.Height(); ++row) {
        const int from = captureHeight - canvas.Height() + row;
        if (from < 0 || from >= captureHeight || columns <= 0) continue;
        std::memcpy(canvas.Row(row), capture.data() + size_t(from) * size_t(captureWidth) * 3,
                    size_t(columns) * 3);
    }
}

} // namespace

void TTaloPropertyDemoer::AddFrame(int i, int n, const TFrameView* view, int h, int w) {
    if (!StripStream) return;
    if (i == 0 && StripFrames == 0) {
        ZonFiles::WriteInt16(*StripStream, int16_t(n));
        StripFrames = n;
        if (n > 0 && w > 0 && h > 0 && int64_t(h) * n * w <= talo::MaxPicturePixels)
            StripBitmap.SetSize(w, h * n);
        // The output frame size, its width rounded in a copy: the setting stays as the user
        // chose it.
        int width = TaloPublic::AviFrameWidth;
        ZonGraphic::CreateDIBCanvas(width, TaloPublic::AviFrameHeight, FrameCanvas);
    }
    // Frames past the strip's end would be drawn outside it: they leave no trace.
    if (i < 0 || i >= StripFrames || StripBitmap.Empty() || FrameCanvas.Empty()) return;
    if (Capture.empty() || FAILED(Dx8->Device->ReadFrame(Capture.data(), UINT(CaptureWidth) * 3)))
        return;
    CopyWholeFrame(Capture, CaptureWidth, CaptureHeight, FrameCanvas);
    if (view && *view) (*view)(FrameCanvas.ToImage());
    talo::StretchDraw(StripBitmap, QRect(0, i * h, w, h), FrameCanvas,
                      QRect(0, 0, FrameCanvas.Width(), FrameCanvas.Height()));
}

void TTaloPropertyDemoer::RecordStrip(int count, int w, int h,
                                      const std::function<void(int frame)>& drawFrame,
                                      const TFrameView* view) {
    if (count <= 0) AddFrame(0, 0, view, h, w);
    for (int i = 0; i < count; ++i) {
        drawFrame(i);
        AddFrame(i, count, view, h, w);
    }
}

void TTaloPropertyDemoer::RecordPresetStrip(const std::function<void(int frame)>& drawFrame,
                                            const TFrameView* view) {
    RecordStrip(PresetFrameCount, PresetFrameWidth, PresetFrameHeight, drawFrame, view);
}

bool TTaloPropertyDemoer::SaveStrip() {
    if (!StripStream) return false;
    Capture.clear();
    Capture.shrink_to_fit();
    const bool written = ZonFiles::WriteBmp(*StripStream, StripBitmap);
    FrameCanvas.Release();
    StripBitmap.Release();
    StripFrames = 0;
    return written;
}

bool TTaloPropertyDemoer::SaveStripOrDrop() {
    if (SaveStrip()) return true;
    StripStream.reset();
    return false;
}

bool TTaloPropertyDemoer::CloseStream() {
    if (!StripStream) return false;
    const bool committed = StripStream->Commit();
    StripStream.reset();
    return committed;
}

bool TTaloPropertyDemoer::CloseStrip() {
    const bool saved = SaveStrip();
    return CloseStream() && saved;
}
