#include "TaloExchangeAlpha.h"

#include "TaloExchangeTexture.h"
#include "kvDx8.h"

#include <cmath>
#include <vector>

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
    return CanDrawInOnePass() ? DrawInOnePass() : DrawGroupsBackToFront();
}

// The back picture, drawn first, blends with what lies behind it wherever it is not opaque; one
// draw cannot do that. A fade gone to nothing leaves the back picture alone.
bool TTaloExchangeAlpha::CanDrawInOnePass() const {
    return OnePass && HasDevice() && Groups.size() == 2 && Groups[0].Texture && Groups[1].Texture &&
           SecondTexture && SecondTexture->Opaque &&
           Groups[0].Group->VertexCount() == Groups[1].Group->VertexCount() &&
           (Groups[0].Group->Vertices()[0].color >> 24) != 0;
}

namespace {

// A vertex of format 0x252: the first picture's quad with both pictures' texture coordinates.
struct TMixedVertex {
    float x, y, z, nx, ny, nz;
    D3DCOLOR color;
    float u, v, u1, v1;
};
static_assert(sizeof(TMixedVertex) == 44);

// Stage states set for one draw and given back their earlier values afterwards.
class TStageStates {
public:
    explicit TStageStates(IDirect3DDevice8& device) : device_(device) {}
    ~TStageStates() {
        for (auto at = set_.rbegin(); at != set_.rend(); ++at)
            device_.SetTextureStageState(at->Stage, at->Type, at->Before);
    }
    bool Set(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
        DWORD before = 0;
        if (FAILED(device_.GetTextureStageState(stage, type, &before))) return false;
        set_.push_back({stage, type, before});
        return SUCCEEDED(device_.SetTextureStageState(stage, type, value));
    }

private:
    struct TSet {
        DWORD Stage;
        D3DTEXTURESTAGESTATETYPE Type;
        DWORD Before;
    };
    IDirect3DDevice8& device_;
    std::vector<TSet> set_;
};

} // namespace

// The two pictures drawn apart give, per pixel, a·min(t1 + s, 1) + (1 − a)·min(t2 + s, 1): each
// picture's texel t plus the specular s, clamped, then the first over the second at its alpha a.
// The stages compute the same: stage 0 the first picture lit into TEMP with a as its alpha,
// stage 1 the second lit, stage 2 the mix, stage 3 takes s off again, since the device adds it
// once more after the last stage. Both quads fill the view alike, so the first one's corners
// carry the second picture's window as their second texture coordinate.
bool TTaloExchangeAlpha::DrawInOnePass() {
    IDirect3DDevice8& device = *Dx8->Device;
    const auto& front = Groups[0].Group->Vertices();
    const auto& back = Groups[1].Group->Vertices();
    std::vector<TMixedVertex> vertices(front.size());
    for (size_t i = 0; i < front.size(); ++i) {
        const TkvVertex& f = front[i];
        vertices[i] = {f.x, f.y, f.z, f.nx, f.ny, f.nz, f.color, f.u, f.v, back[i].u, back[i].v};
    }
    if (!Dx8->InScene) return false;
    // The mix is the whole picture: nothing behind it shows through, nothing is cut away.
    DWORD blending = 0, testing = 0;
    bool ok = SUCCEEDED(device.GetRenderState(D3DRS_ALPHABLENDENABLE, &blending)) &&
              SUCCEEDED(device.GetRenderState(D3DRS_ALPHATESTENABLE, &testing)) &&
              SUCCEEDED(device.SetTexture(0, Groups[0].Texture)) &&
              SUCCEEDED(device.SetTexture(1, Groups[1].Texture)) &&
              SUCCEEDED(device.SetVertexShader(kvFVF_PosNormalDiffuseTex2)) &&
              SUCCEEDED(device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0)) &&
              SUCCEEDED(device.SetRenderState(D3DRS_ALPHATESTENABLE, 0));
    {
        TStageStates stages(device);
        const struct {
            DWORD Stage;
            D3DTEXTURESTAGESTATETYPE Type;
            DWORD Value;
        } cascade[] = {
            {0, D3DTSS_COLOROP, D3DTOP_ADD},
            {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},
            {0, D3DTSS_COLORARG2, D3DTA_SPECULAR},
            {0, D3DTSS_RESULTARG, D3DTA_TEMP},
            {1, D3DTSS_COLOROP, D3DTOP_ADD},
            {1, D3DTSS_COLORARG1, D3DTA_TEXTURE},
            {1, D3DTSS_COLORARG2, D3DTA_SPECULAR},
            {1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
            {1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
            {1, D3DTSS_TEXCOORDINDEX, 1},
            {1, D3DTSS_MAGFILTER, D3DTEXF_LINEAR},
            {1, D3DTSS_MINFILTER, D3DTEXF_LINEAR},
            {2, D3DTSS_COLOROP, D3DTOP_LERP},
            {2, D3DTSS_COLORARG0, D3DTA_TEMP | D3DTA_ALPHAREPLICATE},
            {2, D3DTSS_COLORARG1, D3DTA_TEMP},
            {2, D3DTSS_COLORARG2, D3DTA_CURRENT},
            {2, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
            {2, D3DTSS_ALPHAARG1, D3DTA_TEMP},
            {3, D3DTSS_COLOROP, D3DTOP_SUBTRACT},
            {3, D3DTSS_COLORARG1, D3DTA_CURRENT},
            {3, D3DTSS_COLORARG2, D3DTA_SPECULAR},
            {3, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
            {3, D3DTSS_ALPHAARG1, D3DTA_CURRENT},
        };
        for (const auto& c : cascade)
            ok = stages.Set(c.Stage, c.Type, c.Value) && ok;
        ok = ok && SUCCEEDED(device.DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(vertices.size() / 3),
                                                    vertices.data(), sizeof(TMixedVertex)));
    }
    // What draws next finds the states the pictures are drawn with apart.
    const bool restored = SUCCEEDED(device.SetTexture(1, nullptr)) &&
                          SUCCEEDED(device.SetVertexShader(kvFVF_PosNormalDiffuseTex)) &&
                          SUCCEEDED(device.SetRenderState(D3DRS_ALPHABLENDENABLE, blending)) &&
                          SUCCEEDED(device.SetRenderState(D3DRS_ALPHATESTENABLE, testing));
    return ok && restored;
}
