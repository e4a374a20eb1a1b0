/*
 * Implements the glyph renderer that subtitles and karaoke text share, along with loading a
 * style's fill picture and an adapter that measures and draws code page 936 glyphs through the
 * platform text layer. The constructor fixes the atlas sides, creates the texture, and sizes the
 * surface to match. SetFont and TakeStyle then set the face, edge widths and colours that
 * RenderGlyph uses. RenderGlyph needs the atlas locked through a TTaloAtlasLock: it inks one
 * character in red on a black cell of the surface, converts that cell into the atlas, and rebuilds
 * the glyph's texture window and quads. Render draws whatever vertices the caller has put in
 * Vertices, using the camera, material, light and states set up here.
 */
#include "TaloAnimateTextBase.h"

#include "Paths.h"
#include "TaloAnimateText.h"
#include "TaloPublic.h"
#include "TextCodec.h"
#include "ZonGraphic.h"
#include "kvD3D.h"
#include "kvD3DX.h"
#include "kvDx8.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <utility>

namespace TaloAnimate {

// ---- TTaloTextFrontBmp ----

void TTaloTextFrontBmp::Clear() {
    // LoadFromFile stores the name even when loading fails, so the next Clear still resets the
    // sizes.
    if (FileName.empty()) return;
    Picture.Release();
    Width = Height = 0;
    FileName.clear();
}

bool TTaloTextFrontBmp::LoadFromFile(const std::string& fileName) {
    Clear();
    // The name is kept before the checks, so a failed load still records which file was asked for.
    FileName = fileName;
    // An empty or missing file returns false with the picture released and both sizes 0, as Clear
    // left them.
    if (fileName.empty() || talo::FindExistingFile(fileName).empty()) return false;
    talo::TBitmap picture;
    ZonGraphic::TPictureSize size;
    if (!ZonGraphic::LoadPictureFile(picture, fileName, size) || picture.Empty()) return false;
    Picture = std::move(picture);
    Width = Picture.Width();
    Height = Picture.Height();
    return true;
}

// ---- Glyph records ----

void BuildGlyphQuads(TTaloTextData& glyph, int textureWidth, int textureHeight) {
    // A side below 1 counts as 1, so the divisions below never divide by zero.
    const float tw = float(std::max(textureWidth, 1)), th = float(std::max(textureHeight, 1));
    // The window starts one texel inside the cell's left and top. For a cell at X 64, width 32, in
    // a 256 atlas: left 65/256 ≈ 0.254, right 96/256 = 0.375.
    glyph.TexLeft = float(glyph.CellX + 1) / tw;
    glyph.TexRight = float(glyph.CellX + glyph.CellWidth) / tw;
    // V counts from the bottom. For a cell at Y 0, height 32, atlas 256: bottom 1 − 32/256 =
    // 0.875, top 1 − 1/256 ≈ 0.996.
    glyph.TexBottom = 1 - float(glyph.CellY + glyph.CellHeight) / th;
    glyph.TexTop = 1 - float(glyph.CellY + 1) / th;
    // The quads are in cell pixels and centred on the origin; placing and scaling them happens
    // later, per frame.
    const float w = float(glyph.CellWidth) / 2, h = float(glyph.CellHeight) / 2;
    // Each vertex holds position, then normal (0, 0, −1) towards the viewer, then texture u and v.
    const TTaloTexVertex leftBottom{-w, -h, 0, 0, 0, -1, glyph.TexLeft, glyph.TexBottom};
    const TTaloTexVertex leftTop{-w, h, 0, 0, 0, -1, glyph.TexLeft, glyph.TexTop};
    const TTaloTexVertex rightTop{w, h, 0, 0, 0, -1, glyph.TexRight, glyph.TexTop};
    const TTaloTexVertex rightBottom{w, -h, 0, 0, 0, -1, glyph.TexRight, glyph.TexBottom};
    auto back = [](TTaloTexVertex vertex) {
        vertex.nz = 1;
        return vertex;
    };
    // The first six vertices are the two front triangles. The last six repeat them with the
    // opposite winding and normal +z, so under counter-clockwise culling they show only from
    // behind.
    glyph.Quads = {leftBottom,    leftTop,           rightTop,          leftBottom,
                   rightTop,      rightBottom,       back(rightBottom), back(rightTop),
                   back(leftTop), back(rightBottom), back(leftTop),     back(leftBottom)};
}

// ---- The text layer's face ----

namespace {

class TTextLayerFont : public ITaloGlyphFont {
public:
    explicit TTextLayerFont(const ZonFiles::TFontRecord& record) : font_(SpecOf(record)) {}

