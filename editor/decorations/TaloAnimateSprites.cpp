// The sprites' pictures, meshes, render states and drawing, and the rainbow's band texture.
// Their start values and motions are in TaloAnimateSpriteMotions.cpp.
#include "TaloAnimateSprites.h"

#include "TaloPublic.h"
#include "kvD3DX.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace TaloAnimate {

namespace {

// 30 * Degree is about 0.5236 radians.
constexpr float Degree = Pi / 180;

using TRenderStates = std::initializer_list<std::pair<D3DRENDERSTATETYPE, DWORD>>;
using TStageStates = std::initializer_list<std::pair<D3DTEXTURESTAGESTATETYPE, DWORD>>;

// Every state is set; true when all succeeded.
bool Apply(IDirect3DDevice8& device, TRenderStates states) {
    // The call sits before && ok so that an earlier failure cannot short-circuit it; every state
    // is still sent.
    bool ok = true;
    for (const auto& [state, value] : states)
        ok = SUCCEEDED(device.SetRenderState(state, value)) && ok;
    return ok;
}
bool Apply(IDirect3DDevice8& device, TStageStates states) {
    bool ok = true;
    for (const auto& [state, value] : states)
        ok = SUCCEEDED(device.SetTextureStageState(0, state, value)) && ok;
    return ok;
}

D3DVECTOR Plus(const D3DVECTOR& a, const D3DVECTOR& b, float k = 1) {
    return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z};
}

TTaloTexVertex At(const D3DVECTOR& p, const D3DVECTOR& n, float u, float v) {
    return MakeTexVertex(p.x, p.y, p.z, n.x, n.y, n.z, u, v);
}

// Whether the triangle's front (the side from which its corners run clockwise) lies towards
// `side`.
bool Faces(const TTaloTexVertex& a, const TTaloTexVertex& b, const TTaloTexVertex& c,
           const D3DVECTOR& side) {
    // n = (b − a) × (c − a), tested by its dot product with side. For a = (0,0,0), b = (1,0,0) and
    // c = (0,1,0), n is (0,0,1), so side (0,0,1) gives true; a degenerate triangle always gives
    // false.
    const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const float vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const D3DVECTOR n{uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
    return n.x * side.x + n.y * side.y + n.z * side.z > 0;
}

// A fan of four corners, wound so that its front lies towards `side`.
TTaloSpritePart Fan(std::vector<TTaloTexVertex> corners, const D3DVECTOR& side) {
    // Only the first three corners are tested. Reversing all four keeps the same quad but flips
    // its winding.
    if (!Faces(corners[0], corners[1], corners[2], side))
        std::reverse(corners.begin(), corners.end());
    return {D3DPT_TRIANGLEFAN, std::move(corners)};
}

const D3DVECTOR AxisX{1, 0, 0}, AxisY{0, 1, 0}, AxisZ{0, 0, 1}, Origin{0, 0, 0};

// A two-sided rectangle round `centre`, spanning `half1` along `axis1` (u) and `half2` along
// `axis2` (v), its front towards `facing`. Each corner's normal is the facing side's tilted by
// 0.2 towards the corner; u runs over u0..u1, v over 0..1. The front fan, then the back.
void AddTwoSided(TTaloSpriteMesh& mesh, const D3DVECTOR& centre, const D3DVECTOR& axis1,
                 float half1, const D3DVECTOR& axis2, float half2, const D3DVECTOR& facing,
                 float u0 = 0, float u1 = 1) {
    // The corners run round the rectangle in order, so the fan is a quad, not a bow tie.
    static const int corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    std::vector<TTaloTexVertex> front, back;
    for (const auto& [a, b] : corners) {
        const D3DVECTOR p = Plus(Plus(centre, axis1, float(a) * half1), axis2, float(b) * half2);
        // Normals stay unnormalised: the snow square's corner (1, 1) gets the front normal (0.2,
        // 0.2, −1) and the back normal (0.2, 0.2, 1).
        const D3DVECTOR tilt = Plus(Plus(Origin, axis1, 0.2f * float(a)), axis2, 0.2f * float(b));
        const float u = a < 0 ? u0 : u1, v = b < 0 ? 0.0f : 1.0f;
        front.push_back(At(p, Plus(tilt, facing), u, v));
        back.push_back(At(p, Plus(tilt, facing, -1), u, v));
    }
    // Reversed so the back winds opposite to the front; Fan still checks it against −facing.
    std::reverse(back.begin(), back.end());
    mesh.push_back(Fan(std::move(front), facing));
    mesh.push_back(Fan(std::move(back), {-facing.x, -facing.y, -facing.z}));
}

} // namespace

