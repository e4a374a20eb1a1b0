/*
 * Builds and animates a card that turns half a turn about the vertical axis while it moves back
 * and returns, with six copies of one untextured petal around it. The constructor derives the
 * material colour and builds three triangle groups in a fixed order: front side, back side, petal.
 * It then sets the light by kind. Step stores the progress and writes the card's world matrix.
 * Draw reads that same progress through PetalWorld and indexes the groups by that order.
 */
#include "TaloExchange8.h"

#include "TaloExchangeTexture.h"
#include "TaloPublic.h"
#include "kvD3D.h"
#include "kvDx8.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// 0 at both ends, 0.5 halfway.
float Halfway(float p) {
    // Rises linearly and falls back, so 0.2 and 0.8 both give 0.2.
    return 0.5f - std::fabs(p - 0.5f);
}

// One side of the card: corners from the bottom left, clockwise as seen by its viewer.
std::unique_ptr<TkvTriangleGroup> CardSide(TkvDx8* dx8, const TTaloExchangeTexture* picture,
                                           float w, float h, bool back) {
    float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    // Without a picture every texture coordinate stays 0.
    if (picture) u0 = picture->uMin, u1 = picture->uMax, v0 = picture->vMin, v1 = picture->vMax;
    // The back side negates x so its corners are still clockwise when seen from behind, and its
    // normal points to +z, toward that viewer.
    const float x = back ? -w : w, nz = back ? 1.0f : -1.0f;
    auto group = std::make_unique<TkvTriangleGroup>(dx8, 2);
    group->AddQuad({-x, -h, 0, 0, 0, nz, 0, u0, v0}, {-x, h, 0, 0, 0, nz, 0, u0, v1},
                   {x, h, 0, 0, 0, nz, 0, u1, v1}, {x, -h, 0, 0, 0, nz, 0, u1, v0});
    return group;
}

// A 90° wide lune of an ellipsoid (0.6R across, 2R high) standing on the origin and facing +x,
// with an outer and an inner surface.
std::unique_ptr<TkvTriangleGroup> Petal(TkvDx8* dx8, float r) {
    auto group = std::make_unique<TkvTriangleGroup>(dx8, TTaloExchange8::PetalTriangles);
    auto point = [r](float b, float a, float sign) {
        const float cb = std::cos(b), sb = std::sin(b), ca = std::cos(a), sa = std::sin(a);
        return TkvVertex{0.6f * r * cb * ca,
                         r * (1 + sb),
                         0.6f * r * cb * sa,
                         sign * cb * ca,
                         sign * sb,
                         sign * cb * sa,
                         0,
                         0,
                         0};
    };
    // The eight columns span the lune's 90°, from −π/4 to π/4.
    for (int i = 0; i < 8; ++i) {
        const float a0 = float(i) * 0.19634955f - kPi / 4, a1 = a0 + 0.19634955f;
        for (int j = 0; j < 8; ++j) {
            // b runs from −π/2 to π/2, where cos b is 0, so rows 0 and 7 close to a point (y = 0
            // and y = 2r) and need one triangle per surface. That gives 8 × (2 + 6·2) = 112
            // triangles per surface, 224 in all.
            const float b0 = float(j) * kPi / 8 - kPi / 2, b1 = b0 + kPi / 8;
            auto out = [&](float b, float a) { return point(b, a, 1); };
            auto in = [&](float b, float a) { return point(b, a, -1); };
            if (j == 0) {
                group->AddTriangle(out(b0, a0), out(b1, a0), out(b1, a1));
                // The inner surface reverses both winding and normal so it is lit and kept from
                // the inside.
                group->AddTriangle(in(b0, a0), in(b1, a1), in(b1, a0));
            } else if (j == 7) {
                group->AddTriangle(out(b0, a0), out(b1, a1), out(b0, a1));
                group->AddTriangle(in(b0, a0), in(b0, a1), in(b1, a1));
            } else {
                group->AddQuad(out(b0, a0), out(b1, a0), out(b1, a1), out(b0, a1));
                group->AddQuad(in(b0, a1), in(b1, a1), in(b1, a0), in(b0, a0));
            }
        }
    }
    return group;
}

} // namespace

