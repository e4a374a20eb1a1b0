// The Direct3D-8-style device layer: the Direct3D object, the device, its textures and
// surfaces, with the Direct3D 8 names, values and meaning, limited to what the editor draws
// with. Two backends implement it: OpenGL 3.3 core through EGL (kvGLDevice.h) and a recorder for
// exact geometry tests (kvRecordingDevice.h). The device keeps the render state machine with
// Direct3D's defaults and refuses what it cannot draw as Direct3D 8 would; a backend only
// clears, draws, reads, writes and presents.
#pragma once

#include "D3D8Types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QImage;

using HRESULT = int32_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using LONG = int32_t;

struct RECT {
    LONG left = 0, top = 0, right = 0, bottom = 0;
};
struct POINT {
    LONG x = 0, y = 0;
};

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086CU);
constexpr HRESULT D3DERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086AU);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005U);
constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

constexpr UINT D3D_SDK_VERSION = 120;

struct D3DVECTOR {
    float x = 0, y = 0, z = 0;
    bool operator==(const D3DVECTOR&) const = default;
};

// Row-vector matrix: a point is transformed as [x y z 1] × m.
struct D3DMATRIX {
    float m[4][4] = {};
    bool operator==(const D3DMATRIX&) const = default;
};

enum D3DDEVTYPE : DWORD { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2 };

enum D3DFORMAT : DWORD {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_D16 = 80,
};

enum D3DPOOL : DWORD { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };
enum D3DSWAPEFFECT : DWORD { D3DSWAPEFFECT_DISCARD = 1 };
enum D3DMULTISAMPLE_TYPE : DWORD { D3DMULTISAMPLE_NONE = 0 };
enum D3DBACKBUFFER_TYPE : DWORD { D3DBACKBUFFER_TYPE_MONO = 0 };
constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;

enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

enum D3DTRANSFORMSTATETYPE : DWORD {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_WORLD = 256,
};

enum D3DRENDERSTATETYPE : DWORD {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
};
constexpr DWORD kvRenderStateCount = 256;

enum D3DTEXTURESTAGESTATETYPE : DWORD {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
};
constexpr DWORD kvStageStateCount = 32;
// Stages 0 and 1 sample a texture each; stages 2 and 3 combine what the earlier ones left.
constexpr DWORD kvStageCount = 4;

// DISABLE ... MODULATE, ADD, SUBTRACT and LERP are drawn; the others are named so that they can
// be refused.
enum D3DTEXTUREOP : DWORD {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_DOTPRODUCT3 = 24,
    D3DTOP_LERP = 26, // ARG0 × ARG1 + (1 − ARG0) × ARG2
};
// Arguments: DIFFUSE, CURRENT, TEXTURE, SPECULAR and TEMP are drawn, alone or with
// ALPHAREPLICATE; TFACTOR and COMPLEMENT not. A stage's RESULTARG is CURRENT or TEMP.
constexpr DWORD D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2, D3DTA_TFACTOR = 3,
                D3DTA_SPECULAR = 4, D3DTA_TEMP = 5, D3DTA_COMPLEMENT = 0x10,
                D3DTA_ALPHAREPLICATE = 0x20;

