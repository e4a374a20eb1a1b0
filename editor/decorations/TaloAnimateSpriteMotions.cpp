// The start values and motions of the sprites that do not simply fall: rising balls, lanterns,
// balloons and bubbles, drifting leaves and flowers, swaying flowers, butterflies, the flares'
// chain, the firework and the rainbow.
#include "TaloAnimateSprites.h"

#include "TaloPublic.h"
#include "kvD3DX.h"

#include <algorithm>
#include <cmath>

namespace TaloAnimate {

namespace {

// Multiplies rotation by translation in that order. With D3DX's row-vector matrices this turns the
// shape about its own origin first and then moves it to (x, y, z); the other order would swing it
// round the view's origin instead.
D3DXMATRIX Placed(const D3DXMATRIX& rotation, float x, float y, float z) {
    D3DXMATRIX translation, world;
    D3DXMatrixTranslation(&translation, x, y, z);
    D3DXMatrixMultiply(&world, &rotation, &translation);
    return world;
}

// A bare move with no turn, for sprites whose squares keep facing the viewer.
D3DXMATRIX Translation(const TTaloParticle& p) {
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, p.X, p.Y, p.Z);
    return world;
}

// +1 when TaloPublic::Random(2) yields 0, otherwise -1. Used to mirror a position to either side
// of the view's middle.
float Sign() {
    return TaloPublic::Random(2) == 0 ? 1.0f : -1.0f;
}

// Half the height of the view at depth z.
float HalfHeight(float z) {
    // Callers widen this by TaloPublic::ViewAspect to get half the width. The bound grows with
    // depth, so deeper sprites have a larger frame to move in.
    return TanEighthPi * z;
}

// x wrapped within -limit..limit; `wrapped` notes that it was.
float Wrapped(float x, float limit, bool& wrapped) {
    // A value past one edge comes back at the opposite edge: with limit 10, x = 10.3 becomes -10.
    // The flag is only ever set, never cleared, so one flag can collect several calls, as the
    // butterflies do.
    if (x < -limit) return wrapped = true, limit;
    if (x > limit) return wrapped = true, -limit;
    return x;
}

// Start values of what rises from below the view: depth 20 to 100, anywhere across, just below
// the bottom edge, rising at 0.25 to 0.5 with a slow spin.
void InitRising(TTaloParticle& p, float s) {
    // Z is drawn first because the width and the start height both depend on it. Y lies a further
    // s below the bottom edge, so a sprite of size s starts wholly out of view.
    p.Z = RandomBetween(20, 100);
    const float w = HalfHeight(p.Z) * TaloPublic::ViewAspect;
    p.X = RandomBetween(-w, w);
    p.Y = -HalfHeight(p.Z) - s;
    p.VX = 0;
    p.VY = RandomBetween(0.25f, 0.5f);
    p.VZ = 0;
    p.AngleSpeed = RandomBetween(-0.0031415927f, 0.0031415927f);
}

} // namespace

// The guard comes before the base call and the indexing, so an index without a particle changes
// nothing.
void TTaloSnow::InitParticle(int index) {
    if (!HasParticle(index)) return;
    TTaloPaper::InitParticle(index);
    Particles[size_t(index)].TextureIndex = RandomTexture();
}

// ---- Balls with vanes and lanterns: rise and turn about the upright axis ----

TTaloLamp::TTaloLamp(TkvDx8* dx8, uint32_t duration, const TaloPublic::TTaloAnimatePar& par)
    : TTaloBall2(dx8, duration, par) {
    // Both values override the TTaloBall2 defaults. MoveParticle passes SpinSpeedMin to StepValue
    // for the turn, and InitMaterial copies Shininess into the material's Power.
    SpinSpeedMin = 0.01f;
    Shininess = 40;
}

// InitRising runs after the snow start values. Where both set the same fields, the rising position
// and speeds are the ones kept.
void TTaloBall2::InitParticle(int index) {
    if (!HasParticle(index)) return;
    TTaloSnow::InitParticle(index);
    InitRising(Particles[size_t(index)], SizeFactor);
}

// Power is written after the base material, so Shininess wins over whatever the base set.
void TTaloBall2::InitMaterial(int index) {
    if (!HasParticle(index)) return;
    TTaloSnow::InitMaterial(index);
    Materials[size_t(index)].Power = Shininess;
}

