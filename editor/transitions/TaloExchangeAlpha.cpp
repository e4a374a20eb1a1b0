#include "TaloExchangeAlpha.h"

#include "TaloExchangeTexture.h"
#include "kvDx8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

    // Group 0: the first picture, faded through a private copy of its texture.
    LPDIRECT3DTEXTURE8 copy;
    if (first && first->Texture) {
        source_ = first->Texture;
        Dx8->Device->CreateTexture(source_->Width(), source_->Height(), 1, 0, D3DFMT_A8R8G8B8,
                                   D3DPOOL_MANAGED, &copy);
    }
    const TWindow firstWindow = WindowOf(first);
    Groups.push_back(Group(Quad(Dx8, w / 2, h / 2, 0, firstWindow), first, copy));

    if (source_) {
        const int tw = int(source_->Width()), th = int(source_->Height());
        const int left = int(std::lrint(firstWindow.uMin * tw));
        const int right = int(std::lrint(firstWindow.uMax * tw));
        const int bottom = int(std::lrint(firstWindow.vMin * th));
        const int top = int(std::lrint(firstWindow.vMax * th));
        TexelLeft = std::clamp(std::min(left, right), 0, tw);
        TexelRight = std::clamp(std::max(left, right), 0, tw);
        TexelBottom = std::clamp(std::min(bottom, top), 0, th);
        TexelTop = std::clamp(std::max(bottom, top), 0, th);
        TexelWidth = TexelRight - TexelLeft;
        TexelHeight = TexelTop - TexelBottom;
    }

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

void TTaloExchangeAlpha::RefreshCopy() {
    const LPDIRECT3DTEXTURE8& copy = Groups[0].Texture;
    if (source_->Revision() == copiedRevision_ || source_->Width() != copy->Width() ||
        source_->Height() != copy->Height())
        return;
    D3DLOCKED_RECT locked;
    if (FAILED(copy->LockRect(0, &locked, nullptr, 0))) return;
    std::memcpy(locked.pBits, source_->Bits(), size_t(source_->Width()) * source_->Height() * 4);
    copy->UnlockRect(0);
    copiedRevision_ = source_->Revision();
}

bool TTaloExchangeAlpha::Step(float progress) {
    if (Groups.empty() || !Groups[0].Texture) return false;
    RefreshCopy();
    IDirect3DTexture8& texture = *Groups[0].Texture;
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(texture.LockRect(0, &locked, nullptr, 0))) {
        auto* bits = static_cast<uint8_t*>(locked.pBits);
        int number = 0;
        for (int row = TexelBottom; row < TexelTop; ++row) {
            uint8_t* texel = bits + size_t(row) * size_t(locked.Pitch) + size_t(TexelLeft) * 4;
            for (int column = TexelLeft; column < TexelRight; ++column, texel += 4)
                texel[3] = TexelAlpha(number++, progress);
        }
        texture.UnlockRect(0);
    }
    // At depth d the first picture fills the view, as the enlarged second does from W/2 behind
    // it; so progress 0 shows the first picture at rest, like every other family.
    D3DXMatrixTranslation(&ExchangeWorld, 0, 0, Depth);
    return true;
}

bool TTaloExchangeAlpha::Draw() {
    return DrawGroupsBackToFront();
}