    talo::TTextExtent Extent(std::string_view gbk) const override { return font_.ExtentGbk(gbk); }
    void Draw(talo::TBitmap& surface, int x, int y, std::string_view gbk, uint32_t color,
              const QRect& clip) const override {
        // Bytes are turned into UTF-8 for the platform font. Mono quality keeps the red ink free
        // of antialiased shades, and the clip keeps ink inside the cell.
        font_.Draw(surface, x, y, QString::fromStdString(talo::GbkToUtf8(gbk)), color,
                   talo::TTextQuality::Mono, &clip);
    }

private:
    // The face takes its size in points and the four style flags; the record's colour is not used
    // here, since ink is always InkColor.
    static talo::TFontSpec SpecOf(const ZonFiles::TFontRecord& record) {
        talo::TFontSpec spec =
            talo::TFontSpec::FromPoints(QString::fromStdString(record.Name), record.Size);
        spec.Bold = record.Bold;
        spec.Italic = record.Italic;
        spec.Underline = record.Underline;
        spec.StrikeOut = record.StrikeOut;
        return spec;
    }
    talo::TTextFont font_;
};

} // namespace

std::unique_ptr<ITaloGlyphFont> MakeTextLayerFont(const ZonFiles::TFontRecord& font) {
    return std::make_unique<TTextLayerFont>(font);
}

// Examples: wanted 256 gives 256; wanted 300 with settings 512 gives 512; wanted 300 with settings
// 0 gives bit_ceil(300) = 512; wanted 0 with settings 0 clamps to 2; wanted 100000 clamps to
// 65536.
int AtlasSide(int wanted, int settings) {
    auto valid = [](int side) {
        return side >= 2 && side <= 65536 && std::has_single_bit(unsigned(side));
    };
    if (valid(wanted)) return wanted;
    if (valid(settings)) return settings;
    return int(std::bit_ceil(unsigned(std::clamp(wanted, 2, 65536))));
}

// ---- TTaloAtlasLock ----

TTaloAtlasLock::TTaloAtlasLock(const LPDIRECT3DTEXTURE8& texture) : texture_(texture) {
    D3DLOCKED_RECT locked;
    // On a null texture or a failed lock, the held pointer is dropped so the destructor does not
    // unlock, and Texels keeps null Bits, so Locked() is false.
    if (!texture_ || FAILED(texture_->LockRect(0, &locked, nullptr, 0))) {
        texture_.reset();
        return;
    }
    Texels = {static_cast<uint8_t*>(locked.pBits), locked.Pitch, int(texture_->Width()),
              int(texture_->Height())};
}

TTaloAtlasLock::~TTaloAtlasLock() {
    if (texture_) texture_->UnlockRect(0);
}

// ---- TTaloTextBaseTexture ----

TTaloTextBaseTexture::TTaloTextBaseTexture(TkvDx8* dx8, int width, int height) : Dx8(dx8) {
    // The sides are chosen before the texture exists; a created texture may report other sides,
    // which then replace these.
    TextureWidth = AtlasSide(width, TaloPublic::TextureWidth);
    TextureHeight = AtlasSide(height, TaloPublic::TextureHeight);
    D3DXMatrixIdentity(&World);
    Material.Diffuse = Material.Ambient = {1, 1, 1, 1};
    Material.Specular = {1.8f, 1.8f, 1.8f, 1};
    Material.Emissive = {1 / 1.5f, 1 / 1.5f, 1 / 1.5f, 1 / 1.5f};
    Material.Power = 100;
    Light.Type = D3DLIGHT_DIRECTIONAL;
    Light.Diffuse = Light.Specular = {1, 1, 1, 1};
    Light.Ambient = {0, 0, 0, 0};
    Light.Direction = {0.4f, -0.5f, 0.7f};
    Light.Range = 1000;

    // Ready becomes true only when a device exists and the managed A8R8G8B8 texture was created.
    if (dx8 && dx8->Device &&
        SUCCEEDED(D3DXCreateTexture(dx8->Device.get(), UINT(TextureWidth), UINT(TextureHeight), 0,
                                    0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &Texture)) &&
        Texture) {
        // The device may hold smaller textures than asked for; the surface follows the atlas.
        TextureWidth = int(Texture->Width());
        TextureHeight = int(Texture->Height());
        Ready = true;
    }
    // The surface is sized even without a device, so MeasureGlyph, RenderGlyph's checks and
    // CopyToCanvas still have a bitmap.
    Surface.SetSize(TextureWidth, TextureHeight);
}

TTaloTextBaseTexture::~TTaloTextBaseTexture() = default;

void TTaloTextBaseTexture::SetFont(const ZonFiles::TFontRecord& font) {
    // Without a FontMaker, the face is removed: MeasureGlyph then gives 0 × 0 and RenderGlyph
    // draws no ink.
    Font = FontMaker ? FontMaker(font) : nullptr;
}

void TTaloTextBaseTexture::TakeStyle(const TTaloTextType& style) {
    EdgeTop = style.EdgeTop;
    EdgeBottom = style.EdgeBottom;
    EdgeLeft = style.EdgeLeft;
    EdgeRight = style.EdgeRight;
    FillMode = style.FontType;
    // Outline and background share one colour, and BackgroundAlpha 0 makes the background fully
    // transparent. A style without a font takes colour 0 as its font colour.
    Outline = Background = BgrOf(style.EdgeColor);
    First = BgrOf(style.Font ? style.Font->Color : 0);
    Second = BgrOf(style.FrontColor2);
    BackgroundAlpha = 0;
}

talo::TTextExtent TTaloTextBaseTexture::MeasureGlyph(std::string_view gbk) const {
    return Font ? Font->Extent(gbk) : talo::TTextExtent{};
}

bool TTaloTextBaseTexture::RenderGlyph(int index, int x, int y, const TTaloTexels& locked) {
    if (!locked.Bits || index < 0 || index >= int(Glyphs.size()) || x < 0 || y < 0) return false;
    TTaloTextData& glyph = Glyphs[size_t(index)];
    const int width = glyph.CellWidth, height = glyph.CellHeight;
    // The whole cell must lie inside the texture and the surface: the passes walk all of it.
    if (width <= 0 || height <= 0 || x + width > TextureWidth || y + height > TextureHeight ||
        x + width > Surface.Width() || y + height > Surface.Height())
        return false;

    // The cell is blacked out first so the conversion sees only this character's red ink. The
    // painter is closed by the braces before the font draws on the same bitmap.
    const QRect cell(x, y, width, height);
    {
        talo::TBitmapPainter painter(Surface);
        painter->fillRect(cell, Qt::black);
    }
    // The ink is offset by the left and top edge widths, leaving room inside the cell for the
    // outline.
    if (Font) Font->Draw(Surface, x + EdgeLeft, y + EdgeTop, glyph.GlyphChars, InkColor, cell);

    TTaloGlyphStyle style;
    style.EdgeTop = EdgeTop;
    style.EdgeBottom = EdgeBottom;
    style.EdgeLeft = EdgeLeft;
    style.EdgeRight = EdgeRight;
    style.FillMode = FillMode;
    style.Outline = Outline;
    style.First = First;
    style.Second = Second;
    // FillPicture may point at another renderer's picture instead of this one's FrontBmp.
    style.FillPicture = FillPicture ? &FillPicture->Picture : nullptr;
    // If the conversion fails, the glyph record keeps its old cell and quads.
    if (!ConvertGlyphCell(Surface, x, y, width, height, style, locked)) return false;

    // The glyph becomes the owner of its own cell with one user, is marked drawn and shown, and
    // gets quads for the new position.
    glyph.CellOwner = index;
    glyph.CellUsers = 1;
    glyph.CellX = x;
    glyph.CellY = y;
    glyph.Drawn = 1;
    glyph.Hidden = 0;
    BuildGlyphQuads(glyph, TextureWidth, TextureHeight);
    return true;
}

bool TTaloTextBaseTexture::SetCamera(IDirect3DDevice8& device) const {
    // The text keeps the reference frame's aspect whatever the frame size.
    return kvD3D::SetFrontCamera(device, -0.001f, 1.2222222f, 5, 220);
}

bool TTaloTextBaseTexture::SetRenderStates(IDirect3DDevice8& device) const {
    // Alpha test with reference 1 discards fully transparent texels; blending uses source alpha.
    static const std::pair<D3DRENDERSTATETYPE, DWORD> renderStates[] = {
        {D3DRS_LIGHTING, 1},
        {D3DRS_AMBIENT, 0x00202020},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_SPECULARENABLE, 1},
        {D3DRS_ALPHATESTENABLE, 1},
        {D3DRS_ALPHAREF, 1},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
        {D3DRS_ALPHABLENDENABLE, 1},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_ZWRITEENABLE, 1},
    };
    // Colour comes from the texture alone; alpha is texture alpha times the diffuse alpha.
    static const std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> stageStates[] = {
        {D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {D3DTSS_ALPHAOP, D3DTOP_MODULATE},   {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
        {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},   {D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
        {D3DTSS_MINFILTER, D3DTEXF_LINEAR},
    };
    // Each call is made before `&& ok` is tested, so every state is set even after an earlier
    // failure.
    bool ok = SUCCEEDED(device.SetVertexShader(kvFVF_PosNormalTex));
    for (const auto& [state, value] : renderStates)
        ok = SUCCEEDED(device.SetRenderState(state, value)) && ok;
    for (const auto& [state, value] : stageStates)
        ok = SUCCEEDED(device.SetTextureStageState(0, state, value)) && ok;
    return ok;
}

bool TTaloTextBaseTexture::Render() {
    if (!Dx8 || !Dx8->Device || !Texture) return false;
    // No vertices counts as success. One or two vertices, or a count larger than the vector,
    // returns false without drawing.
    if (VertexCount < 3 || VertexCount > int(Vertices.size())) return VertexCount == 0;
    IDirect3DDevice8& device = *Dx8->Device;
    bool ok = SetCamera(device);
    ok = SUCCEEDED(device.SetMaterial(&Material)) && ok;
    ok = SUCCEEDED(device.SetLight(0, &Light)) && ok;
    ok = SUCCEEDED(device.LightEnable(0, 1)) && ok;
    ok = SetRenderStates(device) && ok;
    ok = SUCCEEDED(device.SetTransform(D3DTS_WORLD, &World)) && ok;
    ok = SUCCEEDED(device.SetTexture(0, Texture)) && ok;
    // Nothing is drawn if any setup step failed.
    if (!ok) return false;
    // Every three vertices make one triangle: two glyphs with front faces only give 12 vertices,
    // so 4 triangles.
    return SUCCEEDED(device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(VertexCount / 3),
                                            Vertices.data(), sizeof(TTaloTexVertex)));
}

void TTaloTextBaseTexture::CopyToCanvas(QPainter& canvas, int x, int y) const {
    // The surface is converted to an image again on every call.
    canvas.drawImage(x, y, Surface.ToImage());
}

} // namespace TaloAnimate