bool TTaloBall2::MoveParticle(int index) {
    if (!HasParticle(index)) return false;
    TTaloParticle& p = Particles[size_t(index)];
    // The bound is measured three units deeper and widened by the sprite's size. A ball therefore
    // leaves the frame fully before it wraps to the other end.
    const float h = HalfHeight(p.Z + 3) + SizeFactor;
    StepValue(p.Y, p.VY, 0.02f, 0.04f, -0.006f, 0.006f, -h, h, smWrap);
    StepValue(p.Angle, p.AngleSpeed, SpinSpeedMin, 0.02f, -0.004f, 0.004f, 0, 0, smFree);
    // Alpha is rewritten every step so the particle follows FadeAlpha.
    Materials[size_t(index)].Diffuse.a = FadeAlpha;
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, p.Angle);
    return SetWorld(Placed(turn, p.X, p.Y, p.Z));
}

// ---- Leaves and flowers that drift and flutter ----

bool TTaloLeaf2::MoveParticle(int index) {
    // X and Y wrap within the view while Z stays inside 21..99, just within the 20..100 start
    // depths.
    if (!HasParticle(index)) return false;
    TTaloParticle& p = Particles[size_t(index)];
    const float h = HalfHeight(p.Z + 3), w = h * TaloPublic::ViewAspect;
    StepValue(p.X, p.VX, -0.08f, 0.08f, -0.006f, 0.006f, -w, w, smWrap);
    StepValue(p.Y, p.VY, -0.12f, -0.04f, -0.006f, 0.006f, -h, h, smWrap);
    StepValue(p.Z, p.VZ, -0.08f, 0.08f, -0.006f, 0.006f, 21, 99, smClamp);
    StepValue(p.AxisX, p.AxisSpeedX, -0.1f, 0.1f, -0.01f, 0.01f, -1, 1, smClamp);
    StepValue(p.AxisY, p.AxisSpeedY, -0.1f, 0.1f, -0.01f, 0.01f, -1, 1, smClamp);
    // With AxisX and AxisY clamped to -1..1, the axis leans at most about 16 degrees from the
    // view's axis. For example, the axis (1, 1, 5) leans atan(1.414 / 5), about 15.8 degrees.
    p.AxisZ = 5; // the axis stays close to the view's
    StepValue(p.Angle, p.AngleSpeed, -0.1f, 0.1f, -0.004f, 0.004f, 0, 0, smFree);
    Materials[size_t(index)].Diffuse.a = FadeAlpha;
    const D3DXVECTOR3 axis{p.AxisX, p.AxisY, p.AxisZ};
    D3DXMATRIX rotation;
    D3DXMatrixRotationAxis(&rotation, &axis, p.Angle);
    return SetWorld(Placed(rotation, p.X, p.Y, p.Z));
}

// d lies in 36..52. A draw u of 0.0625 gives pow(u, 0.25) = 0.5, so about 94% of flowers land in
// the outer half of each range. X stays within ±0.45·d and Y within ±0.35·d.
void TTaloFlower2::InitParticle(int index) {
    if (!HasParticle(index)) return;
    TTaloSnow::InitParticle(index);
    TTaloParticle& p = Particles[size_t(index)];
    // The fourth root pushes the flowers towards the edges of the frame.
    const float d = RandomBetween(16, 32) + 20;
    p.X = Sign() * std::pow(RandomBetween(0, 1), 0.25f) * d * 0.45f;
    p.Y = Sign() * std::pow(RandomBetween(0, 1), 0.25f) * d * 0.35f;
    p.Z = d;
    p.AxisX = RandomBetween(0, 2); // sway radii
    p.AxisY = RandomBetween(0, 2);
    p.VX = RandomBetween(0, 10); // sway phases
    p.VY = RandomBetween(0, 10);
    p.AxisSpeedX = RandomBetween(0.1f, 0.2f);
    p.AxisSpeedY = RandomBetween(0.1f, 0.2f);
    p.TextureIndex = RandomTexture();
}