TTaloExchange8::TTaloExchange8(TkvDx8* dx8, int kind, TTaloExchangeTexture* first,
                               TTaloExchangeTexture* second, int32_t color, float depth,
                               float width, float height, bool overlay,
                               const std::function<D3DCOLOR()>& randomColor)
    : TTaloBaseExchange(dx8, kind, first, second, depth, width, height, overlay) {
    // Red in the low byte; a random Direct3D colour is read byte by byte the same way.
    const uint32_t value =
        color != 0 ? uint32_t(color)
                   : uint32_t(randomColor ? randomColor() : TaloPublic::RandomD3DColor());
    // Dividing by 256 maps 255 to about 0.996, never quite 1.
    const float r = float(value & 0xFF) / 256, g = float((value >> 8) & 0xFF) / 256,
                b = float((value >> 16) & 0xFF) / 256;
    Material = D3DMATERIAL8{};
    Material.Diffuse = Material.Ambient = {r, g, b, 1};
    Material.Emissive = {r / 1.5f, g / 1.5f, b / 1.5f, 1};
    Material.Specular = {0.8f, 0.8f, 0.8f, 1};
    Material.Power = 40;
    // The material is set even when nothing is built; Draw then returns false because there are
    // fewer than three groups.
    if (kind < FirstKind || kind > LastKind || !HasDevice()) return;

    const float w = Width / 2, h = Height / 2;
    auto add = [this](std::unique_ptr<TkvTriangleGroup> group, const TTaloExchangeTexture* t) {
        TkvGroup record;
        record.Group = std::move(group);
        if (t) record.Texture = t->Texture;
        Groups.push_back(std::move(record));
    };
    // Draw relies on this order: 0 is the front, 1 the back, 2 the petal.
    add(CardSide(dx8, FirstTexture, w, h, false), FirstTexture);
    add(CardSide(dx8, SecondTexture, w, h, true), SecondTexture);
    // Radius h makes the petal 2h high, the card's full height.
    add(Petal(dx8, h), nullptr);
    // The light's vertical sign follows the petals, which stand at −Height/2 for kind 1 and
    // +Height/2 otherwise.
    if (kind == 1)
        SetLightDirection(0.4f, -0.7f, 0.5f);
    else
        SetLightDirection(0.4f, 0.7f, 0.5f);
}

bool TTaloExchange8::Step(float progress) {
    Progress = progress;
    D3DXMATRIX turn, move;
    D3DXMatrixRotationY(&turn, progress * kPi);
    // The rotation is applied before the move. At progress 0.5 the card lies 1.4·Height beyond
    // Depth; at 0 and 1 it lies at Depth.
    D3DXMatrixTranslation(&move, 0, 0, 2.8f * Halfway(progress) * Height + Depth);
    D3DXMatrixMultiply(&ExchangeWorld, &turn, &move);
    return true;
}

D3DXMATRIX TTaloExchange8::PetalWorld(int n) const {
    const float k = Halfway(Progress);
    // For kind 1 the tilt goes from −0.5π at the ends to −0.3π halfway (k = 0.5), so the petals
    // open as the card recedes.
    const float z = Kind == 1 ? (-0.3f - (1 - 2 * k) * 0.2f) * kPi : kPi / 2;
    const float y = Kind == 1 ? -Height / 2 : Height / 2;
    D3DXMATRIX roll, turn, move, m;
    D3DXMatrixRotationZ(&roll, z);
    // n = 0 sits at −π/6, and the petals are 60° apart, turning with the card.
    D3DXMatrixRotationY(&turn, Progress * kPi + (float(n) - 0.5f) * 2 * kPi / PetalCount);
    D3DXMatrixTranslation(&move, 0, y, 2.8f * k * Height + Depth);
    // Row-vector order: roll first, then turn, then move.
    D3DXMatrixMultiply(&m, &roll, &turn);
    D3DXMatrixMultiply(&m, &m, &move);
    return m;
}

bool TTaloExchange8::Draw() {
    if (Groups.size() < 3 || !HasDevice()) return false;
    IDirect3DDevice8& device = *Dx8->Device;
    D3DMATRIX card;
    // Saved so the petals' own matrices can be undone at the end.
    device.GetTransform(D3DTS_WORLD, &card);
    bool ok = true;
    for (int side : {1, 0}) {
        const TkvGroup& group = Groups[size_t(side)];
        if (!group.Texture) continue; // a missing picture leaves that side undrawn, not white
        // ok is evaluated last so a failed side does not stop the other from drawing.
        ok = SUCCEEDED(device.SetTexture(0, group.Texture)) && group.Group->Draw() && ok;
    }

    const bool ready = kvD3D::SetStageZero(device, {D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_TEXTURE,
                                                    D3DTOP_SELECTARG1, D3DTA_TEXTURE});
    if (ready) {
        device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        // Without a texture the petals show only their lit material colour.
        device.SetTexture(0, LPDIRECT3DTEXTURE8{});
        TkvTriangleGroup& petal = *Groups[2].Group;
        for (int n = 0; n < PetalCount; ++n) {
            const D3DXMATRIX world = PetalWorld(n);
            // A petal whose transform fails is skipped, and petal draws never affect the result.
            if (SUCCEEDED(device.SetTransform(D3DTS_WORLD, &world))) petal.Draw();
        }
    }
    device.SetTransform(D3DTS_WORLD, &card);
    return ok;
}
