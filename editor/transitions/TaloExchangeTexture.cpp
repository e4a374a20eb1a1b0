#include "TaloExchangeTexture.h"

#include "Clock.h"
#include "Paths.h"
#include "TaloPublic.h"
#include "ZonGraphic.h"
#include "ZonMath.h"
#include "kvDx8.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

TTaloVideoSourceFactory& VideoSourceFactory() {
    static TTaloVideoSourceFactory factory;
    return factory;
}

// The waiting time of a seek before its frame is taken.
constexpr uint32_t SeekSettleMs = 200;
// A new frame is asked for while the reader is less than this far ahead of the wanted time.
constexpr int64_t FrameLeadMs = 30;

} // namespace

void SetVideoSourceFactory(TTaloVideoSourceFactory factory) {
    VideoSourceFactory() = std::move(factory);
}

std::unique_ptr<TTaloVideoSource> CreateVideoSource() {
    return VideoSourceFactory() ? VideoSourceFactory()() : nullptr;
}

TTextureLayout PictureTextureLayout(int pictureWidth, int pictureHeight, int frameWidth,
                                    int frameHeight) {
    TTextureLayout layout;
    layout.TextureWidth = ZonMath::NextPowerOfTwo(std::min(pictureWidth, frameWidth));
    layout.TextureHeight = ZonMath::NextPowerOfTwo(std::min(pictureHeight, frameHeight));
    int width = pictureWidth, height = pictureHeight;
    if (layout.TextureWidth < pictureWidth || layout.TextureHeight < pictureHeight) {
        // Compared and scaled in integers: the same as the quotients, without rounding.
        const int64_t pw = pictureWidth, ph = pictureHeight;
        if (int64_t(layout.TextureWidth) * ph >= pw * layout.TextureHeight) {
            height = frameHeight;
            width = int(pw * frameHeight / ph);
        } else {
            width = frameWidth;
            height = int(int64_t(frameWidth) * ph / pw);
        }
    }
    layout.BitmapWidth = width - width % 4; // rows without fill bytes
    layout.BitmapHeight = height;
    return layout;
}

uint8_t KeyedAlpha(uint8_t blue, uint8_t green, uint8_t red, uint32_t keyColor, int tolerance,
                   uint8_t alpha) {
    const int d = std::abs(red - int(keyColor & 0xFF)) +
                  std::abs(green - int((keyColor >> 8) & 0xFF)) +
                  std::abs(blue - int((keyColor >> 16) & 0xFF));
    return d > tolerance ? alpha : uint8_t(d * 255 / tolerance);
}

TTaloExchangeTexture::TTaloExchangeTexture(TkvDx8* dx8, const std::string& fileName) : Dx8(dx8) {
    LoadFromFile(fileName);
}

TTaloExchangeTexture::~TTaloExchangeTexture() {
    Clear();
    FreeBitmap();
}

void TTaloExchangeTexture::LoadFromFile(const std::string& fileName) {
    if (fileName.empty() || talo::FindExistingFile(fileName).empty()) return;
    FileName = fileName;
    IsVideo = TaloPublic::IsVideoFile(fileName);
    if (IsVideo)
        LoadVideo(fileName);
    else
        LoadPicture(fileName);
}

void TTaloExchangeTexture::LoadPicture(const std::string& fileName) {
    // The texture holds at most the frame: a large photo is decoded at the smallest scale that
    // still covers it, and the texture fits it into the frame itself.
    talo::TBitmap picture(TaloPublic::AviFrameWidth, TaloPublic::AviFrameHeight);
    ZonGraphic::TPictureSize size;
    if (!ZonGraphic::LoadPictureFile(picture, fileName, size, ZonGraphic::TPictureBuild::MakeOk) ||
        picture.Empty())
        return;
    PictureWidth = picture.Width();
    PictureHeight = picture.Height();
    const TTextureLayout layout = PictureTextureLayout(
        PictureWidth, PictureHeight, TaloPublic::AviFrameWidth, TaloPublic::AviFrameHeight);
    SetTextureSize(std::min(PictureWidth, TaloPublic::AviFrameWidth),
                   std::min(PictureHeight, TaloPublic::AviFrameHeight));
    if (!Texture) return;
    SetBitmapSize(layout.BitmapWidth, layout.BitmapHeight);
    if (Bitmap.Empty()) return;
    talo::StretchDraw(Bitmap, picture);
    CopyToTexture(Bitmap.Bits(), true, 255);
}