// ---- Pictures ----

void TTaloSnow::SetTextureNames() {
    // Defaults is virtual, so each subclass gives its own base name, count, size and packed flag
    // here.
    const TTaloSpriteDefaults defaults = Defaults();
    if (TextureList.empty()) {
        TextureList = MakeNameList(TaloPublic::WorkDirectory + "Animate" + defaults.BaseName,
                                   ".bmp", defaults.Count);
        TextureCount = defaults.Count;
    } else {
        TextureCount = CountLines(TextureList);
    }
    SizeFactor = defaults.Size;
    PackedTextures = defaults.Packed;
}

int16_t TTaloSnow::RandomTexture() const {
    return int16_t(TaloPublic::Random(std::max(TextureCount, 0)));
}

bool TTaloSnow::SetTexture(int slot) {
    IDirect3DDevice8* device = Device();
    return device && HasTexture(slot) && SUCCEEDED(device->SetTexture(0, Textures[size_t(slot)]));
}

// ---- Meshes ----

void TTaloSnow::BuildGeometry() {
    // Cleared so a rebuild replaces the mesh rather than appending to it; the square lies in the
    // XY plane with its front towards −Z.
    Sprite.clear();
    const float s = SizeFactor;
    AddTwoSided(Sprite, Origin, AxisX, s, AxisY, s, {0, 0, -1});
}

void TTaloBall1::BuildGeometry() {
    // The base call clears the mesh and adds the XY square; these calls add XZ and ZY squares,
    // giving six fans that cross at the origin.
    TTaloSnow::BuildGeometry();
    const float s = SizeFactor;
    AddTwoSided(Sprite, Origin, AxisX, s, AxisZ, s, {0, 1, 0});
    AddTwoSided(Sprite, Origin, AxisZ, s, AxisY, s, {-1, 0, 0});
}

void TTaloBall2::BuildGeometry() {
    Sprite.clear();
    const float s = SizeFactor;
    // Twelve vanes 30° apart, each an upright rectangle running from the axis to radius s and from
    // −s to s in height. For i = 3, out is (0, 0, 1) and side is (−1, 0, 0).
    for (int i = 0; i < 12; ++i) {
        const float b = float(i) * 30 * Degree;
        const D3DVECTOR out{std::cos(b), 0, std::sin(b)};
        const D3DVECTOR side{std::cos(b + 90 * Degree), 0, std::sin(b + 90 * Degree)};
        const D3DVECTOR rimTop{s * out.x, s, s * out.z}, rimBottom{s * out.x, -s, s * out.z};
        for (float sign : {1.0f, -1.0f}) {
            // Each side's normal leans 0.9 outwards and 0.3 towards that side; u runs from 0.1 at
            // the axis to 1 at the rim.
            const D3DVECTOR n = Plus({0.9f * out.x, 0, 0.9f * out.z}, side, 0.3f * sign);
            Sprite.push_back(Fan({At({0, s, 0}, n, 0.1f, 0), At(rimTop, n, 1, 0),
                                  At(rimBottom, n, 1, 1), At({0, -s, 0}, n, 0.1f, 1)},
                                 {sign * side.x, 0, sign * side.z}));
        }
    }
}

void TTaloLamp::BuildGeometry() {
    Sprite.clear();
    const float s = SizeFactor;
    // Twenty-four 15° strips of height 2s; u = i / 12 reaches 2 at the last strip. Each strip is a
    // single fan, with no winding check and no back.
    for (int i = 0; i < 24; ++i) {
        const float a = float(i) * 15 * Degree, a2 = float(i + 1) * 15 * Degree;
        const float c = std::cos(a), n = std::sin(a), c2 = std::cos(a2), n2 = std::sin(a2);
        const float u = float(i) / 12, u2 = float(i + 1) / 12; // the picture wraps twice
        Sprite.push_back({D3DPT_TRIANGLEFAN,
                          {MakeTexVertex(s * c, -s, s * n, c, -0.2f, n, u, 1),
                           MakeTexVertex(s * c, s, s * n, c, 0.2f, n, u, 0),
                           MakeTexVertex(s * c2, s, s * n2, c2, 0.2f, n2, u2, 0),
                           MakeTexVertex(s * c2, -s, s * n2, c2, -0.2f, n2, u2, 1)}});
    }
}