// The home X and Y never change. The flower only sways round them by sin and cos of its phases
// times its radii, and the radii stay within ±0.5·SizeFactor.
bool TTaloFlower2::MoveParticle(int index) {
    if (!HasParticle(index)) return false;
    TTaloParticle& p = Particles[size_t(index)];
    const float s = SizeFactor;
    StepValue(p.AxisX, p.AxisSpeedX, -0.1f, 0.1f, -0.01f, 0.01f, -0.5f * s, 0.5f * s, smClamp);
    StepValue(p.AxisY, p.AxisSpeedY, -0.1f, 0.1f, -0.01f, 0.01f, -0.5f * s, 0.5f * s, smClamp);
    p.VX += RandomBetween(0.03f, 0.06f) * StepFactor;
    p.VY += RandomBetween(0.03f, 0.06f) * StepFactor;
    p.AxisZ = 5;
    // The nod about the x axis stays within ±0.1.
    StepValue(p.Angle, p.AngleSpeed, -0.02f, 0.02f, -0.01f, 0.01f, -0.1f, 0.1f, smClamp);
    Materials[size_t(index)].Diffuse.a = FadeAlpha;
    D3DXMATRIX nod;
    D3DXMatrixRotationX(&nod, p.Angle);
    return SetWorld(
        Placed(nod, p.X + std::sin(p.VX) * p.AxisX, p.Y + std::cos(p.VY) * p.AxisY, p.Z));
}

// ---- Butterflies ----

bool TTaloButter1::MoveParticle(int index) {
    // One flag serves all three checks. Any wrap across, any wrap up or down, or any reset of
    // depth makes the butterfly reappear with a new texture.
    if (!HasParticle(index)) return false;
    TTaloParticle& p = Particles[size_t(index)];
    const float s = SizeFactor;
    const float h = HalfHeight(p.Z + 3), w = h * TaloPublic::ViewAspect;
    bool renewed = false;
    p.X = Wrapped(p.X + p.VX * StepFactor, w, renewed);
    p.Y = Wrapped(p.Y + p.VY * StepFactor, h, renewed);
    p.Z += p.VZ * StepFactor;
    // Leaving the depth range on either side, too near or deeper than 30, puts it back at 30.
    if (p.Z < 5 - s || p.Z > 30) p.Z = 30, renewed = true; // never deeper than 30
    SteerParticle(p, 1.0f / 18);
    StepValue(p.Angle, p.AngleSpeed, 0.16f, 0.2f, -0.02f, 0.02f, 0, 0, smFree); // the flap
    // Fade out towards the far limit and the near one.
    const float far = std::clamp((30 - s - p.Z) / (3 * s), 0.0f, 1.0f);
    // With s = 1, `far` is 1 up to Z = 26 and 0 from Z = 29 on. `near` is 0 at Z = 4 and reaches 1
    // at Z = 7. Their product fades the butterfly at both ends.
    const float near = std::clamp((p.Z - (5 - s)) / (3 * s), 0.0f, 1.0f);
    Materials[size_t(index)].Diffuse.a = FadeAlpha * far * near;
    if (renewed) p.TextureIndex = RandomTexture();
    return true;
}

// ---- Flares and twinkling stars: a chain through a light source ----

TTaloFlareStar::TTaloFlareStar(TkvDx8* dx8, uint32_t duration,
                               const TaloPublic::TTaloAnimatePar& par)
    : TTaloFlare(dx8, duration, par) {
    // Twinkle is the only thing these stars change from the flares.
    Twinkle = true;
}

void TTaloFlare::InitParticle(int index) {
    if (!HasParticle(index)) return;
    TTaloParticle& p = Particles[size_t(index)];
    // The whole particle is reset first, so nothing from a previous run survives.
    p = TTaloParticle{};
    // Particle 0 is the light source and always starts at the far depth, 100.
    const float a = index == 0 ? 100 : RandomBetween(20, 100);
    // b lies in 0.0081..0.2401, so X stays within about ±0.108·a of the middle.
    const float b = std::pow(RandomBetween(0.3f, 0.7f), 4.0f);
    p.X = Sign() * b * a * 0.45f;
    p.Y = a * RandomBetween(1, 1.2f) * 0.4f;
    p.Z = a;
    // Every particle gets an axis, but MoveParticle reads only particle 0's, as the chain's slope.
    p.AxisX = RandomBetween(-1, 1);
    p.AxisY = RandomBetween(-1, -0.2f);
    p.AxisSpeedX = p.AxisSpeedY = -0.1f;
    p.TextureIndex = RandomTexture();
}