void TTaloExchangeTexture::LoadVideo(const std::string& fileName) {
    if (!Recorder) Recorder = CreateVideoSource();
    if (!Recorder) return;
    if (Recorder->FileName() != fileName && !Recorder->Open(fileName)) return;
    VideoLength = Recorder->Length();
    PictureWidth = Recorder->VideoWidth();
    PictureHeight = Recorder->VideoHeight();
    if (PictureWidth <= 0 || PictureHeight <= 0) return;
    // Frames are scaled to fit the frame size, as pictures are, before they are copied; a clip
    // larger than the frame would otherwise overrun the frame buffer.
    const TTextureLayout layout = PictureTextureLayout(
        PictureWidth, PictureHeight, TaloPublic::AviFrameWidth, TaloPublic::AviFrameHeight);
    FreeBitmap();
    BitmapWidth = layout.BitmapWidth;
    BitmapHeight = layout.BitmapHeight;
    Recorder->SetFrameSize(BitmapWidth, BitmapHeight);
    SetTextureSize(std::min(PictureWidth, TaloPublic::AviFrameWidth),
                   std::min(PictureHeight, TaloPublic::AviFrameHeight));
    if (Texture) CopyToTexture(Recorder->FrameBuffer(), true, 255);
}

void TTaloExchangeTexture::SetTextureSize(int width, int height) {
    width = ZonMath::NextPowerOfTwo(width);
    height = ZonMath::NextPowerOfTwo(height);
    if (width == TextureWidth && height == TextureHeight && Texture) return;
    TextureWidth = width;
    TextureHeight = height;
    Texture.reset();
    if (width > 0 && height > 0 && Dx8 && Dx8->Device)
        Dx8->Device->CreateTexture(UINT(width), UINT(height), 0, 0, D3DFMT_A8R8G8B8,
                                   D3DPOOL_MANAGED, &Texture);
}

bool TTaloExchangeTexture::SetBitmapSize(int width, int height) {
    if (width == BitmapWidth && height == BitmapHeight && !Bitmap.Empty()) return false;
    FreeBitmap();
    BitmapWidth = width;
    BitmapHeight = height;
    if (width <= 0 || height <= 0) return false;
    Bitmap.SetSize(width, height);
    return true;
}

void TTaloExchangeTexture::FreeBitmap() {
    Bitmap.Release();
    BitmapWidth = BitmapHeight = 0;
}