void TTaloButter1::BuildGeometry() {
    RightWing.clear();
    LeftWing.clear();
    const float s = SizeFactor;
    // Each wing is s by 2s in the XZ plane with its inner edge on x = 0, so DrawParticle's
    // rotation about Z hinges it at the body; the right wing takes u 0.5..1 and the left 0..0.5.
    AddTwoSided(RightWing, {s / 2, 0, 0}, AxisX, s / 2, AxisZ, s, {0, 1, 0}, 0.5f, 1);
    AddTwoSided(LeftWing, {-s / 2, 0, 0}, AxisX, s / 2, AxisZ, s, {0, 1, 0}, 0, 0.5f);
}

void TTaloFeather::BuildGeometry() {
    const float s = SizeFactor;
    std::vector<TTaloTexVertex> list;
    // Points lie on a quarter circle of radius s about (0, s): i = 0 sits at the origin and i = 10
    // (90°) at (s, s); u is i / 10.
    auto edge = [&](int i, float z, float v, bool front) {
        const float a = float(i) * 9 * Degree;
        const float ny = front ? -std::sin(a) : std::sin(a);
        return MakeTexVertex(s * std::sin(a), s * (1 - std::cos(a)), z, std::cos(a), ny, 0,
                             float(i) / 10, v);
    };
    // Two passes of ten segments, two triangles each, make 40 triangles on a ribbon 0.4s wide in
    // z.
    for (bool front : {true, false})
        for (int i = 0; i < 10; ++i) {
            // out points from the arc's centre (0, s) to the segment's middle: (s·sin m, s − s·cos
            // m) − (0, s), divided by s.
            const float middle = (float(i) + 0.5f) * 9 * Degree;
            // The front lies on the outside of the curve.
            const D3DVECTOR out{std::sin(middle), -std::cos(middle), 0};
            const D3DVECTOR side = front ? out : D3DVECTOR{-out.x, -out.y, 0};
            const TTaloTexVertex a = edge(i, -0.2f * s, 0, front), b = edge(i, 0.2f * s, 1, front),
                                 c = edge(i + 1, 0.2f * s, 1, front),
                                 d = edge(i + 1, -0.2f * s, 0, front);
            for (const auto& t : {std::array{a, b, c}, std::array{a, c, d}}) {
                // Each triangle is tested on its own and written with two corners swapped when it
                // faces away.
                if (Faces(t[0], t[1], t[2], side))
                    list.insert(list.end(), {t[0], t[1], t[2]});
                else
                    list.insert(list.end(), {t[0], t[2], t[1]});
            }
        }
    Sprite = {{D3DPT_TRIANGLELIST, std::move(list)}};
}

void TTaloRainBow::BuildGeometry() {
    // The radius is drawn anew on every build. With the size factor of 6.1 that SetTextureNames
    // sets, the band is 0.3 × 6.1 = 1.83 wide.
    InnerRadius = RandomBetween(0.5f, 0.6f) * 20;
    const float r = InnerRadius, outer = r + 0.3f * SizeFactor;
    auto inner = [&](int i) {
        // Step i sits at 135° − 4.5°·i, so i = 0..20 sweeps from 135° to 45°; v goes from 0 on the
        // inside to 1 at the rim, across the band's rows.
        const float c = (135 - 4.5f * float(i)) * Degree;
        return MakeTexVertex(r * std::cos(c), r * std::sin(c), 0, 0, 0, -1, float(i) / 20, 0);
    };
    auto rim = [&](int i) {
        const float c = (135 - 4.5f * float(i)) * Degree;
        return MakeTexVertex(outer * std::cos(c), outer * std::sin(c), 0, 0, 0, -1, float(i) / 20,
                             1);
    };
    std::vector<TTaloTexVertex> list;
    for (int i = 0; i < 20; ++i)
        list.insert(list.end(), {inner(i), rim(i), rim(i + 1), inner(i), rim(i + 1), inner(i + 1)});
    Sprite = {{D3DPT_TRIANGLELIST, std::move(list)}};
}

void TTaloBubble::BuildGeometry() {
    // A factor of 6.1 becomes 0.61 before the build, which is TTaloSnow's square, since neither
    // TTaloBalloon nor TTaloFlare overrides it.
    SizeFactor *= 0.1f;
    TTaloBalloon::BuildGeometry();
}

