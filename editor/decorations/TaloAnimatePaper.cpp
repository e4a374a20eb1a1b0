/*
 * Runs the shared particle machinery of the 3D decorations and the flat paper triangle built on
 * it. The constructor copies colours, texture names and the count, and Construct then calls the
 * overridable slots in a fixed order (light, texture names, textures, geometry, each particle and
 * its material) before resetting the clock. Each frame, Update advances the clock and, inside a
 * device scene, computes the fade and sets the camera and render states; TTaloPaper::Update then
 * moves, lights and draws every particle in turn. StepValue is the random-walk step beneath every
 * motion, and FadeAlpha reaches the pixels through each material's diffuse alpha.
 */
#include "TaloAnimatePaper.h"

#include "Paths.h"
#include "TaloAnimatePacked.h"
#include "TaloPublic.h"
#include "kvD3D.h"
#include "kvD3DX.h"
#include "kvD3DXFile.h"
#include "kvDx8.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace TaloAnimate {

float RandomBetween(float lo, float hi) {
    return TaloPublic::RandomFloat(hi, lo);
}

// ---- TTaloBasePaper ----

TTaloBasePaper::TTaloBasePaper(TkvDx8* dx8, uint32_t duration,
                               const TaloPublic::TTaloAnimatePar& par)
    : TTaloBaseAnimate(dx8, duration, par.Count) {
    Ready = false;
    // The count is taken again whatever the device did: the particles exist in any case.
    Count = LimitCount(par.Count);
    for (ZonFiles::TColor color : par.Colors) {
        D3DCOLORVALUE value;
        TaloPublic::ColorToD3DColor(color, value);
        Colors.push_back(value);
    }
    // Only the low byte of the flag is kept; any nonzero value makes InitMaterial ignore the
    // colour list.
    RandomColor = uint8_t(par.RandomColor & 0xFF);
    TextureList = par.Textures;
    // Particles and materials are sized to the limited count, and HasParticle checks indices
    // against Particles.
    Particles.resize(size_t(Count));
    Materials.resize(size_t(Count));
}

void TTaloBasePaper::Construct() {
    InitLight();
    // Texture names come before LoadTextures because that slot is where the sprites set
    // TextureList, TextureCount and SizeFactor.
    SetTextureNames();
    LoadTextures();
    BuildGeometry();
    for (int i = 0; i < Count; ++i) {
        InitParticle(i);
        InitMaterial(i);
    }
    Ready = Reset(0);
}

IDirect3DDevice8* TTaloBasePaper::Device() const {
    return Dx8 ? Dx8->Device.get() : nullptr;
}

bool TTaloBasePaper::SetWorld(const D3DMATRIX& world) {
    IDirect3DDevice8* device = Device();
    return device && SUCCEEDED(device->SetTransform(D3DTS_WORLD, &world));
}

bool TTaloBasePaper::Update(uint32_t time) {
    // Cleared first so that any early return below leaves TTaloPaper::Update drawing nothing this
    // frame.
    Drawing = false;
    const bool running = TTaloBaseAnimate::Update(time);
    // When WaitDeviceScene reports false, the fade, camera and states are left as they were and
    // only the clock's result is returned.
    if (!WaitDeviceScene(Dx8, true)) return running;
    const float fromEnd = std::fabs(float(Duration) - float(time));
    // Alpha ramps up from the start and down towards the end over FadeTime: with Duration 10000
    // and FadeTime 3000, time 1500 gives min(1500, 8500) / 3000 = 0.5, and time 9000 gives 1000 /
    // 3000 ≈ 0.33.
    FadeAlpha = std::clamp(std::min(float(time), fromEnd) / float(FadeTime), 0.0f, 1.0f);
    if (!running) return false;
    const bool camera = SetCamera();
    const bool states = SetRenderStates();
    Drawing = camera && states;
    return Drawing;
}

bool TTaloBasePaper::SetCamera() {
    IDirect3DDevice8* device = Device();
    return device && kvD3D::SetFrontCamera(*device, -0.001f, TaloPublic::ViewAspect, 5, 220);
}