void TTaloExchangeTexture::CopyToTexture(const uint8_t* pixels, bool setAlpha, uint8_t alpha) {
    if (!pixels || !Texture) return;
    D3DLOCKED_RECT locked;
    if (FAILED(Texture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) return;
    // The bitmap lies within the texture; held there all the same.
    const int width = std::clamp(BitmapWidth, 0, TextureWidth);
    const int height = std::clamp(BitmapHeight, 0, TextureHeight);
    for (int r = 0; r < height; ++r) {
        const uint8_t* src = pixels + size_t(r) * size_t(BitmapWidth) * 3;
        uint8_t* dst = static_cast<uint8_t*>(locked.pBits) + size_t(r) * size_t(locked.Pitch);
        for (int c = 0; c < width; ++c, src += 3, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            if (KeyTolerance > 0)
                dst[3] = KeyedAlpha(src[0], src[1], src[2], KeyColor, KeyTolerance, alpha);
            else if (setAlpha)
                dst[3] = alpha;
        }
    }
    RepeatEdgesIntoPadding(static_cast<uint8_t*>(locked.pBits), size_t(locked.Pitch), width,
                           height);
    Texture->UnlockRect(0);
    Opaque = KeyTolerance <= 0 && setAlpha && alpha == 255;
    uMin = 0;
    vMin = 0;
    uMax = TextureWidth > 0 ? float(BitmapWidth) / float(TextureWidth) : 0;
    vMax = TextureHeight > 0 ? float(BitmapHeight) / float(TextureHeight) : 0;
}

void TTaloExchangeTexture::RepeatEdgesIntoPadding(uint8_t* bits, size_t pitch, int width,
                                                  int height) const {
    if (width <= 0 || height <= 0) return;
    // Filtering at the picture's edges reaches one texel beyond them: to the right and above into
    // the padding, to the left and below (the texture wraps) into the last column and row.
    auto texel = [&](int column, int row) {
        return bits + size_t(row) * pitch + size_t(column) * 4;
    };
    const int right = width < TextureWidth ? width : -1;
    const int wrappedLeft = TextureWidth - 1 > width ? TextureWidth - 1 : -1;
    for (int r = 0; r < height; ++r) {
        if (right >= 0) std::memcpy(texel(right, r), texel(width - 1, r), 4);
        if (wrappedLeft >= 0) std::memcpy(texel(wrappedLeft, r), texel(0, r), 4);
    }
    const size_t rowBytes = size_t(TextureWidth) * 4;
    if (height < TextureHeight) std::memcpy(texel(0, height), texel(0, height - 1), rowBytes);
    if (TextureHeight - 1 > height) std::memcpy(texel(0, TextureHeight - 1), texel(0, 0), rowBytes);
}

void TTaloExchangeTexture::Clear() {
    Texture.reset();
    Opaque = false;
    FileName.clear();
    TextureWidth = TextureHeight = PictureWidth = PictureHeight = BitmapWidth = BitmapHeight = 0;
    uMin = uMax = vMin = vMax = 0;
    Recorder.reset();
    Playing = false;
}

void TTaloExchangeTexture::SetTexture(const LPDIRECT3DTEXTURE8& texture, int textureWidth,
                                      int textureHeight, int left, int top, int width, int height) {
    Clear();
    Texture = texture;
    TextureWidth = textureWidth;
    TextureHeight = textureHeight;
    BitmapWidth = width;
    BitmapHeight = height;
    if (textureWidth <= 0 || textureHeight <= 0) return;
    uMin = float(left) / float(textureWidth);
    uMax = float(left + width) / float(textureWidth);
    vMax = 1 - float(top) / float(textureHeight);
    vMin = 1 - float(top + height) / float(textureHeight);
}

void TTaloExchangeTexture::PlayVideo(uint32_t startTime) {
    if (!IsVideo || !Recorder) return;
    LastTime = StartTime = startTime;
    Recorder->Play(startTime);
    Playing = true;
}

void TTaloExchangeTexture::StopVideo() {
    if (!IsVideo || !Recorder) return;
    Recorder->Stop();
    Playing = false;
}

void TTaloExchangeTexture::UpdateVideo(uint32_t time) {
    if (!IsVideo || !Recorder || !Playing) return;
    // The picture of this time is asked for before it is waited for, so a frame drawn at a time
    // shows the clip at that time; asked for one call ahead, it would lag a frame behind the
    // clip's sound. While a movie is made the reader never goes back and skips the pictures the
    // movie has no frame for; in the preview it follows the time.
    if (Recorder->Position() - Recorder->SeekBase() < int64_t(time) + FrameLeadMs)
        Recorder->WantFrame(time - StartTime, !TaloPublic::MakingNow);
    if (!Recorder->WaitFrame() || !Playing) return;
    CopyToTexture(Recorder->FrameBuffer(), true, 255);
    LastTime = time;
}

bool TTaloExchangeTexture::SeekVideo(uint32_t time) {
    if (!IsVideo) return true;
    if (!Recorder) return false;
    LastTime = time;
    Recorder->Seek(time);
    talo::Sleep(SeekSettleMs);
    CopyToTexture(Recorder->FrameBuffer(), true, 255);
    Playing = false;
    return true;
}

void TTaloExchangeTexture::GetVideoFrame(talo::TBitmap* bitmap) {
    if (IsVideo && Recorder && bitmap) Recorder->CopyFrame(*bitmap);
}

void TTaloExchangeTexture::SetKeyTolerance(int16_t tolerance) {
    const bool changed = tolerance != KeyTolerance;
    KeyTolerance = tolerance;
    if (!IsVideo && changed && !FileName.empty() && !talo::FindExistingFile(FileName).empty())
        LoadPicture(FileName);
}

void TTaloExchangeTexture::SetKeyColor(uint32_t color) {
    KeyColor = color;
}