enum D3DTEXTUREFILTERTYPE : DWORD {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
};
enum D3DTEXTUREADDRESS : DWORD {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
};
enum D3DCULL : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DCMPFUNC : DWORD {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};
enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
};
enum D3DZBUFFERTYPE : DWORD { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum D3DSHADEMODE : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2 };
enum D3DMATERIALCOLORSOURCE : DWORD { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };
enum D3DLIGHTTYPE : DWORD { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

constexpr DWORD D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2, D3DCLEAR_STENCIL = 4;
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr DWORD D3DADAPTER_DEFAULT = 0;

// Flexible vertex format bits; the layer draws exactly the formats below.
constexpr DWORD D3DFVF_XYZ = 0x002, D3DFVF_NORMAL = 0x010, D3DFVF_DIFFUSE = 0x040,
                D3DFVF_TEX1 = 0x100, D3DFVF_TEX2 = 0x200;
constexpr DWORD kvFVF_PosNormal = D3DFVF_XYZ | D3DFVF_NORMAL;                    // 0x012
constexpr DWORD kvFVF_PosNormalTex = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;   // 0x112
constexpr DWORD kvFVF_PosNormalDiffuseTex = kvFVF_PosNormalTex | D3DFVF_DIFFUSE; // 0x152
// Two texture coordinates, the second after the first (one picture mixed into another).
constexpr DWORD kvFVF_PosNormalDiffuseTex2 =
    D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2; // 0x252
// Bytes of one vertex of `fvf`; 0 for a format the layer does not draw.
UINT kvVertexSize(DWORD fvf);

struct D3DLIGHT8 {
    D3DLIGHTTYPE Type = D3DLIGHT_DIRECTIONAL;
    D3DCOLORVALUE Diffuse, Specular, Ambient;
    D3DVECTOR Position;
    D3DVECTOR Direction{0, 0, 1};
    float Range = 0, Falloff = 0, Attenuation0 = 0, Attenuation1 = 0, Attenuation2 = 0;
    float Theta = 0, Phi = 0;
    bool operator==(const D3DLIGHT8&) const = default;
};

struct D3DMATERIAL8 {
    D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
    float Power = 0;
    bool operator==(const D3DMATERIAL8&) const = default;
};

struct D3DLOCKED_RECT {
    int Pitch = 0;
    void* pBits = nullptr;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    DWORD Usage = 0;
    D3DPOOL Pool = D3DPOOL_DEFAULT;
    D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
    UINT Width = 0, Height = 0;
};

struct D3DDISPLAYMODE {
    UINT Width = 0, Height = 0, RefreshRate = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
};

// The part of the device capabilities this layer can state truthfully.
struct D3DCAPS8 {
    D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
    UINT AdapterOrdinal = 0;
    DWORD MaxTextureWidth = 0, MaxTextureHeight = 0;
    DWORD MaxActiveLights = 0;
    DWORD MaxPrimitiveCount = 0;
};

// Stands in for the window a device presents to: it is given each presented frame, already
// scaled to its client size, as a windowed Direct3D device stretches its back buffer.
class TkvPresentTarget {
public:
    virtual ~TkvPresentTarget() = default;
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    virtual void ShowFrame(const QImage& frame) = 0;
};
using HWND = TkvPresentTarget*;

struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth = 0, BackBufferHeight = 0;
    D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
    UINT BackBufferCount = 0;
    D3DSWAPEFFECT SwapEffect = D3DSWAPEFFECT_DISCARD;
    HWND hDeviceWindow = nullptr;
    BOOL Windowed = 0;
    BOOL EnableAutoDepthStencil = 0;
    D3DFORMAT AutoDepthStencilFormat = D3DFMT_UNKNOWN;
};

// A texture: A8R8G8B8 level 0 kept in memory (bytes B, G, R, A; row 0 is v = 0). Lock hands
// out that memory; unlock marks it changed so a backend uploads it before its next draw.
// Shared ownership stands in for AddRef and Release.
class IDirect3DTexture8 {
public:
    IDirect3DTexture8(UINT width, UINT height, UINT levels, D3DFORMAT format, D3DPOOL pool);
    virtual ~IDirect3DTexture8() = default;

    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) const;
    UINT GetLevelCount() const { return levels_; }
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const void* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);

    UINT Width() const { return width_; }
    UINT Height() const { return height_; }
    const uint8_t* Bits() const { return bits_.data(); }
    // Counts unlocks; a backend compares it with what it uploaded last.
    uint64_t Revision() const { return revision_; }
    // The backend's object for this texture (a GL texture name), owned through its deleter.
    std::shared_ptr<void> BackendObject;
    uint64_t BackendRevision = UINT64_MAX;

private:
    UINT width_, height_, levels_;
    D3DFORMAT format_;
    D3DPOOL pool_;
    std::vector<uint8_t> bits_;
    bool locked_ = false;
    uint64_t revision_ = 0;
};
using LPDIRECT3DTEXTURE8 = std::shared_ptr<IDirect3DTexture8>;

