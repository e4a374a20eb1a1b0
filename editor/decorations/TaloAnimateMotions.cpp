// The motions of the lit shapes that do not fall: the rising flower, the orbiting stars, the
// plane, the boat and the shots (arrows and pinwheels).
#include "TaloAnimateShapes.h"

#include "TaloPublic.h"
#include "kvD3DX.h"

#include <algorithm>
#include <cmath>

namespace TaloAnimate {

namespace {

D3DXMATRIX Translated(const D3DXMATRIX& rotation, const TTaloParticle& p) {
    D3DXMATRIX translation, world;
    D3DXMatrixTranslation(&translation, p.X, p.Y, p.Z);
    D3DXMatrixMultiply(&world, &rotation, &translation);
    return world;
}

// Depth beyond which a plane, boat or shot fades: the far end of its track.
float DistanceFade(float z, float s) {
    return std::min(1.0f, (100 - z) / (63 * s));
}

// x wrapped within -limit..limit.
float Wrapped(float x, float limit) {
    if (x < -limit) return limit;
    if (x > limit) return -limit;
    return x;
}

// Planes and boats that pass the viewer start again far away; those that leave at the far end
// come back in the middle.
float RenewedDepth(float z, float s) {
    if (z < 5 - s) return 100;
    if (z > 100) return 20;
    return z;
}

} // namespace

// ---- The petal flower: rises, turns and opens ----

bool TTaloPetalFlower::MoveParticle(int index) {
    if (!HasParticle(index)) return false;
    TTaloParticle& p = Particles[size_t(index)];
    const float s = SizeFactor;
    const float h = TanEighthPi * (p.Z + 3) + s;
    StepValue(p.Y, p.VY, 0.02f, 0.04f, -0.006f, 0.006f, 0, 0, smFree);
    if (p.Y > h) {
        InitParticle(index); // a flower above the frame starts again below it
        p.Y = -(TanEighthPi * (p.Z + 3) + s);
    }
    StepValue(p.Z, p.VZ, -0.08f, 0.08f, -0.006f, 0.006f, 21, 99, smClamp);
    p.AxisX = p.AxisY = p.AxisZ = 0;
    StepValue(p.Angle, p.AngleSpeed, 0.02f, 0.04f, -0.004f, 0.004f, 0, 0, smFree);
    Materials[size_t(index)].Diffuse.a = FadeAlpha;
    const float side = TanEighthPi * (p.Z + 3) - s;
    TTaloParticle kept = p;
    kept.X = std::clamp(p.X, -side, side);
    D3DXMATRIX turn;
    D3DXMatrixRotationY(&turn, p.Angle);
    flowerWorld_[size_t(index)] = Translated(turn, kept);
    frameHeight_[size_t(index)] = h;
    return true;
}

bool TTaloPetalFlower::DrawParticle(int index) {
    if (!HasParticle(index)) return false;
    const TTaloParticle& p = Particles[size_t(index)];
    const float h = frameHeight_[size_t(index)];
    // The petals lean from -0.05 pi at the bottom of the frame to -0.3 pi at its top.
    const float tilt = (-0.05f - (p.Y + h) * 0.25f / (2 * h)) * Pi;
    D3DXMATRIX lean, around, world;
    D3DXMatrixRotationZ(&lean, tilt);
    for (int petal = 0; petal < 6; ++petal) {
        D3DXMatrixRotationY(&around, float(petal) * 60 * Pi / 180);
        D3DXMatrixMultiply(&world, &lean, &around);
        D3DXMatrixMultiply(&world, &world, &flowerWorld_[size_t(index)]);
        if (!SetWorld(world) || !DrawMesh(Mesh)) return false;
    }
    return true;
}

// ---- The four- and eight-point stars: circle the view axis and pulse ----

void TTaloStar4::InitParticle(int index) {
    if (!HasParticle(index)) return;
    TTaloPaper::InitParticle(index);
    TTaloParticle& p = Particles[size_t(index)];
    p.VX = RandomBetween(-Pi, Pi);                   // the orbit angle
    p.VY = RandomBetween(-0.03141593f, 0.03141593f); // its speed
}

bool TTaloStar4::MoveParticle(int index) {
    if (!HasParticle(index)) return false;
    TTaloParticle& p = Particles[size_t(index)];
    const float r = std::sqrt(p.X * p.X + p.Y * p.Y);
    p.X = std::sin(p.VX) * r;
    p.Y = std::cos(p.VX) * r;
    StepValue(p.VX, p.VY, 0.01f, 0.02f, -0.004f, 0.004f, 0, 0, smFree);
    StepValue(p.Z, p.VZ, -0.08f, 0.08f, -0.006f, 0.006f, 21, 99, smClamp);
    p.AxisX = p.AxisY = p.AxisZ = 0;
    StepValue(p.Angle, p.AngleSpeed, 0.02f, 0.04f, -0.004f, 0.004f, 0, 0, smFree);
    Materials[size_t(index)].Diffuse.a = FadeAlpha;
    const float scale = std::cos(std::sin(p.Angle));
    D3DXMATRIX scaling;
    D3DXMatrixScaling(&scaling, scale, scale, scale);
    return SetWorld(Translated(scaling, p));
}

// ---- The plane and the boat ----

namespace {

// Yaw, pitch and roll (the axis fields) anywhere.
void InitHeading(TTaloParticle& p) {
    p.AxisX = RandomBetween(-Pi, Pi);
    p.AxisY = RandomBetween(-Pi, Pi);
    p.AxisZ = RandomBetween(-Pi, Pi);
}

} // namespace

void TTaloPlane::InitParticle(int index) {
    if (!HasParticle(index)) return;
    TTaloPaper::InitParticle(index);
    InitHeading(Particles[size_t(index)]);
}

bool TTaloPlane::MoveParticle(int index) {
    if (!HasParticle(index)) return false;
    TTaloParticle& p = Particles[size_t(index)];
    const float s = SizeFactor;
    const float h = TanEighthPi * (p.Z + 3), w = h * TaloPublic::ViewAspect;
    p.X += p.VX * StepFactor;
    p.Y += p.VY * StepFactor;
    p.Z += p.VZ * StepFactor;
    p.X = Wrapped(p.X, w);
    p.Y = Wrapped(p.Y, h);
    p.Z = RenewedDepth(p.Z, s);
    const D3DXMATRIX turn = SteerParticle(p, 1.0f / 8); // the plane flies nose first
    Materials[size_t(index)].Diffuse.a = FadeAlpha * DistanceFade(p.Z, s);
    return SetWorld(Translated(turn, p));
}

void TTaloShip::InitParticle(int index) {
    if (!HasParticle(index)) return;
    TTaloPaper::InitParticle(index);
    InitHeading(Particles[size_t(index)]);
}

bool TTaloShip::MoveParticle(int index) {
    if (!HasParticle(index)) return false;
    TTaloParticle& p = Particles[size_t(index)];
    const float s = SizeFactor;
    const float h = TanEighthPi * (2 * s + p.Z), w = h * TaloPublic::ViewAspect + s;
    p.X = Wrapped(p.X + p.VX * StepFactor, w);
    p.Y = -5;
    p.Z = RenewedDepth(p.Z + p.VZ * StepFactor, s);
    StepValue(p.AxisY, p.AxisSpeedY, -0.04f, 0.04f, -0.004f, 0.004f, 0, 0, smFree);
    p.VX = -std::sin(p.AxisY) / 18;
    p.VZ = -std::cos(p.AxisY) / 18;
    Materials[size_t(index)].Diffuse.a = FadeAlpha;
    D3DXMATRIX heading;
    D3DXMatrixRotationY(&heading, p.AxisY);
    return SetWorld(Translated(heading, p));
}

// ---- Arrows and pinwheels ----

void TTaloArrow::InitShot(int index, float spinMin, float spinMax) {
    if (!HasParticle(index)) return;
    TTaloPaper::InitParticle(index);
    TTaloParticle& p = Particles[size_t(index)];
    const float d = TanEighthPi * 50, a = TaloPublic::ViewAspect;
    p.X = RandomBetween(-d * a, d * a);
    p.Y = RandomBetween(-d, d);
    // Not straight at the viewer's eye: once more when it would come through the middle.
    if (std::fabs(p.X) < 0.18f * d * a && std::fabs(p.Y) < 0.18f * d) {
        p.X = RandomBetween(-d * a, d * a);
        p.Y = RandomBetween(-d, d);
    }
    p.Z = 100;
    p.VZ = RandomBetween(-0.175f, -0.1f);
    p.AxisSpeedZ = RandomBetween(spinMin, spinMax);
}

void TTaloArrow::InitParticle(int index) {
    InitShot(index, 0.03f, 0.05f);
}

void TTaloWindMill::InitParticle(int index) {
    InitShot(index, -0.03f, -0.02f);
}

bool TTaloArrow::MoveParticle(int index) {
    if (!HasParticle(index)) return false;
    TTaloParticle& p = Particles[size_t(index)];
    const float s = SizeFactor;
    p.Z += p.VZ * StepFactor;
    p.AxisZ += p.AxisSpeedZ * StepFactor;
    if (p.Z < 5 - 55 * s) InitParticle(index); // past the viewer: shot again from the far end
    Materials[size_t(index)].Diffuse.a = FadeAlpha * DistanceFade(p.Z, s);
    D3DXMATRIX spin;
    D3DXMatrixRotationZ(&spin, p.AxisZ);
    return SetWorld(Translated(spin, p));
}

} // namespace TaloAnimate
