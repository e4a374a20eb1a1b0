// TTaloExchangeTexture: a picture or video file as an A8R8G8B8 texture with power-of-two sides,
// which the transitions, the back face, the subtitle effects and the flying picture draw with.
// The picture sits in the lower left of the texture, bottom row first (texture row 0 is the
// picture's bottom row), described by the texture window uMin..uMax, vMin..vMax. A colour key
// with a tolerance turns one colour transparent with a soft edge.
#pragma once

#include "Bitmap.h"
#include "TaloVideoSource.h"
#include "kvD3D8.h"

#include <cstdint>
#include <memory>
#include <string>

class TkvDx8;

// Sizes of a picture loaded into a texture: the texture's power-of-two sides and the part of
// it the picture is stretched into.
struct TTextureLayout {
    int TextureWidth = 0, TextureHeight = 0;
    int BitmapWidth = 0, BitmapHeight = 0;
    bool operator==(const TTextureLayout&) const = default;
};

// The layout of a picture of the given size for frames of frameWidth × frameHeight: the texture
// covers the picture clipped to the frame; a picture larger than the texture is fitted into
// the frame keeping its shape; the width is lowered to a multiple of 4.
TTextureLayout PictureTextureLayout(int pictureWidth, int pictureHeight, int frameWidth,
                                    int frameHeight);

// The alpha of a texel under the colour key (0x00BBGGRR): the given alpha beyond the
// tolerance, fading to 0 at the key colour itself.
uint8_t KeyedAlpha(uint8_t blue, uint8_t green, uint8_t red, uint32_t keyColor, int tolerance,
                   uint8_t alpha);

class TTaloExchangeTexture {
public:
    // An empty or missing file leaves the texture empty.
    TTaloExchangeTexture(TkvDx8* dx8, const std::string& fileName);
    ~TTaloExchangeTexture();
    TTaloExchangeTexture(const TTaloExchangeTexture&) = delete;
    TTaloExchangeTexture& operator=(const TTaloExchangeTexture&) = delete;

    // A missing file changes nothing; a video goes to LoadVideo, anything else to LoadPicture.
    void LoadFromFile(const std::string& fileName);
    void LoadPicture(const std::string& fileName);
    void LoadVideo(const std::string& fileName);
    // Both sides rounded up to powers of two; a new texture only when they change.
    void SetTextureSize(int width, int height);
    // The work bitmap the picture is stretched into; false when unchanged or not created.
    bool SetBitmapSize(int width, int height);
    void FreeBitmap();
    // Copies a block of packed 24-bit rows of the bitmap size into level 0 and sets the window.
    // The picture's edge texels are repeated into the padding next to them, so filtering at the
    // picture's edges does not blend in the empty part of the texture.
    void CopyToTexture(const uint8_t* pixels, bool setAlpha, uint8_t alpha);
    // Releases the texture and the video reader and zeroes the sizes and the window.
    void Clear();
    // Adopts a texture made elsewhere; `top` counts from the texture's last row.
    void SetTexture(const LPDIRECT3DTEXTURE8& texture, int textureWidth, int textureHeight,
                    int left, int top, int width, int height);

    void PlayVideo(uint32_t startTime);
    void StopVideo();
    // Called once a frame while playing: copies the frame of `time` when it differs from the
    // last one copied and asks for the next.
    void UpdateVideo(uint32_t time);
    bool SeekVideo(uint32_t time);
    void GetVideoFrame(talo::TBitmap* bitmap);

    // A changed tolerance reloads a picture at once; the key colour takes effect at the next
    // load or copy.
    void SetKeyTolerance(int16_t tolerance);
    void SetKeyColor(uint32_t color);

    TkvDx8* Dx8; // not owned
    std::string FileName;
    bool IsVideo = false;
    int16_t KeyTolerance = 0;
    uint32_t KeyColor = 0; // 0x00BBGGRR
    // The picture's window samples opaque texels only (its edges repeated into the padding):
    // it was last filled here with alpha 255 and no colour key. An adopted texture is not
    // known to be.
    bool Opaque = false;
    int TextureWidth = 0, TextureHeight = 0;
    int PictureWidth = 0, PictureHeight = 0;
    int BitmapWidth = 0, BitmapHeight = 0;
    LPDIRECT3DTEXTURE8 Texture;
    float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    talo::TBitmap Bitmap; // the work bitmap
    std::unique_ptr<TTaloVideoSource> Recorder;
    uint32_t VideoLength = 0;
    uint32_t LastTime = 0, StartTime = 0;
    bool Playing = false;

private:
    // Repeats the edge texels of the locked level's width × height picture into the padding.
    void RepeatEdgesIntoPadding(uint8_t* bits, size_t pitch, int width, int height) const;
};