// A surface of 32-bit pixels (bytes B, G, R, then A or unused) whose row 0 is the top row, as
// in Direct3D. An image or render-target surface keeps its pixels in memory; the device's frame
// (GetRenderTarget, GetBackBuffer) holds none of its own and is reached through CopyRects.
class IDirect3DSurface8 {
public:
    // A memory surface.
    IDirect3DSurface8(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage,
                      bool lockable);
    // The frame of a device, `width` × `height`.
    static std::shared_ptr<IDirect3DSurface8> Frame(UINT width, UINT height);
    virtual ~IDirect3DSurface8() = default;

    HRESULT GetDesc(D3DSURFACE_DESC* desc) const;
    // The whole surface, or `rect` of it; refused for the frame and surfaces made unlockable.
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect();

    UINT Width() const { return desc_.Width; }
    UINT Height() const { return desc_.Height; }
    D3DFORMAT Format() const { return desc_.Format; }
    bool IsFrame() const { return frame_; }
    bool IsLocked() const { return locked_; }
    UINT Pitch() const { return desc_.Width * 4; }
    // Row `y` (0 the top) of a memory surface.
    uint8_t* Row(UINT y) { return bits_.data() + size_t(y) * Pitch(); }
    const uint8_t* Row(UINT y) const { return bits_.data() + size_t(y) * Pitch(); }

private:
    IDirect3DSurface8() = default;
    D3DSURFACE_DESC desc_;
    bool lockable_ = false, frame_ = false, locked_ = false;
    std::vector<uint8_t> bits_;
};
using LPDIRECT3DSURFACE8 = std::shared_ptr<IDirect3DSurface8>;

// Every state a draw depends on, as the device holds it at the draw call.
struct TkvPipelineState {
    std::array<DWORD, kvRenderStateCount> RenderStates{};
    std::array<std::array<DWORD, kvStageStateCount>, kvStageCount> StageStates{};
    D3DMATRIX World, View, Projection;
    D3DLIGHT8 Light;
    bool LightEnabled = false;
    D3DMATERIAL8 Material;
    IDirect3DTexture8* Texture = nullptr;  // stage 0's
    IDirect3DTexture8* Texture1 = nullptr; // stage 1's
    DWORD FVF = 0;

    DWORD RS(D3DRENDERSTATETYPE state) const { return RenderStates[state]; }
    DWORD TSS(D3DTEXTURESTAGESTATETYPE type, DWORD stage = 0) const {
        return StageStates[stage][type];
    }
};

// A revision for each group of the pipeline state, raised whenever a call changes something in
// that group, so a backend uploads only the groups that changed since its last draw. The
// vertex format counts with the render states (it decides where material colours come from).
struct TkvStateRevisions {
    uint64_t Transforms = 1, Light = 1, Material = 1, RenderStates = 1, StageStates = 1,
             Texture = 1;
};

