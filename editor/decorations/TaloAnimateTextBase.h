// The glyph renderer that subtitles and karaoke text share: a 24-bit drawing surface on which
// each character is drawn in red on black, an A8R8G8B8 atlas texture of the same size into
// which each cell is converted with its fill and outline glow, one glyph record per character
// with its cell, texture window and quads, and the camera, material, light and states that
// draw the quads. Also the fill picture of a style (TTaloTextFrontBmp).
#pragma once

#include "Bitmap.h"
#include "TaloAnimate.h"
#include "TaloAnimateGlyph.h"
#include "TextLayer.h"
#include "ZonFiles.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPainter;
class TkvDx8;

namespace TaloAnimate {

class TTaloTextType;

// The fill picture of a style (fill mode 2), 24 bits, bottom row first.
class TTaloTextFrontBmp {
public:
    // Clear, keep the name, load the picture; true when a picture of some size is held.
    bool LoadFromFile(const std::string& fileName);
    // Forgets the picture and the name; nothing when no name is held.
    void Clear();

    talo::TBitmap Picture;
    int Width = 0, Height = 0;
    std::string FileName;
};

// One character: its bytes (code page 936), its atlas cell and the quads that show it.
struct TTaloTextData {
    std::string GlyphChars; // one or two bytes; empty for CR and LF
    int32_t GlyphIndex = 0;
    uint16_t GlyphCode = 0;       // first byte + second byte × 256; 10 and 13 for LF and CR
    int32_t CellOwner = -1;       // the glyph whose cell this character shows; -1 none
    int32_t CellUsers = 0;        // for an owner: characters drawing from its cell
    int32_t CellX = 0, CellY = 0; // top left in the surface, rows counted from the top
    int32_t CellWidth = 0, CellHeight = 0;
    std::array<int32_t, 4> GlyphEdges{}; // left, right, top, bottom when measured
    uint8_t Drawn = 0;
    uint8_t Hidden = 0; // outside the frame
    float TexLeft = 0, TexRight = 0, TexBottom = 0, TexTop = 0;
    // Six front vertices (normal towards the viewer) and six back ones, centred on the cell.
    std::array<TTaloTexVertex, 12> Quads{};
};

// The texture window and the quads of a glyph from its cell in an atlas of the given size.
void BuildGlyphQuads(TTaloTextData& glyph, int textureWidth, int textureHeight);

// The face glyphs are measured and drawn with. Text is code page 936 bytes of one glyph.
class ITaloGlyphFont {
public:
    virtual ~ITaloGlyphFont() = default;
    // Advance width and cell height (ascent + descent).
    virtual talo::TTextExtent Extent(std::string_view gbk) const = 0;
    // Draws the glyph in `color` (0x00BBGGRR), without antialiasing, with its cell's top left
    // at (x, y); nothing lands outside `clip`.
    virtual void Draw(talo::TBitmap& surface, int x, int y, std::string_view gbk, uint32_t color,
                      const QRect& clip) const = 0;
};
using TTaloGlyphFontMaker =
    std::function<std::unique_ptr<ITaloGlyphFont>(const ZonFiles::TFontRecord&)>;
// The face of a stored font through the platform text layer (size in points).
std::unique_ptr<ITaloGlyphFont> MakeTextLayerFont(const ZonFiles::TFontRecord& font);

// A side as the atlas takes it: `wanted` when it is a power of two from 2 to 65536, else the
// settings' texture side `settings` (or, before the settings are derived, the next power of two).
int AtlasSide(int wanted, int settings);

// The atlas's level 0, locked for as long as the object lives.
class TTaloAtlasLock {
public:
    explicit TTaloAtlasLock(const LPDIRECT3DTEXTURE8& texture);
    ~TTaloAtlasLock();
    TTaloAtlasLock(const TTaloAtlasLock&) = delete;
    TTaloAtlasLock& operator=(const TTaloAtlasLock&) = delete;
    bool Locked() const { return Texels.Bits != nullptr; }
    TTaloTexels Texels;

private:
    LPDIRECT3DTEXTURE8 texture_;
};

class TTaloTextBaseTexture {
public:
    // Pure red: the colour characters are drawn in on the surface.
    static constexpr uint32_t InkColor = 0x0000FF;

    // A side that is not a power of two from 2 to 65536 takes the settings' texture size. The
    // surface is made in any case; with a device also the atlas, and then the material and
    // light, and the renderer is ready.
    TTaloTextBaseTexture(TkvDx8* dx8, int width, int height);
    virtual ~TTaloTextBaseTexture();
    TTaloTextBaseTexture(const TTaloTextBaseTexture&) = delete;
    TTaloTextBaseTexture& operator=(const TTaloTextBaseTexture&) = delete;

    // The face that measures and draws from now on.
    void SetFont(const ZonFiles::TFontRecord& font);
    // Edge widths, fill mode and the colours of a style: outline, font colour, second colour;
    // the background is the outline colour with alpha 0.
    void TakeStyle(const TTaloTextType& style);
    // Extent of a glyph's bytes in the current face (0 × 0 without one).
    talo::TTextExtent MeasureGlyph(std::string_view gbk) const;

    // Draws glyph `index` into its cell at (x, y) of the surface and converts the cell into
    // the locked atlas; the glyph then owns that cell. False when the cell does not fit inside
    // the texture (nothing is written then) or nothing is locked.
    bool RenderGlyph(int index, int x, int y, const TTaloTexels& locked);
    // Camera, material, light, states, world matrix and atlas; then the vertices as a
    // triangle list. False when a step fails.
    bool Render();
    // The whole surface onto a canvas at (x, y).
    void CopyToCanvas(QPainter& canvas, int x, int y) const;

    bool Ready = false;
    int TextureWidth = 0, TextureHeight = 0;
    talo::TBitmap Surface;                            // rows bottom-up, as the atlas's rows
    TTaloTextFrontBmp FrontBmp;                       // the style's fill picture, owned
    const TTaloTextFrontBmp* FillPicture = &FrontBmp; // the one fill mode 2 draws with
    int16_t EdgeTop = 0, EdgeBottom = 0, EdgeLeft = 0, EdgeRight = 0;
    int16_t FillMode = 0;
    TTaloBgr Black, Outline, First, Second, Background;
    uint8_t BackgroundAlpha = 0;
    TkvDx8* Dx8 = nullptr; // not owned
    LPDIRECT3DTEXTURE8 Texture;
    std::vector<TTaloTextData> Glyphs;
    std::vector<TTaloTexVertex> Vertices;
    int GlyphCapacity = 0, VertexCount = 0;
    D3DMATRIX World;
    D3DMATERIAL8 Material;
    D3DLIGHT8 Light;
    // Makes the face from a stored font; tests put a face of fixed metrics here.
    TTaloGlyphFontMaker FontMaker = MakeTextLayerFont;
    std::unique_ptr<ITaloGlyphFont> Font;

protected:
    bool SetCamera(IDirect3DDevice8& device) const;
    bool SetRenderStates(IDirect3DDevice8& device) const;
};

} // namespace TaloAnimate