// ---- The rainbow's band ----

void TTaloRainBow::SetTextureNames() {
    TextureList = "No.bmp\r\n"; // one slot, filled by LoadTexture
    TextureCount = 1;
    SizeFactor = 6.1f;
    PackedTextures = 0;
}

bool TTaloRainBow::LoadTexture(const std::string&, int slot) {
    if (slot < 0 || slot >= int(Textures.size())) return false;
    // Emptied first, so any failure below leaves the slot empty.
    Textures[size_t(slot)].reset();
    IDirect3DDevice8* device = Device();
    LPDIRECT3DTEXTURE8 band;
    // Zero levels asks for a full mipmap chain; only level 0 is filled.
    if (!device || FAILED(D3DXCreateTexture(device, BandWidth, BandHeight, 0, 0, D3DFMT_A8R8G8B8,
                                            D3DPOOL_MANAGED, &band)))
        return false;
    D3DLOCKED_RECT locked;
    if (FAILED(band->LockRect(0, &locked, nullptr, 0))) return false;
    // Row d runs across the band: red, yellow, green, cyan, blue, magenta and back towards red,
    // while the brightness rises to 128 and falls back to 0. Along a row the ends fade.
    int red = 255, green = 0, blue = 0, brightness = 0;
    // Rows 0–15 raise brightness by 8 to 128; green reaches 240 by row 31; red falls to 15 by row
    // 47; blue reaches 240 by row 63; green returns to 0 by row 79 and red to 255 by row 95; rows
    // 96–127 take brightness down by 4 to 0.
    for (int d = 0; d < BandHeight; ++d) {
        if (d < 16)
            brightness += 8;
        else if (d < 32)
            green += 15;
        else if (d < 48)
            red -= 15;
        else if (d < 64)
            blue += 15;
        else if (d < 80)
            green -= 15;
        else if (d < 96)
            red += 15;
        else
            brightness -= 4;
        // At brightness 128, step is 15: level climbs to 240 over texels 0–15, holds to texel 48
        // and falls to 15 by texel 63. At row 0, brightness 8 gives step 0 and a clear row.
        const int step = brightness * 15 / 128;
        uint8_t level = 0;
        uint8_t* texel = static_cast<uint8_t*>(locked.pBits) + size_t(d) * size_t(locked.Pitch);
        for (int i = 0; i < BandWidth; ++i, texel += 4) {
            if (i < 16) level = uint8_t(level + step);
            if (i > 48) level = uint8_t(level - step);
            // A8R8G8B8 lies in memory as blue, green, red, alpha; alpha peaks at 128 × 240 / 256 =
            // 120.
            texel[0] = uint8_t(blue);
            texel[1] = uint8_t(green);
            texel[2] = uint8_t(red);
            texel[3] = uint8_t(brightness * level / 256);
        }
    }
    if (FAILED(band->UnlockRect(0))) return false;
    Textures[size_t(slot)] = std::move(band);
    return true;
}

// ---- Render states ----