// The device: the state machine with Direct3D 8's defaults, validation of the calls, and the
// backend operations below. Only light 0 takes part in drawing; the texture stages run as
// Direct3D 8's cascade, from stage 0 up to the first disabled one, each result saturated, with
// textures on stages 0 and 1 only. A render state, stage state or value that the backends
// cannot draw as Direct3D 8 would is refused with D3DERR_INVALIDCALL and changes nothing.
class IDirect3DDevice8 {
public:
    IDirect3DDevice8(const D3DPRESENT_PARAMETERS& params, D3DDEVTYPE type);
    virtual ~IDirect3DDevice8() = default;
    IDirect3DDevice8(const IDirect3DDevice8&) = delete;
    IDirect3DDevice8& operator=(const IDirect3DDevice8&) = delete;

    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) const;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light);
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) const;
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT SetMaterial(const D3DMATERIAL8* material);
    HRESULT GetMaterial(D3DMATERIAL8* material) const;
    HRESULT SetTexture(DWORD stage, const LPDIRECT3DTEXTURE8& texture);
    HRESULT SetVertexShader(DWORD fvf);

    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, LPDIRECT3DTEXTURE8* texture);

    // The frame as a surface (X8R8G8B8, the back buffer's size); both name the same surface.
    HRESULT GetRenderTarget(LPDIRECT3DSURFACE8* surface);
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, LPDIRECT3DSURFACE8* surface);
    // A system-memory surface (A8R8G8B8 or X8R8G8B8).
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                               LPDIRECT3DSURFACE8* surface);
    // A render-target surface without multisampling; lockable when asked. It is a copy source
    // and destination; drawing always goes to the frame.
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                               D3DMULTISAMPLE_TYPE multiSample, BOOL lockable,
                               LPDIRECT3DSURFACE8* surface);
    // Copies rectangles between two surfaces of one format, one of which may be this device's
    // frame: no rectangle list copies the whole source, no point list keeps each rectangle's
    // place. Inside a scene a copy out of the frame holds every draw so far, and a copy into it
    // lies under the scene's later draws. Every rectangle is checked before any is copied.
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count,
                      IDirect3DSurface8* destination, const POINT* points);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                            UINT stride);
    HRESULT Clear(DWORD count, const void* rects, DWORD flags, D3DCOLOR color, float z,
                  DWORD stencil);
    HRESULT BeginScene();
    HRESULT EndScene();
    // Hands the frame to the device window (scaled to its client size); the four arguments of
    // Direct3D (rectangles, override window, dirty region) must be null.
    HRESULT Present(const void* source, const void* dest, HWND overrideWindow, const void* dirty);
    // Present of a frame already read with ReadFrame (`pitch` bytes a row): the window gets the
    // same picture without the frame being read again.
    HRESULT PresentRows(const uint8_t* bits, UINT pitch);
    HRESULT GetDeviceCaps(D3DCAPS8* caps) const;
    // The render target's description (GetRenderTarget followed by GetDesc).
    HRESULT GetRenderTargetDesc(D3DSURFACE_DESC* desc) const;
    // The current frame as 24-bit rows, bottom row first, B G R, `pitch` bytes apart.
    HRESULT ReadFrame(uint8_t* bits, UINT pitch);
    // The current frame as an image, top row first.
    QImage FrameImage();

    const TkvPipelineState& State() const { return state_; }
    const TkvStateRevisions& Revisions() const { return revisions_; }
    bool InScene() const { return inScene_; }
    UINT Width() const { return params_.BackBufferWidth; }
    UINT Height() const { return params_.BackBufferHeight; }

protected:
    virtual HRESULT DoClear(DWORD flags, D3DCOLOR color, float z) = 0;
    virtual HRESULT DoDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT vertexCount,
                           const uint8_t* vertices, UINT stride) = 0;
    // Rows bottom-up, B G R.
    virtual HRESULT DoReadFrame(uint8_t* bits, UINT pitch) = 0;
    // `rect` of the frame (0 the top row) to or from 32-bit rows B G R X, top row first,
    // `pitch` bytes apart. The rectangle lies inside the frame.
    virtual HRESULT DoReadRect(const RECT& rect, uint8_t* bits, UINT pitch) = 0;
    virtual HRESULT DoWriteRect(const RECT& rect, const uint8_t* bits, UINT pitch) = 0;
    virtual HRESULT DoBeginScene() { return D3D_OK; }
    virtual HRESULT DoEndScene() { return D3D_OK; }

    D3DPRESENT_PARAMETERS params_;
    D3DDEVTYPE type_;
    TkvPipelineState state_;
    TkvStateRevisions revisions_;
    LPDIRECT3DTEXTURE8 texture_;  // keeps the texture of stage 0 alive while it is set
    LPDIRECT3DTEXTURE8 texture1_; // and that of stage 1
    LPDIRECT3DSURFACE8 frame_;    // the frame as a surface, made on first request
    bool inScene_ = false;

private:
    HRESULT CopyRect(IDirect3DSurface8& source, const RECT& rect, IDirect3DSurface8& destination,
                     POINT at);
    // The frame in rows as ReadFrame gives them, as an image top row first.
    QImage ImageOfRows(const uint8_t* bits, UINT pitch) const;
    HRESULT ShowInWindow(QImage frame);
};

// The Direct3D object: adapter queries and device creation.
class IDirect3D8 {
public:
    virtual ~IDirect3D8() = default;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                                 DWORD behaviourFlags, D3DPRESENT_PARAMETERS* params,
                                 std::unique_ptr<IDirect3DDevice8>* device) = 0;
};

// The Direct3D object of the OpenGL backend: HAL is EGL's default display, REF is Mesa's
// software renderer. Null for an SDK version other than D3D_SDK_VERSION.
std::unique_ptr<IDirect3D8> Direct3DCreate8(UINT sdkVersion);