// Particle 0 has to move before the others in a frame; otherwise they follow its slope and
// position from the previous frame.
bool TTaloFlare::MoveParticle(int index) {
    if (!HasParticle(index)) return false;
    TTaloParticle& p = Particles[size_t(index)];
    const TTaloParticle& light = Particles[0];
    if (index == 0) { // the light source turns the chain
        StepValue(p.AxisX, p.AxisSpeedX, -0.01f, 0.01f, -0.003f, 0.003f, -0.5f, 0.5f, smClamp);
        StepValue(p.AxisY, p.AxisSpeedY, -0.01f, 0.01f, -0.003f, 0.003f, 0.6f, 1, smClamp);
    } else {
        if (!StepValue(p.Z, p.VZ, -0.4f, 0.4f, -0.04f, 0.04f, 20, 100, smWrap))
            p.TextureIndex = RandomTexture();
        // Each other particle lies on the line through the light with slope light.Axis. With the
        // light at Z = 100, X = 5 and AxisX = 0.2, a particle at Z = 60 gets X = -40·0.2 + 5 = -3.
        p.X = (p.Z - light.Z) * light.AxisX + light.X;
        p.Y = (p.Z - light.Z) * light.AxisY + light.Y;
    }
    Materials[size_t(index)].Diffuse.a = FadeAlpha;
    return SetWorld(Translation(p)); // the squares always face the viewer
}

// ---- The firework ----

TTaloFlareSalute::TTaloFlareSalute(TkvDx8* dx8, uint32_t duration,
                                   const TaloPublic::TTaloAnimatePar& par)
    : TTaloFlare(dx8, duration, par) {
    Twinkle = true;
}

void TTaloFlareSalute::InitParticle(int index) {
    if (!HasParticle(index)) return;
    TTaloParticle& p = Particles[size_t(index)];
    p = TTaloParticle{};
    p.X = 0;
    // Every particle starts at the same point, the rocket's launch place, at depth 150.
    p.Y = -(SizeFactor + 153);
    p.Z = 150;
    p.VY = 3.1f;
    // At StepFactor 1, dropping VY from 3.1 to below 0.3 takes about 2.8 / 0.026, roughly 108
    // steps.
    p.TurnSpeed = RandomBetween(0, 0.002f) - 0.027f; // the climb slows by this each step
    // Only particle 0's Turn is read when moving, so it shifts the whole firework sideways by up
    // to ±47.25.
    p.Turn = RandomBetween(-0.7f, 0.7f) * 150 * 0.45f;
    p.Angle = RandomBetween(0, 2 * Pi);
    const float burst = RandomBetween(0, 0.7f) + 0.8f;
    p.VX = std::sin(p.Angle) * burst;
    p.VZ = std::cos(p.Angle) * burst;
    p.TextureIndex = RandomTexture();
    // The material is reset too, so every new rocket starts from fresh material values.
    InitMaterial(index);
}

bool TTaloFlareSalute::MoveParticle(int index) {
    if (!HasParticle(index)) return false;
    TTaloParticle& p = Particles[size_t(index)];
    p.Y += p.VY * StepFactor;
    p.VY += p.TurnSpeed * StepFactor;
    if (p.VY < 0.3f) { // past the top of the climb: the sparks spread and fall slowly
        // The new deceleration lies in -0.018..-0.003. It never passes the -0.02 test again, so
        // the gentler fall is chosen once per spark.
        if (p.TurnSpeed < -0.02f) p.TurnSpeed = RandomBetween(-0.015f, 0) - 0.003f;
        p.X += p.VX * StepFactor;
        p.Z += p.VZ * StepFactor;
        p.VX *= 0.99f;
        p.VZ *= 0.99f;
    }
    // At VY = 0 the spark shows full FadeAlpha, and at VY = -1 half of it.
    Materials[size_t(index)].Diffuse.a = FadeAlpha * (2 - std::fabs(p.VY)) / 2;
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, p.X + Particles[0].Turn, p.Y, p.Z);
    return SetWorld(world);
}

bool TTaloFlareSalute::DrawParticle(int index) {
    // While particle 0 is still climbing, only it is drawn. The others share its path until the
    // burst, so particle 0 alone stands for the rocket.
    if (index > 0 && HasParticle(index) && Particles[0].VY > 0.3f) return true; // the rocket
    return TTaloFlare::DrawParticle(index);
}

