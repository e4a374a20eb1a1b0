// The backend-independent half of the device: textures and surfaces in memory, the state
// machine with Direct3D 8's defaults, and the checks every call makes before a backend sees it.
#include "kvD3D8.h"

#include <QImage>
#include <algorithm>
#include <cstring>

// Returns the byte size of one vertex for each of the four accepted formats, built from 4-byte
// floats and colours. For example, 24 is a 12-byte position plus a 12-byte normal, and 32 adds an
// 8-byte texture coordinate. Any other format gives 0, which SetVertexShader and DrawPrimitiveUP
// treat as a rejection.
UINT kvVertexSize(DWORD fvf) {
    switch (fvf) {
    case kvFVF_PosNormal:
        return 24;
    case kvFVF_PosNormalTex:
        return 32;
    case kvFVF_PosNormalDiffuseTex:
        return 36;
    case kvFVF_PosNormalDiffuseTex2:
        return 44;
    default:
        return 0;
    }
}

// ---- IDirect3DTexture8 ----

IDirect3DTexture8::IDirect3DTexture8(UINT width, UINT height, UINT levels, D3DFORMAT format,
                                     D3DPOOL pool)
    : width_(width), height_(height), levels_(levels), format_(format), pool_(pool),
      bits_(size_t(width) * height * 4, 0) {}

// Each level halves both sides, clamped to at least 1. For example, 256 × 64 at level 7 is 256>>7
// = 2 wide and 64>>7 = 0, clamped to 1, high.
HRESULT IDirect3DTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const {
    if (!desc || level >= levels_) return D3DERR_INVALIDCALL;
    desc->Format = format_;
    desc->Pool = pool_;
    desc->Width = std::max<UINT>(1, width_ >> level);
    desc->Height = std::max<UINT>(1, height_ >> level);
    return D3D_OK;
}

// Only level 0 is ever filled or sampled (no mipmap filter is used), so only it can be locked.
HRESULT IDirect3DTexture8::LockRect(UINT level, D3DLOCKED_RECT* locked, const void* rect,
                                    DWORD flags) {
    // Only the whole of level 0 can be locked, so `rect` must be null. A second lock before
    // UnlockRect is refused. The pitch is 4 bytes per pixel across the full width.
    if (!locked || level != 0 || rect || locked_) return D3DERR_INVALIDCALL;
    locked->pBits = bits_.data();
    locked->Pitch = int(width_ * 4);
    locked_ = true;
    return D3D_OK;
}

HRESULT IDirect3DTexture8::UnlockRect(UINT level) {
    if (level != 0 || !locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    // Raising `revision_` on every unlock lets anything that remembers the last revision it saw
    // tell that the pixels may have been rewritten.
    ++revision_;
    return D3D_OK;
}

// ---- IDirect3DSurface8 ----

namespace {

// Both accepted formats use 4 bytes per pixel, matching the storage the surface allocates.
bool IsSurfaceFormat(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

// A rectangle with its right and bottom edges exclusive, inside a `width` × `height` surface.
bool Inside(const RECT& r, UINT width, UINT height) {
    // Empty or inverted rectangles fail. Because `left >= 0` and `left < right`, `right` is
    // positive before its cast to UINT. For example, {0, 0, 10, 10} is inside a 10 × 10 surface,
    // while {0, 0, 11, 10} is not.
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           UINT(r.right) <= width && UINT(r.bottom) <= height;
}

} // namespace

// Allocates 4 bytes per pixel, zeroed, for every format, since IsSurfaceFormat admits only 32-bit
// formats.
IDirect3DSurface8::IDirect3DSurface8(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                     DWORD usage, bool lockable)
    : lockable_(lockable), bits_(size_t(width) * height * 4, 0) {
    desc_.Format = format;
    desc_.Usage = usage;
    desc_.Pool = pool;
    desc_.Width = width;
    desc_.Height = height;
}

// The frame surface holds no pixels of its own. Its `frame_` flag makes LockRect refuse it and
// makes CopyRect route copies through the backend's read and write.
std::shared_ptr<IDirect3DSurface8> IDirect3DSurface8::Frame(UINT width, UINT height) {
    std::shared_ptr<IDirect3DSurface8> frame(new IDirect3DSurface8());
    frame->desc_.Format = D3DFMT_X8R8G8B8;
    frame->desc_.Usage = D3DUSAGE_RENDERTARGET;
    frame->desc_.Pool = D3DPOOL_DEFAULT;
    frame->desc_.Width = width;
    frame->desc_.Height = height;
    frame->frame_ = true;
    return frame;
}

HRESULT IDirect3DSurface8::GetDesc(D3DSURFACE_DESC* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
}

// The rectangle defaults to the whole surface. `pBits` points at the rectangle's first pixel,
// Row(top) plus left × 4 bytes, and the pitch is still the whole row's, so the caller steps full
// rows.
HRESULT IDirect3DSurface8::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked || frame_ || !lockable_ || locked_) return D3DERR_INVALIDCALL;
    const RECT whole{0, 0, LONG(Width()), LONG(Height())};
    const RECT& r = rect ? *rect : whole;
    if (!Inside(r, Width(), Height())) return D3DERR_INVALIDCALL;
    locked->pBits = Row(UINT(r.top)) + size_t(r.left) * 4;
    locked->Pitch = int(Pitch());
    locked_ = true;
    return D3D_OK;
}

