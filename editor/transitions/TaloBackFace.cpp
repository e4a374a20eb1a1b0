#include "TaloBackFace.h"

#include "TaloExchangeTexture.h"
#include "TaloPublic.h"
#include "kvDx8.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

} // namespace

TTaloBackFace::TTaloBackFace(TkvDx8* dx8, TTaloExchangeTexture* texture, float depth, float width,
                             float height, bool twoSided)
    : Dx8(dx8), TwoSided(twoSided), TriangleCount(twoSided ? 4 : 2), Vertices(), Texture(texture),
      Depth(depth * 0.99f), Width(width), Height(height) {
    float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    if (texture)
        uMin = texture->uMin, uMax = texture->uMax, vMin = texture->vMin, vMax = texture->vMax;
    const float w = Width / 2, h = Height / 2;
    auto corner = [&](float x, float y, float u, float v) {
        return TkvVertex{x, y, 0, 0, 0, -1, 0xFFFFFFFF, u, v};
    };
    const TkvVertex bl = corner(-w, -h, uMin, vMin), tl = corner(-w, h, uMin, vMax),
                    tr = corner(w, h, uMax, vMax), br = corner(w, -h, uMax, vMin);
    // Clockwise as the camera sees them; the back side runs the other way.
    const TkvVertex front[6] = {bl, tl, tr, bl, tr, br};
    const TkvVertex back[6] = {bl, tr, tl, bl, br, tr};
    std::copy(std::begin(front), std::end(front), Vertices);
    if (TwoSided) std::copy(std::begin(back), std::end(back), Vertices + 6);

    Light = D3DLIGHT8{};
    Light.Type = D3DLIGHT_DIRECTIONAL;
    Light.Diffuse = {1, 1, 1, 1};
    Light.Specular = {0.8f, 0.8f, 0.8f, 0.8f};
    Light.Direction = {0, 0, 1};
    Light.Range = 1000;
    D3DXMatrixTranslation(&World, 0, 0, Depth);
}

bool TTaloBackFace::SetCamera() {
    const D3DXVECTOR3 eye{0, 0, -0.0001f}, at{0, 0, 0}, up{0, 1, 0};
    D3DXMATRIX view, projection;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 4, TaloPublic::ViewAspect, 5, 220);
    IDirect3DDevice8& device = *Dx8->Device;
    return SUCCEEDED(device.SetTransform(D3DTS_VIEW, &view)) &&
           SUCCEEDED(device.SetTransform(D3DTS_PROJECTION, &projection));
}

bool TTaloBackFace::SetStates() {
    IDirect3DDevice8& d = *Dx8->Device;
    const HRESULT results[] = {
        d.SetVertexShader(kvFVF_PosNormalDiffuseTex),
        d.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR),
        d.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR),
        d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE),
        d.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TEXTURE),
        d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE),
        d.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1),
        d.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE),
        d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
        d.SetRenderState(D3DRS_LIGHTING, 1),
        d.SetRenderState(D3DRS_SPECULARENABLE, 0),
        d.SetRenderState(D3DRS_AMBIENT, 0x00202020),
        d.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW),
        d.SetRenderState(D3DRS_ZWRITEENABLE, 1),
        d.SetRenderState(D3DRS_ALPHAREF, 1),
        d.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL),
        d.SetRenderState(D3DRS_ALPHATESTENABLE, 1),
        d.SetRenderState(D3DRS_ALPHABLENDENABLE, 1),
        d.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA),
        d.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA),
        d.SetLight(0, &Light),
        d.LightEnable(0, 1),
    };
    return std::all_of(std::begin(results), std::end(results),
                       [](HRESULT hr) { return SUCCEEDED(hr); });
}

bool TTaloBackFace::Render() {
    if (!Dx8 || !Dx8->Device || !Texture || !Texture->Texture) return false;
    if (!SetCamera() || !SetStates()) return false;
    IDirect3DDevice8& device = *Dx8->Device;
    if (FAILED(device.SetTexture(0, Texture->Texture))) return false;
    const D3DXMATRIX* world = OneShotWorld ? OneShotWorld : &World;
    OneShotWorld = nullptr;
    if (FAILED(device.SetTransform(D3DTS_WORLD, world))) return false;
    return SUCCEEDED(device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(TriangleCount), Vertices,
                                            sizeof(TkvVertex)));
}

float ViewFillingHeight(float depth) {
    constexpr float margin = 1.001f;
    return 2 * (depth * 0.99f + 0.0001f) * std::tan(3.14159265f / 8) * margin;
}