bool TTaloFlareSalute::Update(uint32_t time) {
    const bool running = TTaloFlare::Update(time);
    // none_of is true on an empty list, which is why the emptiness check follows. The loop runs up
    // to Count, and InitParticle skips indexes without a particle.
    const bool falling = std::none_of(Particles.begin(), Particles.end(),
                                      [](const TTaloParticle& p) { return p.VY > -1; });
    if (falling && !Particles.empty())
        for (int i = 0; i < Count; ++i)
            InitParticle(i); // every spark has fallen: a new rocket
    return running;
}

// ---- The rainbow ----

void TTaloRainBow::InitParticle(int index) {
    if (!HasParticle(index)) return;
    TTaloParticle& p = Particles[size_t(index)];
    p = TTaloParticle{};
    const float b = std::pow(RandomBetween(0.3f, 0.7f), 4.0f);
    p.X = Sign() * b * 20 * 0.45f;
    p.Y = -6;
    p.Z = 20;
    // The lean is chosen by the side: a rainbow right of the middle gets a Tilt in 0..0.25π, one
    // on the left in -0.25π..0.
    p.Tilt = p.X >= 0 ? RandomBetween(0, 0.25f) * Pi : RandomBetween(-0.25f, 0) * Pi;
    p.Angle = RandomBetween(-0.1f, 0.1f) * Pi;
    p.AngleSpeed = RandomBetween(-0.1f, 0.1f);
    p.TextureIndex = RandomTexture();
}

bool TTaloRainBow::MoveParticle(int index) {
    if (!HasParticle(index)) return false;
    TTaloParticle& p = Particles[size_t(index)];
    D3DXMATRIX rock;
    D3DXMatrixRotationZ(&rock, p.Angle + p.Tilt);
    // The matrix is built before Angle is stepped, so each frame shows the angle from the previous
    // step.
    const D3DXMATRIX world = Placed(rock, p.X, p.Y, p.Z);
    StepValue(p.Angle, p.AngleSpeed, -0.01f, 0.01f, -0.002f, 0.002f, -0.1f * Pi, 0.1f * Pi,
              smClamp);
    Materials[size_t(index)].Diffuse.a = FadeAlpha;
    return SetWorld(world);
}

// ---- Balloons and bubbles ----

void TTaloBalloon::InitParticle(int index) {
    if (!HasParticle(index)) return;
    TTaloSnow::InitParticle(index);
    // Balloons start as the rising balls do; they differ only in moving without a turn.
    InitRising(Particles[size_t(index)], SizeFactor);
}

bool TTaloBalloon::MoveParticle(int index) {
    if (!HasParticle(index)) return false;
    TTaloParticle& p = Particles[size_t(index)];
    const float h = HalfHeight(p.Z + 3) + SizeFactor, w = h * TaloPublic::ViewAspect;
    StepValue(p.X, p.VX, -0.08f, 0.08f, -0.006f, 0.006f, -w, w, smWrap);
    // The bound here also includes SizeFactor, so a balloon wraps only once it is fully out of the
    // frame.
    StepValue(p.Y, p.VY, 0.02f, 0.04f, -0.006f, 0.006f, -h, h, smWrap);
    Materials[size_t(index)].Diffuse.a = FadeAlpha;
    return SetWorld(Translation(p));
}

bool TTaloBubble::MoveParticle(int index) {
    if (!HasParticle(index)) return false;
    TTaloParticle& p = Particles[size_t(index)];
    const float h = HalfHeight(p.Z + 3) + SizeFactor, w = h * TaloPublic::ViewAspect;
    StepValue(p.X, p.VX, -0.02f, 0.02f, -0.006f, 0.006f, -w, w, smWrap);
    const bool rising = StepValue(p.Y, p.VY, 0.02f, 0.64f, 0.001f, 0.001f, -h, h, smWrap);
    if (!rising && p.Y == -h) { // over the top: again from the source, which now and then moves
        // SourceX is shared by all bubbles. When Random(1000) falls below 200, the source jumps
        // somewhere within ±0.7 of the half width, and later bubbles follow it.
        if (TaloPublic::Random(1000) < 200) SourceX = RandomBetween(-0.7f * w, 0.7f * w);
        p.X = SourceX;
        // The rise starts slow again from the source.
        p.VY = RandomBetween(0.005f, 0.01f);
    }
    Materials[size_t(index)].Diffuse.a = FadeAlpha;
    return SetWorld(Translation(p));
}

} // namespace TaloAnimate
