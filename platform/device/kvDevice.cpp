// The backend-independent half of the device: textures in memory, the state machine with
// Direct3D 8's defaults, and the checks every call makes before a backend sees it.
#include "kvD3D8.h"

#include <QImage>
#include <algorithm>
#include <cstring>

UINT kvVertexSize(DWORD fvf) {
    switch (fvf) {
    case kvFVF_PosNormal:
        return 24;
    case kvFVF_PosNormalTex:
        return 32;
    case kvFVF_PosNormalDiffuseTex:
        return 36;
    default:
        return 0;
    }
}

// ---- IDirect3DTexture8 ----

IDirect3DTexture8::IDirect3DTexture8(UINT width, UINT height, UINT levels, D3DFORMAT format,
                                     D3DPOOL pool)
    : width_(width), height_(height), levels_(levels), format_(format), pool_(pool),
      bits_(size_t(width) * height * 4, 0) {}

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
    if (!locked || level != 0 || rect || locked_) return D3DERR_INVALIDCALL;
    locked->pBits = bits_.data();
    locked->Pitch = int(width_ * 4);
    locked_ = true;
    return D3D_OK;
}

HRESULT IDirect3DTexture8::UnlockRect(UINT level) {
    if (level != 0 || !locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    ++revision_;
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

bool IsPowerOfTwo(UINT v) {
    return v != 0 && (v & (v - 1)) == 0;
}

} // namespace

IDirect3DDevice8::IDirect3DDevice8(const D3DPRESENT_PARAMETERS& params, D3DDEVTYPE type)
    : params_(params), type_(type) {
    auto& rs = state_.RenderStates;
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
    // The drawing code relies on a vertex's diffuse colour lighting its ambient term as well.
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;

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
    }
    state_.World = state_.View = state_.Projection = Identity();
    // Direct3D's default light: a white directional light shining along +z.
    state_.Light.Diffuse = {1, 1, 1, 0};
}

HRESULT IDirect3DDevice8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (state >= kvRenderStateCount) return D3DERR_INVALIDCALL;
    state_.RenderStates[state] = value;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const {
    if (state >= kvRenderStateCount || !value) return D3DERR_INVALIDCALL;
    *value = state_.RenderStates[state];
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type,
                                               DWORD value) {
    if (stage >= kvStageCount || type >= kvStageStateCount) return D3DERR_INVALIDCALL;
    state_.StageStates[stage][type] = value;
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
        state_.World = *matrix;
        return D3D_OK;
    case D3DTS_VIEW:
        state_.View = *matrix;
        return D3D_OK;
    case D3DTS_PROJECTION:
        state_.Projection = *matrix;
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
    state_.Light = *light;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetLight(DWORD index, D3DLIGHT8* light) const {
    if (index != 0 || !light) return D3DERR_INVALIDCALL;
    *light = state_.Light;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::LightEnable(DWORD index, BOOL enable) {
    if (index != 0) return D3DERR_INVALIDCALL;
    state_.LightEnabled = enable != 0;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetMaterial(const D3DMATERIAL8* material) {
    if (!material) return D3DERR_INVALIDCALL;
    state_.Material = *material;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::GetMaterial(D3DMATERIAL8* material) const {
    if (!material) return D3DERR_INVALIDCALL;
    *material = state_.Material;
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetTexture(DWORD stage, const LPDIRECT3DTEXTURE8& texture) {
    if (stage >= kvStageCount) return D3DERR_INVALIDCALL;
    if (stage != 0) return texture ? D3DERR_INVALIDCALL : D3D_OK;
    texture_ = texture;
    state_.Texture = texture.get();
    return D3D_OK;
}

HRESULT IDirect3DDevice8::SetVertexShader(DWORD fvf) {
    if (kvVertexSize(fvf) == 0) return D3DERR_INVALIDCALL;
    state_.FVF = fvf;
    return D3D_OK;
}

// Levels 0 asks for the full chain; only level 0 holds pixels, which is all a draw without a
// mipmap filter samples.
HRESULT IDirect3DDevice8::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                        D3DFORMAT format, D3DPOOL pool,
                                        LPDIRECT3DTEXTURE8* texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    texture->reset();
    if (format != D3DFMT_A8R8G8B8 || !IsPowerOfTwo(width) || !IsPowerOfTwo(height) ||
        width > 4096 || height > 4096)
        return D3DERR_INVALIDCALL;
    UINT chain = 1;
    while ((std::max(width, height) >> (chain - 1)) > 1)
        ++chain;
    if (levels == 0 || levels > chain) levels = chain;
    *texture = std::make_shared<IDirect3DTexture8>(width, height, levels, format, pool);
    return D3D_OK;
}

HRESULT IDirect3DDevice8::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount,
                                          const void* vertices, UINT stride) {
    UINT size = kvVertexSize(state_.FVF);
    if (!vertices || size == 0 || stride < size || primitiveCount == 0) return D3DERR_INVALIDCALL;
    UINT vertexCount = 0;
    switch (type) {
    case D3DPT_TRIANGLELIST:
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
    if ((flags & D3DCLEAR_ZBUFFER) && !params_.EnableAutoDepthStencil) return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)) == 0) return D3DERR_INVALIDCALL;
    return DoClear(flags, color, z);
}

HRESULT IDirect3DDevice8::BeginScene() {
    if (inScene_) return D3DERR_INVALIDCALL;
    HRESULT hr = DoBeginScene();
    if (SUCCEEDED(hr)) inScene_ = true;
    return hr;
}

HRESULT IDirect3DDevice8::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    HRESULT hr = DoEndScene();
    if (SUCCEEDED(hr)) inScene_ = false;
    return hr;
}

HRESULT IDirect3DDevice8::Present(const void* source, const void* dest, HWND overrideWindow,
                                  const void* dirty) {
    if (source || dest || overrideWindow || dirty) return D3DERR_INVALIDCALL;
    TkvPresentTarget* target = params_.hDeviceWindow;
    if (!target) return D3D_OK; // offscreen: the frame stays in the back buffer
    QImage frame = FrameImage();
    if (frame.isNull()) return E_FAIL;
    int w = target->ClientWidth(), h = target->ClientHeight();
    if (w <= 0 || h <= 0) return D3D_OK;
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
    QImage image(w, h, QImage::Format_RGB888);
    std::vector<uint8_t> rows(size_t(w) * h * 3);
    if (image.isNull() || FAILED(ReadFrame(rows.data(), UINT(w) * 3))) return QImage();
    for (int y = 0; y < h; ++y) {
        const uint8_t* src = rows.data() + size_t(h - 1 - y) * w * 3; // bottom-up to top-down
        uint8_t* dst = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return image;
}