bool TTaloBasePaper::SetRenderStates() {
    IDirect3DDevice8* device = Device();
    if (!device) return false;
    static const std::pair<D3DRENDERSTATETYPE, DWORD> renderStates[] = {
        {D3DRS_LIGHTING, 1},
        {D3DRS_AMBIENT, 0x00202020},
        {D3DRS_CULLMODE, D3DCULL_CCW},
        {D3DRS_SPECULARENABLE, 1},
        {D3DRS_ALPHATESTENABLE, 0},
        {D3DRS_ALPHABLENDENABLE, 1},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_ZWRITEENABLE, 1},
    };
    // Stage 0 takes colour and alpha from the lit diffuse colour, so the material alpha set from
    // FadeAlpha drives the SRCALPHA blend.
    static const std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> stageStates[] = {
        {D3DTSS_COLOROP, D3DTOP_SELECTARG1},
        {D3DTSS_COLORARG1, D3DTA_DIFFUSE},
        {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
        {D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
    };
    // Each call is made even after an earlier failure, because the call sits before && ok; the
    // result is false if any call failed.
    bool ok = SUCCEEDED(device->SetVertexShader(kvFVF_PosNormal));
    for (const auto& [state, value] : renderStates)
        ok = SUCCEEDED(device->SetRenderState(state, value)) && ok;
    for (const auto& [state, value] : stageStates)
        ok = SUCCEEDED(device->SetTextureStageState(0, state, value)) && ok;
    return ok;
}

void TTaloBasePaper::InitLight() {
    Light = D3DLIGHT8{};
    Light.Type = D3DLIGHT_DIRECTIONAL;
    Light.Diffuse = {1, 1, 1, 1};
    Light.Specular = {1, 1, 1, 1};
    Light.Ambient = {0, 0, 0, 0};
    Light.Position = {0, 0, 0};
    Light.Direction = {0.5f, 0.5f, 0.7f};
    Light.Range = 1.5f;
}

void TTaloBasePaper::InitMaterial(int index) {
    if (!HasParticle(index)) return;
    D3DCOLORVALUE color;
    // The list is used only when RandomColor is zero and the list has entries; an empty list falls
    // back to a random colour.
    if (RandomColor || Colors.empty())
        TaloPublic::RandomMaterialColor(color);
    else
        color = Colors[size_t(TaloPublic::Random(int(Colors.size())))];
    D3DMATERIAL8& material = Materials[size_t(index)];
    material = D3DMATERIAL8{};
    material.Diffuse = material.Ambient = color;
    material.Specular = {0.8f, 0.8f, 0.8f, 1.0f};
    // The glow is two thirds of the colour, alpha included: red 0.9 gives an emissive red of 0.6.
    material.Emissive = {color.r / 1.5f, color.g / 1.5f, color.b / 1.5f, color.a / 1.5f};
    material.Power = 4;
}

bool TTaloBasePaper::ApplyMaterial(int index) {
    IDirect3DDevice8* device = Device();
    if (!HasParticle(index) || !device) return false;
    // All three calls run before their results combine, and the light is set again for every
    // particle.
    const bool material = SUCCEEDED(device->SetMaterial(&Materials[size_t(index)]));
    const bool light = SUCCEEDED(device->SetLight(0, &Light));
    const bool enabled = SUCCEEDED(device->LightEnable(0, 1));
    return material && light && enabled;
}

void TTaloBasePaper::InitParticle(int index) {
    if (!HasParticle(index)) return;
    TTaloParticle& p = Particles[size_t(index)];
    p.Z = RandomBetween(20, 100);
    // The start lies inside the view at that depth: at Z = 50, h = 0.41421356 × 50 ≈ 20.71, and X
    // spans ±h × ViewAspect.
    const float h = TanEighthPi * p.Z, w = h * TaloPublic::ViewAspect;
    p.X = RandomBetween(-w, w);
    p.Y = RandomBetween(-h, h);
    p.VX = RandomBetween(-0.5f, 0.5f);
    p.VY = RandomBetween(-1, -0.5f);
    p.VZ = RandomBetween(-0.5f, 0.5f);
    p.AxisX = RandomBetween(-1, 1);
    p.AxisY = RandomBetween(-1, 1);
    p.AxisZ = RandomBetween(-1, 1);
    p.AxisSpeedX = RandomBetween(-0.2f, 0.2f);
    p.AxisSpeedY = RandomBetween(-0.2f, 0.2f);
    p.AxisSpeedZ = RandomBetween(-0.2f, 0.2f);
    p.Angle = RandomBetween(-Pi, Pi);
    p.AngleSpeed = RandomBetween(-0.03141593f, 0.03141593f);
}

bool TTaloBasePaper::StepValue(float& value, float& speed, float speedMin, float speedMax,
                               float accelMin, float accelMax, float valueMin, float valueMax,
                               int mode) {
    // The acceleration is added before the bounds are applied, so speed never leaves
    // speedMin..speedMax, even after a large random step.
    speed += RandomBetween(accelMin, accelMax);
    if (speed < speedMin) speed = speedMin;
    if (speed > speedMax) speed = speedMax;
    value += speed * StepFactor;
    if (mode == smClamp) {
        if (value < valueMin) value = valueMin;
        if (value > valueMax) value = valueMax;
    } else if (mode == smWrap) {
        bool wrapped = false;
        // Wrapping jumps to the opposite bound rather than carrying the overshoot: with bounds
        // ±20, a value of -20.1 becomes 20 and the call returns false.
        if (value < valueMin) value = valueMax, wrapped = true;
        if (value > valueMax) value = valueMin, wrapped = true;
        return !wrapped;
    }
    return true;
}

bool TTaloBasePaper::MoveParticle(int index) {
    if (!HasParticle(index)) return false;
    TTaloParticle& p = Particles[size_t(index)];
    // The wrap bounds are taken at depth Z + 4 × SizeFactor, which is wider than the visible frame
    // at Z: at Z = 50 and SizeFactor 1, h ≈ 22.37 against about 20.71.
    const float h = TanEighthPi * (4 * SizeFactor + p.Z), w = h * TaloPublic::ViewAspect;
    StepValue(p.X, p.VX, -0.08f, 0.08f, -0.006f, 0.006f, -w, w, smWrap);
    // Vertical speed is held to -0.12..-0.04, so Y always decreases, and on passing -h it restarts
    // at +h.
    StepValue(p.Y, p.VY, -0.12f, -0.04f, -0.006f, 0.006f, -h, h, smWrap);
    StepValue(p.Z, p.VZ, -0.08f, 0.08f, -0.006f, 0.006f, 23, 97, smClamp);
    StepValue(p.AxisX, p.AxisSpeedX, -0.1f, 0.1f, -0.001f, 0.001f, -1, 1, smClamp);
    StepValue(p.AxisY, p.AxisSpeedY, -0.1f, 0.1f, -0.001f, 0.001f, -1, 1, smClamp);
    StepValue(p.AxisZ, p.AxisSpeedZ, -0.1f, 0.1f, -0.001f, 0.001f, -1, 1, smClamp);
    // The angle speed is held to 0.05..0.1, so the spin never reverses, and smFree leaves the
    // angle itself unbounded.
    StepValue(p.Angle, p.AngleSpeed, 0.05f, 0.1f, -0.004f, 0.004f, 0, 0, smFree);
    // The fade is applied per particle through the material alpha, which ApplyMaterial then sets
    // on the device.
    Materials[size_t(index)].Diffuse.a = FadeAlpha;
    const D3DXVECTOR3 axis{p.AxisX, p.AxisY, p.AxisZ};
    D3DXMATRIX rotation, translation, world;
    D3DXMatrixRotationAxis(&rotation, &axis, p.Angle);
    D3DXMatrixTranslation(&translation, p.X, p.Y, p.Z);
    // Rotation comes first, then translation: the shape turns about its own centre before it is
    // placed at (X, Y, Z).
    D3DXMatrixMultiply(&world, &rotation, &translation);
    return SetWorld(world);
}

D3DXMATRIX TTaloBasePaper::SteerParticle(TTaloParticle& p, float speed) {
    // Yaw walks without bounds while pitch and roll are clamped, so the heading can turn fully
    // round but never tips far.
    StepValue(p.AxisX, p.AxisSpeedX, -0.04f, 0.04f, -0.004f, 0.004f, 0, 0, smFree);
    StepValue(p.AxisY, p.AxisSpeedY, -0.04f, 0.04f, -0.004f, 0.004f, -0.5f, 0.5f, smClamp);
    StepValue(p.AxisZ, p.AxisSpeedZ, -0.04f, 0.04f, -0.004f, 0.004f, -0.1f, 0.1f, smClamp);
    D3DXMATRIX heading;
    D3DXMatrixRotationYawPitchRoll(&heading, p.AxisX, p.AxisY, p.AxisZ);
    const D3DXVECTOR3 ahead{0, 0, -1};
    D3DXVECTOR4 velocity;
    D3DXVec3Transform(&velocity, &ahead, &heading);
    // VX, VY and VZ are overwritten, not accelerated: the direction comes entirely from the
    // heading and the size from `speed`.
    p.VX = velocity.x * speed, p.VY = velocity.y * speed, p.VZ = velocity.z * speed;
    return heading;
}

bool TTaloBasePaper::LoadTexture(const std::string& file, int slot) {
    if (slot < 0 || slot >= int(Textures.size())) return false;
    // The slot is released first, so a failed load leaves it empty.
    Textures[size_t(slot)].reset();
    IDirect3DDevice8* device = Device();
    const std::string found = talo::FindExistingFile(file);
    if (!device || found.empty()) return false;
    // Opaque black texels become fully transparent through the colour key; the texture keeps the
    // file's size in the default pool, and the result is true only when creation succeeded and the
    // slot holds a texture.
    return SUCCEEDED(D3DXCreateTextureFromFileExA(device, found.c_str(), D3DX_DEFAULT, D3DX_DEFAULT,
                                                  0, 0, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT,
                                                  D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0xFF000000,
                                                  nullptr, nullptr, &Textures[size_t(slot)])) &&
           Textures[size_t(slot)];
}

bool TTaloBasePaper::LoadPackedTexture(const std::string& file, int slot) {
    if (slot < 0 || slot >= int(Textures.size())) return false;
    return LoadPackedAlphaTexture(Device(), file, &Textures[size_t(slot)]);
}

void TTaloBasePaper::LoadTextures() {
    Textures.assign(size_t(std::max(TextureCount, 0)), nullptr);
    int loaded = 0;
    size_t at = 0;
    while (loaded < int(Textures.size())) {
        const size_t end = TextureList.find("\r\n", at);
        if (end == std::string::npos) break; // a last name without CR LF is not read
        const std::string name = TextureList.substr(at, end - at);
        at = end + 2;
        const std::string packed = talo::ChangeFileExt(name, ".bbb");
        // The packed version is used only when PackedTextures is set and a .bbb of the same name
        // exists in any letter case; otherwise the named picture is loaded.
        const bool ok = PackedTextures && talo::FileExistsAnyCase(packed)
                            ? LoadPackedTexture(packed, loaded)
                            : LoadTexture(name, loaded);
        // The first failure stops the list, so later names are never tried. For example, with
        // TextureCount 3 and a list of two names, each ending in CR LF, both load and TextureCount
        // becomes 2.
        if (!ok) break;
        ++loaded;
    }
    TextureCount = loaded;
}

// ---- TTaloPaper ----

void TTaloPaper::BuildGeometry() {
    // Two triangles on the same three corners, with opposite winding and the opposite sign in the
    // last argument; with counter-clockwise culling, one of them is drawn whichever side faces the
    // camera.
    Mesh = {{D3DPT_TRIANGLELIST,
             {
                 MakeVertex(-1, -1, 0, -0.1f, -0.1f, -1),
                 MakeVertex(0, 1, 0, 0, 0.1f, -1),
                 MakeVertex(1, -1, 0, 0.1f, -0.1f, -1),
                 MakeVertex(-1, -1, 0, -0.1f, -0.1f, 1),
                 MakeVertex(1, -1, 0, 0.1f, -0.1f, 1),
                 MakeVertex(0, 1, 0, 0, 0.1f, 1),
             }}};
}

bool TTaloPaper::Update(uint32_t time) {
    const bool running = TTaloBasePaper::Update(time);
    if (!running || !Drawing) return running; // outside a scene nothing is drawn
    for (int i = 0; i < Count; ++i)
        if (!MoveParticle(i) || !ApplyMaterial(i) || !DrawParticle(i)) return false;
    return true;
}

bool TTaloPaper::DrawParticle(int index) {
    // The index is not used: every particle draws the one shared mesh under the world transform
    // set by MoveParticle.
    return DrawMesh(Mesh);
}

} // namespace TaloAnimate