// Unlocking does not raise any revision.
HRESULT IDirect3DSurface8::UnlockRect() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    return D3D_OK;
}

// ---- IDirect3DDevice8 ----

namespace {

D3DMATRIX Identity() {
    D3DMATRIX m;
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1;
    return m;
}

// `v & (v - 1)` clears the lowest set bit, so it is 0 only for a single bit: 64 & 63 = 0, but 96 &
// 95 = 64. Zero is excluded explicitly.
bool IsPowerOfTwo(UINT v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// The values of a state that the backends draw as Direct3D 8 does: every value from `Low` to
// `High`. A state may have several rows; a state without a row is not drawn at all.
struct TkvStateRule {
    // `Low` and `High` are both inclusive bounds on the value.
    DWORD State, Low, High;
};
// As `High`, this lets every DWORD pass, which is how boolean and colour states accept any value.
constexpr DWORD kAnyValue = 0xFFFFFFFF;

// Ranges rely on each enumeration's numeric order. For example, the ZFUNC row admits every
// comparison from NEVER to ALWAYS. States missing here, such as fog, are refused by
// SetRenderState.
constexpr TkvStateRule kRenderStateRules[] = {
    {D3DRS_ZENABLE, D3DZB_FALSE, D3DZB_TRUE},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, 0, kAnyValue},
    {D3DRS_ALPHATESTENABLE, 0, kAnyValue},
    {D3DRS_SRCBLEND, D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR},
    {D3DRS_CULLMODE, D3DCULL_NONE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_NEVER, D3DCMP_ALWAYS},
    {D3DRS_ALPHAREF, 0, 0xFF},
    {D3DRS_ALPHAFUNC, D3DCMP_NEVER, D3DCMP_ALWAYS},
    {D3DRS_ALPHABLENDENABLE, 0, kAnyValue},
    {D3DRS_SPECULARENABLE, 0, kAnyValue},
    {D3DRS_LIGHTING, 0, kAnyValue},
    {D3DRS_AMBIENT, 0, kAnyValue},
    {D3DRS_COLORVERTEX, 0, kAnyValue},
    {D3DRS_LOCALVIEWER, 0, kAnyValue},
    {D3DRS_NORMALIZENORMALS, 0, kAnyValue},
    // No format carries a specular colour, so COLOR2 falls back to the material, as it does
    // in Direct3D for a vertex without that colour.
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL, D3DMCS_COLOR2},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL, D3DMCS_COLOR2},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL, D3DMCS_COLOR2},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL, D3DMCS_COLOR2},
};

