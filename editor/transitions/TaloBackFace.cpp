/*
 * Builds and draws one textured rectangle. The constructor fixes its vertices, light and world
 * translation once. Each Render then sets the face's own camera and states, binds the texture and
 * draws either two or four triangles. A matrix placed in OneShotWorld replaces World for one
 * Render, which drops it once it gets as far as binding the texture.
 */
#include "TaloBackFace.h"

#include "TaloExchangeTexture.h"
#include "TaloFace1.h"
#include "TaloPublic.h"
#include "kvDx8.h"

#include <algorithm>
#include <cmath>

TTaloBackFace::TTaloBackFace(TkvDx8* dx8, TTaloExchangeTexture* texture, float depth, float width,
                             float height, bool twoSided)
    : Dx8(dx8), TwoSided(twoSided), TriangleCount(twoSided ? 4 : 2), Vertices(), Texture(texture),
      Depth(depth * 0.99f), Width(width), Height(height) {
    float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    // Without a texture, all four corners get texture coordinates of 0.
    if (texture)
        uMin = texture->uMin, uMax = texture->uMax, vMin = texture->vMin, vMax = texture->vMax;
    const float w = Width / 2, h = Height / 2;
    auto corner = [&](float x, float y, float u, float v) {
        return TkvVertex{x, y, 0, 0, 0, -1, 0xFFFFFFFF, u, v};
    };
    // The corners are built at z 0 around the origin; the world matrix alone moves them to Depth.
    const TkvVertex bl = corner(-w, -h, uMin, vMin), tl = corner(-w, h, uMin, vMax),
                    tr = corner(w, h, uMax, vMax), br = corner(w, -h, uMax, vMin);
    // Clockwise as the camera sees them; the back side runs the other way.
    const TkvVertex front[6] = {bl, tl, tr, bl, tr, br};
    // This is the same two triangles with the opposite winding. It is copied only when TwoSided
    // has made TriangleCount 4, so the face shows from both sides.
    const TkvVertex back[6] = {bl, tr, tl, bl, br, tr};
    std::copy(std::begin(front), std::end(front), Vertices);
    if (TwoSided) std::copy(std::begin(back), std::end(back), Vertices + 6);

    Light = D3DLIGHT8{};
    Light.Type = D3DLIGHT_DIRECTIONAL;
    Light.Diffuse = {1, 1, 1, 1};
    Light.Specular = {0.8f, 0.8f, 0.8f, 0.8f};
    Light.Direction = {0, 0, 1};
    Light.Range = 1000;
    // The world only translates along z, so the rectangle is never turned unless a one-shot matrix
    // replaces it.
    D3DXMatrixTranslation(&World, 0, 0, Depth);
}

bool TTaloBackFace::SetCamera() {
    return kvD3D::SetFrontCamera(*Dx8->Device, -0.0001f, TaloPublic::ViewAspect, 5, 220);
}

bool TTaloBackFace::SetStates() {
    if (!Dx8 || !Dx8->Device) return false;
    IDirect3DDevice8& d = *Dx8->Device;
    // The picture without a highlight, alpha the vertex alpha times the texture's.
    const bool picture = SetPictureStates(d, false, D3DTA_DIFFUSE, D3DTA_TEXTURE);
    const HRESULT results[] = {
        d.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE),
        d.SetLight(0, &Light),
        d.LightEnable(0, 1),
    };
    // All three device calls run before the result is judged; one failure makes SetStates false
    // but does not undo what the others set.
    return picture && std::all_of(std::begin(results), std::end(results),
                                  [](HRESULT hr) { return SUCCEEDED(hr); });
}

bool TTaloBackFace::Render() {
    if (!Dx8 || !Dx8->Device || !Texture || !Texture->Texture) return false;
    if (!SetCamera() || !SetStates()) return false;
    IDirect3DDevice8& device = *Dx8->Device;
    if (FAILED(device.SetTexture(0, Texture->Texture))) return false;
    const D3DXMATRIX* world = OneShotWorld ? OneShotWorld : &World;
    // The one-shot matrix is cleared before SetTransform, so it is dropped even if that call or
    // the draw fails.
    OneShotWorld = nullptr;
    if (FAILED(device.SetTransform(D3DTS_WORLD, world))) return false;
    return SUCCEEDED(device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(TriangleCount), Vertices,
                                            sizeof(TkvVertex)));
}

float ViewFillingHeight(float depth) {
    // Example: depth 100 gives 2 × (99 + 0.0001) × tan(π/8) ≈ 2 × 99.0001 × 0.41421 ≈ 82.01. The
    // 0.0001 adds the camera's offset in front of the origin.
    return 2 * (depth * 0.99f + 0.0001f) * std::tan(3.14159265f / 8);
}
