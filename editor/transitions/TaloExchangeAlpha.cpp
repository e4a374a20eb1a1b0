#include "TaloExchangeAlpha.h"

#include "TaloExchangeTexture.h"
#include "kvDx8.h"

#include <cmath>

namespace {

TkvVertex Corner(float x, float y, float z, float u, float v) {
    return {x, y, z, 0, 0, -1, TkvTriangleGroup::VertexColor, u, v};
}

// The part of a texture its picture covers; all zero without a picture.
struct TWindow {
    float uMin = 0, uMax = 0, vMin = 0, vMax = 0;
};

TWindow WindowOf(const TTaloExchangeTexture* texture) {
    if (!texture) return {};
    return {texture->uMin, texture->uMax, texture->vMin, texture->vMax};
}

// One quad facing the camera, corners clockwise from the bottom left.
std::unique_ptr<TkvTriangleGroup> Quad(TkvDx8* dx8, float halfWidth, float halfHeight, float z,
                                       const TWindow& window) {
    auto group = std::make_unique<TkvTriangleGroup>(dx8, 2);
    group->AddQuad(Corner(-halfWidth, -halfHeight, z, window.uMin, window.vMin),
                   Corner(-halfWidth, halfHeight, z, window.uMin, window.vMax),
                   Corner(halfWidth, halfHeight, z, window.uMax, window.vMax),
                   Corner(halfWidth, -halfHeight, z, window.uMax, window.vMin));
    return group;
}

TkvGroup Group(std::unique_ptr<TkvTriangleGroup> group, const TTaloExchangeTexture* texture,
               LPDIRECT3DTEXTURE8 d3dTexture) {
    TkvGroup record;
    record.Group = std::move(group);
    record.Texture = std::move(d3dTexture);
    if (texture) {
        record.uMin = texture->uMin, record.uMax = texture->uMax;
        record.vMin = texture->vMin, record.vMax = texture->vMax;
        record.textureWidth = texture->TextureWidth;
        record.textureHeight = texture->TextureHeight;
    }
    return record;
}

} // namespace

TTaloExchangeAlpha::TTaloExchangeAlpha(TkvDx8* dx8, int kind, TTaloExchangeTexture* first,
                                       TTaloExchangeTexture* second, float depth, float width,
                                       float height, bool overlay)
    : TTaloBaseExchange(dx8, kind, first, second, depth, width, height, overlay) {
    if (Kind != 1 || !HasDevice()) return;
    const float w = Width, h = Height, d = Depth;

    // Group 0: the first picture, faded through the alpha of its corners.
    Groups.push_back(Group(Quad(Dx8, w / 2, h / 2, 0, WindowOf(first)), first,
                           first ? first->Texture : nullptr));

    // Group 1: the second picture, set back by W/2 and enlarged so that it fills the view
    // from there as the first does from the front.
    const float k = (w / 2 + d) / d;
    Groups.push_back(Group(Quad(Dx8, k * w / 2, k * h / 2, w / 2, WindowOf(second)), second,
                           second ? second->Texture : nullptr));
}

uint8_t TTaloExchangeAlpha::TexelAlpha(int number, float progress) {
    float p = progress;
    if (!(p > 0)) p = 0; // also a value that is not a number
    if (p > 1) p = 1;
    return uint8_t(std::lrint((1 - p) * 255));
}

bool TTaloExchangeAlpha::Step(float progress) {
    if (Groups.empty() || !Groups[0].Texture) return false;
    // The texture's alpha times this one, as the picture's texels faded one by one would give.
    Groups[0].Group->SetAlpha(TexelAlpha(0, progress));
    // At depth d the first picture fills the view, as the enlarged second does from W/2 behind
    // it; so progress 0 shows the first picture at rest, like every other family.
    D3DXMatrixTranslation(&ExchangeWorld, 0, 0, Depth);
    return true;
}

bool TTaloExchangeAlpha::Draw() {
    return DrawGroupsBackToFront();
}