// What the stages compute: select, modulate, add, subtract and lerp of the diffuse and specular
// colours, the previous result, the stage's texture and the temporary register, an argument
// alone or with its alpha replicated; the result goes to CURRENT or TEMP.
constexpr TkvStateRule kStageStateRules[] = {
    {D3DTSS_COLOROP, D3DTOP_DISABLE, D3DTOP_MODULATE},
    {D3DTSS_COLOROP, D3DTOP_ADD, D3DTOP_ADD},
    {D3DTSS_COLOROP, D3DTOP_SUBTRACT, D3DTOP_SUBTRACT},
    {D3DTSS_COLOROP, D3DTOP_LERP, D3DTOP_LERP},
    {D3DTSS_ALPHAOP, D3DTOP_DISABLE, D3DTOP_MODULATE},
    {D3DTSS_ALPHAOP, D3DTOP_ADD, D3DTOP_ADD},
    {D3DTSS_ALPHAOP, D3DTOP_SUBTRACT, D3DTOP_SUBTRACT},
    {D3DTSS_ALPHAOP, D3DTOP_LERP, D3DTOP_LERP},
    {D3DTSS_RESULTARG, D3DTA_CURRENT, D3DTA_CURRENT},
    {D3DTSS_RESULTARG, D3DTA_TEMP, D3DTA_TEMP},
    {D3DTSS_TEXCOORDINDEX, 0, kvStageCount - 1}, // a set the format lacks reads (0, 0)
    {D3DTSS_ADDRESSU, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
    {D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP},
    {D3DTSS_ADDRESSV, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
    {D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP},
    {D3DTSS_MAGFILTER, D3DTEXF_POINT, D3DTEXF_LINEAR},
    {D3DTSS_MINFILTER, D3DTEXF_POINT, D3DTEXF_LINEAR},
    // Only level 0 of a texture holds pixels.
    {D3DTSS_MIPFILTER, D3DTEXF_NONE, D3DTEXF_NONE},
};

// Argument states take register selectors rather than ranges, so they are checked by
// ArgumentDrawable instead of the table.
bool IsArgumentState(D3DTEXTURESTAGESTATETYPE type) {
    switch (type) {
    case D3DTSS_COLORARG0:
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG0:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
        return true;
    default:
        return false;
    }
}

// The ALPHAREPLICATE flag is stripped first, so TEXTURE | ALPHAREPLICATE passes. The accepted
// selectors are DIFFUSE, CURRENT, TEXTURE, SPECULAR and TEMP. TFACTOR fails, and so does any value
// with COMPLEMENT set, since the flag is not stripped and the value then exceeds TEXTURE.
bool ArgumentDrawable(DWORD value) {
    const DWORD argument = value & ~D3DTA_ALPHAREPLICATE;
    return argument <= D3DTA_TEXTURE || argument == D3DTA_SPECULAR || argument == D3DTA_TEMP;
}

// A value is drawable when any row for the state holds it. For example, COLOROP ADD fails the
// first row but matches the second, and DISABLE through MODULATE covers SELECTARG1 and SELECTARG2.
template <size_t N> bool Drawable(const TkvStateRule (&rules)[N], DWORD state, DWORD value) {
    return std::any_of(std::begin(rules), std::end(rules), [&](const TkvStateRule& rule) {
        return rule.State == state && value >= rule.Low && value <= rule.High;
    });
}

bool StageStateDrawable(D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (IsArgumentState(type)) return ArgumentDrawable(value);
    return Drawable(kStageStateRules, type, value);
}

// Sets `target` to `value` and raises `revision` when that changes it.
template <typename T> void Change(T& target, const T& value, uint64_t& revision) {
    // Writing the same value again leaves the revision alone, so backends can skip re-uploading
    // unchanged state. `T` needs `operator==`.
    if (target == value) return;
    target = value;
    ++revision;
}

} // namespace

IDirect3DDevice8::IDirect3DDevice8(const D3DPRESENT_PARAMETERS& params, D3DDEVTYPE type)
    : params_(params), type_(type) {
    auto& rs = state_.RenderStates;
    // Depth testing starts on only when the device was created with an automatic depth buffer.
    rs[D3DRS_ZENABLE] = params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_ALPHATESTENABLE] = 0;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAREF] = 0;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_ALPHABLENDENABLE] = 0;
    rs[D3DRS_SPECULARENABLE] = 0;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_AMBIENT] = 0;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_LOCALVIEWER] = 1;
    rs[D3DRS_NORMALIZENORMALS] = 0;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;

    // Stage 0 modulates the texture with the current colour and takes its alpha from the texture.
    // Every later stage starts disabled and reads texture coordinate set `stage`. Each default
    // lies inside the rules above, so the starting state is drawable.
    for (DWORD stage = 0; stage < kvStageCount; ++stage) {
        auto& ts = state_.StageStates[stage];
        ts[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        ts[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        ts[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        ts[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        ts[D3DTSS_COLORARG0] = ts[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
        ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        ts[D3DTSS_TEXCOORDINDEX] = stage;
    }
    state_.World = state_.View = state_.Projection = Identity();
    // Direct3D's default light: a white directional light shining along +z.
    state_.Light.Diffuse = {1, 1, 1, 0};
}

HRESULT IDirect3DDevice8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The value is checked before anything is stored, so the state never holds a value the
    // backends cannot draw, and a refused call leaves the revision unchanged.
    if (!Drawable(kRenderStateRules, state, value)) return D3DERR_INVALIDCALL;
    Change(state_.RenderStates[state], value, revisions_.RenderStates);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const {
    // Unlike the setter, this takes any state below the count, including states without a rule,
    // which read back whatever the constructor left there.
    if (state >= kvRenderStateCount || !value) return D3DERR_INVALIDCALL;
    *value = state_.RenderStates[state];
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                               DWORD value) {
    // Out-of-range stages and undrawable values are refused before any change is made.
    if (stage >= kvStageCount || !StageStateDrawable(type, value)) return D3DERR_INVALIDCALL;
    Change(state_.StageStates[stage][type], value, revisions_.StageStates);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                               DWORD* value) const {
    if (stage >= kvStageCount || type >= kvStageStateCount || !value) return D3DERR_INVALIDCALL;
    *value = state_.StageStates[stage][type];
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (state) {
    case D3DTS_WORLD:
        // All three matrices share one revision, so a change to any of them marks the transforms
        // dirty together.
        Change(state_.World, *matrix, revisions_.Transforms);
        return D3D_OK;
    case D3DTS_VIEW:
        Change(state_.View, *matrix, revisions_.Transforms);
        return D3D_OK;
    case D3DTS_PROJECTION:
        Change(state_.Projection, *matrix, revisions_.Transforms);
        return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice8::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const {
    if (!matrix) return D3DERR_INVALIDCALL;
    switch (state) {
    case D3DTS_WORLD:
        *matrix = state_.World;
        return D3D_OK;
    case D3DTS_VIEW:
        *matrix = state_.View;
        return D3D_OK;
    case D3DTS_PROJECTION:
        *matrix = state_.Projection;
        return D3D_OK;
    }
    return D3DERR_INVALIDCALL;
}

// One light: the drawing code uses light 0 only, and as a directional light.
HRESULT IDirect3DDevice8::SetLight(DWORD index, const D3DLIGHT8* light) {
    if (index != 0 || !light || light->Type != D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    // The light and its enable flag share `revisions_.Light`.
    Change(state_.Light, *light, revisions_.Light);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetLight(DWORD index, D3DLIGHT8* light) const {
    if (index != 0 || !light) return D3DERR_INVALIDCALL;
    *light = state_.Light;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::LightEnable(DWORD index, BOOL enable) {
    if (index != 0) return D3DERR_INVALIDCALL;
    // The BOOL is reduced to a bool, so enabling with 1 and then with 2 is no change and raises no
    // revision.
    Change(state_.LightEnabled, enable != 0, revisions_.Light);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetMaterial(const D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    Change(state_.Material, *material, revisions_.Material);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetMaterial(D3DMATERIAL8* material) const {
    if (!material) return D3DERR_INVALIDCALL;
    *material = state_.Material;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTexture(DWORD stage, const LPDIRECT3DTEXTURE8& texture) {
    if (stage >= kvStageCount) return D3DERR_INVALIDCALL;
    // Only stages 0 and 1 hold textures. Higher stages accept only null, which succeeds and stores
    // nothing.
    if (stage > 1) return texture ? D3DERR_INVALIDCALL : D3D_OK;
    (stage == 0 ? texture_ : texture1_) = texture;
    Change(stage == 0 ? state_.Texture : state_.Texture1, texture.get(), revisions_.Texture);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetVertexShader(DWORD fvf) {
    // Only the four formats with a known vertex size are accepted. The format shares the
    // render-state revision.
    if (kvVertexSize(fvf) == 0) return D3DERR_INVALIDCALL;
    Change(state_.FVF, fvf, revisions_.RenderStates);
    return D3D_OK;
}

// Levels 0 asks for the full chain; only level 0 holds pixels, which is all a draw without a
// mipmap filter samples.
HRESULT IDirect3DDevice8::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool,
                                        LPDIRECT3DTEXTURE8* texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    // The output is cleared first, so every failure below leaves it null.
    texture->reset();
    if (format != D3DFMT_A8R8G8B8 || !IsPowerOfTwo(width) || !IsPowerOfTwo(height) ||
        width > 4096 || height > 4096)
        return D3DERR_INVALIDCALL;
    UINT chain = 1;
    // Counts halvings of the longer side down to 1. For 256 × 64, the side runs 256, 128, …, 1,
    // giving chain = 9. A request for 0 levels or more than 9 becomes 9.
    while ((std::max(width, height) >> (chain - 1)) > 1)
        ++chain;
    if (levels == 0 || levels > chain) levels = chain;
    *texture = std::make_shared<IDirect3DTexture8>(width, height, levels, format, pool);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderTarget(LPDIRECT3DSURFACE8* surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    // The frame surface is made once and then shared, so every caller gets the same pointer, which
    // CopyRects compares against `frame_`.
    if (!frame_) frame_ = IDirect3DSurface8::Frame(Width(), Height());
    *surface = frame_;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                                        LPDIRECT3DSURFACE8* surface) {
    // The single back buffer is the render target itself.
    if (index != 0 || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
    return GetRenderTarget(surface);
}

HRESULT IDirect3DDevice8::CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                                             LPDIRECT3DSURFACE8* surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    surface->reset();
    if (!IsSurfaceFormat(format) || width == 0 || height == 0 || width > 4096 || height > 4096)
        return D3DERR_INVALIDCALL;
    *surface =
        std::make_shared<IDirect3DSurface8>(width, height, format, D3DPOOL_SYSTEMMEM, 0, true);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                             D3DMULTISAMPLE_TYPE multiSample, BOOL lockable,
                                             LPDIRECT3DSURFACE8* surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    surface->reset();
    if (!IsSurfaceFormat(format) || multiSample != D3DMULTISAMPLE_NONE || width == 0 ||
        height == 0 || width > 4096 || height > 4096)
        return D3DERR_INVALIDCALL;
    *surface = std::make_shared<IDirect3DSurface8>(width, height, format, D3DPOOL_DEFAULT,
                                                   D3DUSAGE_RENDERTARGET, lockable != 0);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count,
                                    IDirect3DSurface8* destination, const POINT* points) {
    // Copies between one surface and itself are refused, and the two formats must match so that
    // bytes can be copied as they lie.
    if (!source || !destination || source == destination) return D3DERR_INVALIDCALL;
    if (source->Format() != destination->Format() || source->IsLocked() || destination->IsLocked())
        return D3DERR_INVALIDCALL;
    // The frame of another device, or a copy within the frame, is not drawn by this one.
    for (IDirect3DSurface8* s : {source, destination})
        if (s->IsFrame() && s != frame_.get()) return D3DERR_INVALIDCALL;
    // With both frames being this device's, source != destination already rules this out; it still
    // states the frame-to-frame case explicitly.
    if (source->IsFrame() && destination->IsFrame()) return D3DERR_INVALIDCALL;

    const RECT whole{0, 0, LONG(source->Width()), LONG(source->Height())};
    // Null `rects` means one copy of the whole source, and null `points` puts each rectangle at
    // its own position in the destination.
    if (!rects) count = 1;
    for (UINT i = 0; i < count; ++i) {
        const RECT& r = rects ? rects[i] : whole;
        const POINT at = points ? points[i] : POINT{r.left, r.top};
        // The target has the source rectangle's size, placed at `at`. For example, {2, 3, 6, 5}
        // copied to point (10, 20) gives {10, 20, 14, 22}.
        const RECT target{at.x, at.y, at.x + (r.right - r.left), at.y + (r.bottom - r.top)};
        if (!Inside(r, source->Width(), source->Height()) ||
            !Inside(target, destination->Width(), destination->Height()))
            return D3DERR_INVALIDCALL;
    }
    // Every rectangle was checked in the first pass, so a bad one copies nothing. Only a backend
    // failure can stop partway.
    for (UINT i = 0; i < count; ++i) {
        const RECT& r = rects ? rects[i] : whole;
        HRESULT hr = CopyRect(*source, r, *destination, points ? points[i] : POINT{r.left, r.top});
        if (FAILED(hr)) return hr;
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice8::CopyRect(IDirect3DSurface8& source, const RECT& rect,
                                   IDirect3DSurface8& destination, POINT at) {
    const UINT width = UINT(rect.right - rect.left), height = UINT(rect.bottom - rect.top);
    const RECT target{at.x, at.y, at.x + LONG(width), at.y + LONG(height)};
    // A copy from the frame asks the backend to read straight into the destination's memory at the
    // target pixel.
    if (source.IsFrame())
        return DoReadRect(rect, destination.Row(UINT(at.y)) + size_t(at.x) * 4,
                          destination.Pitch());
    const uint8_t* from = source.Row(UINT(rect.top)) + size_t(rect.left) * 4;
    // A copy into the frame hands the backend the source pixels and the source row pitch.
    if (destination.IsFrame()) return DoWriteRect(target, from, source.Pitch());
    // Otherwise both surfaces are memory, copied row by row, since each surface's row pitch steps
    // between rows.
    for (UINT y = 0; y < height; ++y)
        std::memmove(destination.Row(UINT(at.y) + y) + size_t(at.x) * 4,
                     from + size_t(y) * source.Pitch(), size_t(width) * 4);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                          const void* vertices, UINT stride) {
    UINT size = kvVertexSize(state_.FVF);
    // `stride` may exceed the vertex size, which skips padding between vertices, but may not be
    // smaller.
    if (!vertices || size == 0 || stride < size || primitiveCount == 0) return D3DERR_INVALIDCALL;
    UINT vertexCount = 0;
    switch (type) {
    case D3DPT_TRIANGLELIST:
        // For example, 4 triangles in a list need 12 vertices, while a strip or fan of 4 triangles
        // needs 6.
        vertexCount = primitiveCount * 3;
        break;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        vertexCount = primitiveCount + 2;
        break;
    default:
        return D3DERR_INVALIDCALL;
    }
    return DoDraw(type, primitiveCount, vertexCount, static_cast<const uint8_t*>(vertices), stride);
}

HRESULT IDirect3DDevice8::Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color,
                                float z, DWORD stencil) {
    if (count != 0 || rects) return D3DERR_INVALIDCALL; // whole-target clears only
    if (flags & D3DCLEAR_STENCIL) return D3DERR_INVALIDCALL;
    // The depth buffer can be cleared only if the device has one, and a clear must name the
    // target, the depth buffer or both.
    if ((flags & D3DCLEAR_ZBUFFER) && !params_.EnableAutoDepthStencil) return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) == 0) return D3DERR_INVALIDCALL;
    return DoClear(flags, color, z);
}

HRESULT IDirect3DDevice8::BeginScene() {
    if (inScene_) return D3DERR_INVALIDCALL;
    HRESULT hr = DoBeginScene();
    // The scene flag is set only when the backend succeeds, so a failed BeginScene can be retried,
    // while a second BeginScene inside a scene is refused.
    if (SUCCEEDED(hr)) inScene_ = true;
    return hr;
}

HRESULT IDirect3DDevice8::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    HRESULT hr = DoEndScene();
    // A failed EndScene leaves the scene open.
    if (SUCCEEDED(hr)) inScene_ = false;
    return hr;
}

HRESULT IDirect3DDevice8::Present(const void* source, const void* dest, HWND overrideWindow,
                                  const void* dirty) {
    // Only whole-frame presents to the device's own window are supported, so every pointer must be
    // null.
    if (source || dest || overrideWindow || dirty) return D3DERR_INVALIDCALL;
    if (!params_.hDeviceWindow) return D3D_OK; // offscreen: the frame stays in the back buffer
    return ShowInWindow(FrameImage());
}

HRESULT IDirect3DDevice8::PresentRows(const uint8_t* bits, UINT pitch) {
    // `bits` are rows of 3 bytes per pixel, laid out as ImageOfRows reads them, at least Width() ×
    // 3 bytes apart.
    if (!bits || pitch < Width() * 3) return D3DERR_INVALIDCALL;
    if (!params_.hDeviceWindow) return D3D_OK;
    return ShowInWindow(ImageOfRows(bits, pitch));
}

HRESULT IDirect3DDevice8::ShowInWindow(QImage frame) {
    TkvPresentTarget* target = params_.hDeviceWindow;
    // A null image, such as from a failed frame read, is a failure. An empty client area, by
    // contrast, shows nothing and succeeds.
    if (frame.isNull()) return E_FAIL;
    int w = target->ClientWidth(), h = target->ClientHeight();
    if (w <= 0 || h <= 0) return D3D_OK;
    // The frame is stretched to the client size, ignoring aspect, with smooth filtering.
    if (w != frame.width() || h != frame.height())
        frame = frame.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    target->ShowFrame(frame);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetDeviceCaps(D3DCAPS8* caps) const {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = D3DCAPS8{};
    caps->DeviceType = type_;
    caps->MaxTextureWidth = caps->MaxTextureHeight = 4096;
    caps->MaxActiveLights = 1;
    caps->MaxPrimitiveCount = 0xFFFFF;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderTargetDesc(D3DSURFACE_DESC* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = D3DFMT_X8R8G8B8;
    desc->Pool = D3DPOOL_DEFAULT;
    desc->Width = params_.BackBufferWidth;
    desc->Height = params_.BackBufferHeight;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::ReadFrame(uint8_t* bits, UINT pitch) {
    if (!bits || pitch < Width() * 3) return D3DERR_INVALIDCALL;
    return DoReadFrame(bits, pitch);
}

QImage IDirect3DDevice8::FrameImage() {
    const int w = int(Width()), h = int(Height());
    // The buffer is packed at 3 bytes per pixel, so its pitch is exactly w × 3.
    std::vector<uint8_t> rows(size_t(w) * h * 3);
    // A failed read yields a null image, which ShowInWindow reports as E_FAIL.
    if (FAILED(ReadFrame(rows.data(), UINT(w) * 3))) return QImage();
    return ImageOfRows(rows.data(), UINT(w) * 3);
}

// Image row y comes from source row h − 1 − y, and bytes 0 and 2 of each pixel are swapped. For
// example, source bytes (10, 20, 30) become (30, 20, 10) in the RGB888 image.
QImage IDirect3DDevice8::ImageOfRows(const uint8_t* bits, UINT pitch) const {
    const int w = int(Width()), h = int(Height());
    QImage image(w, h, QImage::Format_RGB888);
    // Allocation can fail for a very large size, and the null image is then returned unfilled.
    if (image.isNull()) return image;
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = bits + size_t(h - 1 - y) * pitch; // bottom-up to top-down
        uint8_t* dst = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return image;
}