namespace {

// Blending by the source alpha, with the picture's alpha times the lit alpha; true when the
// stage's alpha settings took.
bool SetBlending(IDirect3DDevice8& device) {
    // The render-state results are not counted; these states blend as source × alpha + destination
    // × (1 − alpha).
    Apply(device, TRenderStates{{D3DRS_ALPHABLENDENABLE, 1},
                                {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}});
    // Alpha is the texture's alpha times the diffuse alpha.
    return Apply(device, {{D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                          {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                          {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE}});
}

} // namespace

bool TTaloSnow::SetSnowStates() {
    TTaloPaper::SetRenderStates(); // the framework's; only what follows counts
    IDirect3DDevice8* device = Device();
    if (!device) return false;
    const bool format = SUCCEEDED(device->SetVertexShader(kvFVF_PosNormalTex));
    const bool filters =
        Apply(*device, {{D3DTSS_MAGFILTER, D3DTEXF_LINEAR}, {D3DTSS_MINFILTER, D3DTEXF_LINEAR}});
    // Reference 1 with greater-or-equal discards only alpha-0 texels, so they write no depth; the
    // result is not counted.
    Apply(*device, TRenderStates{{D3DRS_ALPHATESTENABLE, 1},
                                 {D3DRS_ALPHAREF, 1},
                                 {D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL}});
    const bool alpha = SetBlending(*device);
    const bool depth = SUCCEEDED(device->SetRenderState(D3DRS_ZWRITEENABLE, 1));
    return format && filters && alpha && depth;
}

bool TTaloSnow::SetTextureColourStates() {
    IDirect3DDevice8* device = Device();
    // SELECTARG1 of the texture shows the picture's colour, not the lit one.
    return device &&
           Apply(*device, {{D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_COLORARG1, D3DTA_TEXTURE}});
}

bool TTaloSnow::SetFlareStates() {
    // The full sprite states come first; the lines below then turn off the alpha test and depth
    // writes, and their results are not counted.
    const bool sprite = SetSnowStates();
    IDirect3DDevice8* device = Device();
    if (!device) return false;
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    const bool alpha = SetBlending(*device);
    device->SetRenderState(D3DRS_ZWRITEENABLE, 0); // the glows do not hide what lies behind
    return sprite && alpha;
}

bool TTaloSnow::SetRenderStates() {
    return SetSnowStates();
}

bool TTaloLeaf1::SetRenderStates() {
    const bool sprite = SetSnowStates();
    return SetTextureColourStates() && sprite;
}

bool TTaloButter2::SetRenderStates() {
    // After the leaf states, argument 1 becomes the diffuse colour, so SELECTARG1 shows the lit
    // material while the picture still gives alpha.
    const bool leaf = TTaloButter1::SetRenderStates();
    IDirect3DDevice8* device = Device();
    return device && SUCCEEDED(device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE)) &&
           leaf;
}

bool TTaloFlare::SetRenderStates() {
    return SetFlareStates();
}

bool TTaloFeather::SetRenderStates() {
    return SetFlareStates();
}

bool TTaloRainBow::SetRenderStates() {
    // Sets the glow states, then the band's own colours, then turns off the specular highlight.
    const bool flare = SetFlareStates();
    const bool colour = SetTextureColourStates();
    IDirect3DDevice8* device = Device();
    return device && SUCCEEDED(device->SetRenderState(D3DRS_SPECULARENABLE, 0)) && flare && colour;
}

// ---- Drawing ----

bool TTaloSnow::DrawParticle(int index) {
    // A bad index fails; a slot without a picture counts as drawn.
    if (!HasParticle(index)) return false;
    const int slot = Particles[size_t(index)].TextureIndex;
    if (!HasTexture(slot)) return true; // no picture, nothing to draw
    return SetTexture(slot) && DrawMesh(Sprite);
}

bool TTaloButter1::DrawParticle(int index) {
    if (!HasParticle(index)) return false;
    const TTaloParticle& p = Particles[size_t(index)];
    if (!HasTexture(p.TextureIndex)) return true;
    if (!SetTexture(p.TextureIndex)) return false;
    // The wings flap about the body, up to 0.45 pi each way.
    const float flap = std::sin(p.Angle) * 1.4137167f;
    // D3DX uses row vectors, so world = wing × heading × translation turns the wing about Z first,
    // then orients and places it; yaw, pitch and roll come from AxisX, AxisY and AxisZ.
    D3DXMATRIX heading, at, placed, wing, world;
    D3DXMatrixRotationYawPitchRoll(&heading, p.AxisX, p.AxisY, p.AxisZ);
    D3DXMatrixTranslation(&at, p.X, p.Y, p.Z);
    D3DXMatrixMultiply(&placed, &heading, &at);
    D3DXMatrixRotationZ(&wing, flap);
    D3DXMatrixMultiply(&world, &wing, &placed);
    if (!SetWorld(world) || !DrawMesh(RightWing)) return false;
    // The left wing turns the other way, mirroring the right.
    D3DXMatrixRotationZ(&wing, -flap);
    D3DXMatrixMultiply(&world, &wing, &placed);
    return SetWorld(world) && DrawMesh(LeftWing);
}

bool TTaloFlare::DrawParticle(int index) {
    if (!HasParticle(index)) return false;
    Materials[size_t(index)].Specular = {0, 0, 0, 0}; // applied from the next frame on
    // With Twinkle set, the picture changes on every draw.
    const int slot = Twinkle ? RandomTexture() : Particles[size_t(index)].TextureIndex;
    if (!HasTexture(slot) || Sprite.empty()) return true;
    return SetTexture(slot) && DrawPart(Sprite.front());
}

} // namespace TaloAnimate
