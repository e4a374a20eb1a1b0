/*
 * Drives the mesh transitions. Each kind from 0 to 44 maps through kKinds to whether the face is
 * two-sided, and to a step that reshapes the TTaloFace1 mesh through a TaloFace1 kernel and
 * returns where the face is placed. Render turns the progress p into a TFrame and calls the kind's
 * step. It then hands the resulting TWorld to the face before drawing; kind 0 draws tiles instead.
 * Many steps split at q = 1: the first half shapes the mesh at rest, and the second moves or turns
 * it while s grows from 0 to 1.
 */
#include "TaloExchange1.h"

#include "TaloExchangeTexture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Where a step puts the face: rotate about x, then y, then z, then move. A z the row does not
// name is the resting depth D, so the face never ends up at the eye, inside the near plane.
struct TWorld {
    float x = 0, y = 0, z = 0, rx = 0, ry = 0, rz = 0;
};

// The progress of one frame: p as given, q = 2p, and s = (q − 1)², the second phase's measure.
struct TFrame {
    // Example: p = 0.75 gives q = 1.5 and s = 0.25. s is 1 at both p = 0 and p = 1 and 0 at p =
    // 0.5, so steps use it only once q ≥ 1, where it rises from 0 to 1.
    float p, q, s;
};

using TStep = TWorld (*)(TTaloExchange1& e, const TFrame& f);

TWorld Rest(const TTaloExchange1& e) {
    return {0, 0, e.D, 0, 0, 0};
}

// Rest with changes; a helper keeps the rows short.
TWorld At(const TTaloExchange1& e, float x, float y, float rx, float ry, float rz) {
    return {x, y, e.D, rx, ry, rz};
}

float Recede(const TTaloExchange1& e, float share) {
    // Share 0 gives D and share 1 gives F. Shares above 1 go past F, as the 1.3 × p of GlobeRecede
    // does.
    return e.D + share * (e.F - e.D);
}

TWorld Fade(TTaloExchange1& e, const TFrame& f) {
    // The kernel does the whole fade through cell alpha while the face stays at rest. Kinds 1 and
    // 6 share this step, and HidesWhatLiesBehind excludes it.
    TaloFace1::CellAlpha(*e.Face, e.Pattern, float(e.Spread), e.Mosaic, f.p);
    return Rest(e);
}

TWorld Slide(TTaloExchange1& e, const TFrame& f) {
    // Patterns 0 to 3 move along one axis and 4 to 6 along both, and any other pattern takes the
    // last diagonal. At p = 1 the offset is one whole W and/or H.
    const float x = f.p * e.W, y = f.p * e.H;
    switch (e.Pattern) {
    case 0:
        return At(e, -x, 0, 0, 0, 0);
    case 1:
        return At(e, x, 0, 0, 0, 0);
    case 2:
        return At(e, 0, y, 0, 0, 0);
    case 3:
        return At(e, 0, -y, 0, 0, 0);
    case 4:
        return At(e, -x, y, 0, 0, 0);
    case 5:
        return At(e, -x, -y, 0, 0, 0);
    case 6:
        return At(e, x, y, 0, 0, 0);
    default:
        return At(e, x, -y, 0, 0, 0);
    }
}

// The turns of patterns 0 to 3: about y one way and the other, then about x the same.
void TurnAboutYOrX(TWorld& w, int pattern, float angle) {
    switch (pattern) {
    case 0:
        w.ry = angle;
        break;
    case 1:
        w.ry = -angle;
        break;
    case 2:
        w.rx = angle;
        break;
    default:
        w.rx = -angle;
        break;
    }
}

TWorld SpinAway(TTaloExchange1& e, const TFrame& f) {
    // a = p² makes the spin start slowly. At p = 1 the face has made one full turn (2π) and moved
    // back to depth F + H.
    const float a = f.p * f.p, b = 2 * kPi * a;
    TWorld w = Rest(e);
    w.z = e.D + a * (e.F + e.H - e.D);
    // Patterns 0 to 3 turn about y or x, and patterns 10 and 11 turn about z one way or the other.
    // Every other pattern turns about all three axes at once.
    if (e.Pattern <= 3)
        TurnAboutYOrX(w, e.Pattern, b);
    else if (e.Pattern == 10)
        w.rz = b;
    else if (e.Pattern == 11)
        w.rz = -b;
    else
        w.rx = w.ry = w.rz = b;
    return w;
}

TWorld FlipAway(TTaloExchange1& e, const TFrame& f) {
    TWorld w = Rest(e);
    // The face moves back 220 by p = 1 while making a half turn; patterns above 3 reuse the turn
    // of pattern 3.
    w.z = e.D + 220 * f.p;
    TurnAboutYOrX(w, std::min(e.Pattern, 3), f.p * kPi);
    return w;
}

TWorld ArcAway(TTaloExchange1& e, const TFrame& f) {
    // b eases from 0 to π as p goes from 0 to 1, so z = D + d(1 − cos b) reaches D + 2d = F at the
    // end. The sideways offset 0.2·d·sin b is 0 at both ends and largest midway.
    const float b = (1 - std::cos(f.p * kPi)) * kPi / 2, d = (e.F - e.D) / 2;
    const float side = 0.2f * d * std::sin(b);
    TWorld w = Rest(e);
    w.z = e.D + d * (1 - std::cos(b));
    switch (e.Pattern) {
    case 0:
        w.x = -side;
        break;
    case 1:
        w.x = side;
        break;
    case 2:
        w.y = side;
        break;
    case 3:
        w.y = -side;
        break;
    case 4:
        w.x = w.y = side;
        break;
    case 5:
        w.x = side, w.y = -side;
        break;
    case 6:
        w.x = -side, w.y = side;
        break;
    case 7:
        w.x = w.y = -side;
        break;
    case 8:
        // Pattern 8 circles the face twice as b runs to π, with a radius that grows with p.
        w.x = 0.3f * d * f.p * std::sin(4 * b);
        w.y = 0.3f * d * f.p * std::cos(4 * b);
        break;
    default: {
        // a is 1.5 at both ends and 1 midway. At p = 0, z = D + d + 1.5·(d/1.5)·cos π = D, and at
        // p = 1 the cosine is cos 4π = 1, giving D + 2d = F.
        const float a = std::fabs(f.p - 0.5f) + 1;
        w.z = e.D + d + a * (d / 1.5f) * std::cos(3 * b + kPi);
        w.x = 0.2f * d * a * std::sin(3 * b);
        break;
    }
    }
    return w;
}

TWorld Curl(TTaloExchange1& e, const TFrame& f) {
    // The curl radius is a fifth of the face's smaller side.
    TaloFace1::PageCurl(*e.Face, e.Pattern, f.p, 0.2f * std::min(e.W, e.H));
    return Rest(e);
}

TWorld GlobeSpin(TTaloExchange1& e, const TFrame& f) {
    // The sphere wrap completes by p = 0.25 and then holds. The face turns twice about y, drifts
    // 0.6(F − D) along x, and z rises to F midway and comes back to D.
    TaloFace1::SphereWrap(*e.Face, std::min(4 * f.p, 1.0f));
    TWorld w = At(e, 0.3f * (e.F - e.D) * (1 - std::cos(f.p * kPi)), 0, 0, 4 * kPi * f.p, 0);
    w.z = e.D + (e.F - e.D) * std::sin(f.p * kPi);
    return w;
}

TWorld GlobeRecede(TTaloExchange1& e, const TFrame& f) {
    // The wrap completes by p = 0.5, and z reaches D + 1.3(F − D) at p = 1.
    TaloFace1::SphereWrap(*e.Face, std::min(2 * f.p, 1.0f));
    TWorld w = At(e, 0, 0, 0, 4 * kPi * f.p, 0);
    w.z = Recede(e, 1.3f * f.p);
    return w;
}

TWorld TwistStep(TTaloExchange1& e, const TFrame& f) {
    // Only patterns 1 to 3 pass through to the kernel; any other pattern uses mode 0. The kernel
    // receives q, from 0 to 2, over the whole transition, while the face stays at rest until p
    // passes 0.5.
    const int mode = e.Pattern >= 1 && e.Pattern <= 3 ? e.Pattern : 0;
    TaloFace1::Twist(*e.Face, mode, 1, f.q);
    if (f.p <= 0.5f) return Rest(e);
    // c runs from 0 to 1 in the second half. Patterns 0 to 3 slide a whole W or H, and the others
    // recede to D + 1.2(F − D), with pattern 8 also turning a quarter about y.
    const float c = f.q - 1;
    switch (e.Pattern) {
    case 0:
        return At(e, -c * e.W, 0, 0, 0, 0);
    case 1:
        return At(e, c * e.W, 0, 0, 0, 0);
    case 2:
        return At(e, 0, c * e.H, 0, 0, 0);
    case 3:
        return At(e, 0, -c * e.H, 0, 0, 0);
    default: {
        TWorld w = Rest(e);
        w.z = Recede(e, 1.2f * c);
        if (e.Pattern == 8) w.ry = c * kPi / 2;
        return w;
    }
    }
}

TWorld FoldStep(TTaloExchange1& e, const TFrame& f) {
    // Patterns above 1 pass true to the kernel. Pattern 0 also turns a quarter about x and pattern
    // 3 a quarter about y by p = 1; the others stay at rest.
    TaloFace1::Fold(*e.Face, e.Pattern > 1, 1, f.p);
    if (e.Pattern == 0) return At(e, 0, 0, f.p * kPi / 2, 0, 0);
    if (e.Pattern == 3) return At(e, 0, 0, 0, f.p * kPi / 2, 0);
    return Rest(e);
}

TWorld Cone(TTaloExchange1& e, const TFrame& f) {
    // The wrap finishes at p = 0.5, after which the face drops by up to 0.7 H. The y turn makes
    // one full turn over the whole transition.
    const float c = 0.2f * std::min(e.W, e.H);
    TaloFace1::ConeWrap(*e.Face, c, -c, c, c, std::min(f.q, 1.0f));
    return At(e, 0, f.p > 0.5f ? -0.7f * e.H * (f.q - 1) : 0, 0, 2 * kPi * f.p, 0);
}

TWorld ConeFlight(TTaloExchange1& e, const TFrame& f) {
    const float c = 0.2f * std::min(e.W, e.H);
    // The kernel's last argument reaches 1.68 at p = 1. Meanwhile the face makes half a turn about
    // x and a full turn about y while going back to F + W.
    TaloFace1::ConeWrap(*e.Face, 2.5f * c, -c, c, 0, 1.68f * f.p);
    TWorld w = At(e, 0, 0, kPi * f.p, 2 * kPi * f.p, 0);
    w.z = e.D + f.p * (e.F + e.W - e.D);
    return w;
}

TWorld ConeTip(TTaloExchange1& e, const TFrame& f) {
    // k = 3p splits the transition into thirds. First the cone wraps at rest, then its first
    // argument grows while the face tilts toward −π/2 about x, then d = k − 2 changes the first
    // three arguments with the tilt held. Example: p = 0.5 gives g = 0.5, a first argument of 0.35
    // H and an x turn of −π/4.
    const float k = 3 * f.p, h = e.H;
    if (k < 1) {
        TaloFace1::ConeWrap(*e.Face, 0.2f * h, -0.3f * h, 0.3f * h, 0.3f * h, k);
        return Rest(e);
    }
    if (k < 2) {
        const float g = k - 1;
        TaloFace1::ConeWrap(*e.Face, h * (0.3f * g + 0.2f), -0.3f * h, 0.3f * h, 0.3f * h, 1);
        return At(e, 0, 0, -g * kPi / 2, 0, 0);
    }
    const float d = k - 2;
    TaloFace1::ConeWrap(*e.Face, (2 * d + 0.5f) * h, -(2 * d + 0.3f) * h, (0.3f - 2 * d) * h,
                        0.3f * h, 1);
    return At(e, 0, 0, -kPi / 2, 0, 0);
}

TWorld ConeRoll(TTaloExchange1& e, const TFrame& f) {
    const float h = e.H;
    // The wrap is done by p = 0.5. After that, s drives one full x turn and z reaches D + 0.5 H +
    // F − D = F + 0.5 H.
    TaloFace1::ConeWrap(*e.Face, 0.2f * h, -0.3f * h, 0.3f * h, 0, std::min(f.q, 1.0f));
    if (f.q < 1) return Rest(e);
    TWorld w = At(e, 0, 0, 2 * kPi * f.s, 0, 0);
    w.z = e.D + (f.q - 1) * (0.5f * h + e.F - e.D);
    return w;
}

TWorld ConeDrop(TTaloExchange1& e, const TFrame& f) {
    const float h = e.H;
    // After the wrap, the face drops 0.8 H and makes half a turn about y as s goes to 1.
    TaloFace1::ConeWrap(*e.Face, 0.2f * h, -0.2f * h, 0.2f * h, 100 * h, std::min(f.q, 1.0f));
    if (f.q < 1) return Rest(e);
    return At(e, 0, -0.8f * (f.q - 1) * h, 0, kPi * f.s, 0);
}

TWorld RevolveRecede(TTaloExchange1& e, const TFrame& f) {
    // The wrap is done by p = 0.5. After that, s turns the face −1.5π about x and recedes it to D
    // + 1.2(F − D).
    TaloFace1::RevolveWrap(*e.Face, 0, 0.4f * e.H, 0, std::min(f.q, 1.0f));
    if (f.q < 1) return Rest(e);
    TWorld w = At(e, 0, 0, -1.5f * kPi * f.s, 0, 0);
    w.z = Recede(e, 1.2f * f.s);
    return w;
}

TWorld RevolveRise(TTaloExchange1& e, const TFrame& f, float bottom, float rise) {
    // bottom and rise are fractions of H: kind 18 passes −0.1 and 0.6, and kind 19 passes 0.1 and
    // 0.63.
    TaloFace1::RevolveWrap(*e.Face, 1, 0.3f * e.H, bottom * e.H, std::min(f.q, 1.0f));
    if (f.q < 1) return Rest(e);
    return At(e, 0, rise * f.s * e.H, 0, kPi * f.s, 0);
}

TWorld RevolveTurn(TTaloExchange1& e, const TFrame& f) {
    // The wrap gets q unclamped, running to 2. The x turn q²·π/2 reaches 2π and z reaches D +
    // 1.2(F − D).
    TaloFace1::RevolveWrap(*e.Face, 0, 0.4f * e.H, 0, f.q);
    TWorld w = At(e, 0, 0, f.q * f.q * kPi / 2, 0, 0);
    w.z = Recede(e, 0.6f * f.q);
    return w;
}

TWorld RevolveBulge(TTaloExchange1& e, const TFrame& f, float bottom, float recede, float speed) {
    // The kernel value is speed·q capped at speed, so kind 21 reaches 1 and kind 22 reaches 2,
    // both at p = 0.5, then hold.
    TWorld w = At(e, 0, 0, f.q * f.q * kPi / 2, 0, 0);
    w.z = Recede(e, recede * f.q);
    TaloFace1::RevolveWrap(*e.Face, 2, 0.3f * e.H, bottom * e.H, std::min(speed * f.q, speed));
    return w;
}

// The torus kernel with the face's height as unit for the offsets and radii.
void Torus(TTaloExchange1& e, float offsetRight, float offsetLeft, float longitudeRight,
           float longitudeLeft, float latitudeTop, float latitudeBottom, float ring, float tube,
           float p) {
    const float h = e.H;
    TaloFace1::TorusWrap(*e.Face, offsetRight * h, offsetLeft * h, longitudeRight, longitudeLeft,
                         latitudeTop, latitudeBottom, ring * h, tube * h, p);
}

TWorld Spring(TTaloExchange1& e, const TFrame& f) {
    // After the wrap, the face rises one H and turns once about y.
    Torus(e, 0.3f, -0.3f, kPi, -kPi, kPi, -kPi, 0.2f, 0.051f, std::min(f.q, 1.0f));
    if (f.q < 1) return Rest(e);
    return At(e, 0, f.s * e.H, 0, 2 * kPi * f.s, 0);
}

TWorld RingWiden(TTaloExchange1& e, const TFrame& f) {
    if (f.q < 1) {
        // The first half wraps the ring. The second half widens the ring radius from 0.2 H to H
        // and thins the tube to 0 while the face turns once about y.
        Torus(e, 0, 0, kPi / 2, -kPi / 2, kPi, -kPi, 0.2f, 0.03f, f.q);
        return Rest(e);
    }
    Torus(e, 0, 0, kPi / 2, -kPi / 2, kPi, -kPi, 0.8f * f.s + 0.2f, 0.03f * (1 - f.s), 1);
    return At(e, 0, 0, 0, 2 * kPi * f.s, 0);
}

TWorld RingTurn(TTaloExchange1& e, const TFrame& f) {
    if (f.q < 1) {
        Torus(e, 0, 0, kPi / 2, -kPi / 2, kPi / 2, -kPi / 2, 0.2f, 0.03f, f.q);
    } else {
        const float s = f.s;
        // The longitudes grow by 2πs each way and the latitudes close toward 0. Over the whole
        // transition the face tilts a quarter turn about x.
        Torus(e, 0, 0, 2 * kPi * s + kPi / 2, -kPi / 2 - 2 * kPi * s, kPi / 2 - s * kPi / 2,
              s * kPi / 2 - kPi / 2, 0.2f, 0.03f, 1);
    }
    return At(e, 0, 0, f.p * kPi / 2, 0, 0);
}

TWorld TubeDrop(TTaloExchange1& e, const TFrame& f) {
    if (f.q < 1) {
        Torus(e, 0, 0, kPi / 4, -kPi / 4, kPi / 2, -kPi / 2, 0.5f, 0.4f, f.q);
        return Rest(e);
    }
    // b sweeps the latitude band through 1.5π as s goes to 1, while the face drops 0.85 H.
    const float b = 1.5f * kPi * f.s;
    Torus(e, 0, 0, kPi / 4, -kPi / 4, b + kPi / 2, b - kPi / 2, 0.5f, 0.4f, 1);
    return At(e, 0, -0.85f * f.s * e.H, 0, 0, 0);
}

TWorld HoopTilt(TTaloExchange1& e, const TFrame& f) {
    if (f.q < 1) {
        // The wrap and tilt follow q², so they start slowly. In the second half the left longitude
        // moves from −π/2 to π/2.
        Torus(e, 0, 0, kPi / 2, -kPi / 2, kPi, 0, 0.5f, 0.08f, f.q * f.q);
        return At(e, 0, 0, -f.q * f.q * kPi / 2, 0, 0);
    }
    Torus(e, 0, 0, kPi / 2, f.s * kPi - kPi / 2, kPi, 0, 0.5f, 0.08f, 1);
    return At(e, 0, 0, -kPi / 2, 0, 0);
}

TWorld HoopUnroll(TTaloExchange1& e, const TFrame& f) {
    if (f.q < 1) {
        // The second half shrinks the right longitude from 2π back to 0 while the face holds a
        // quarter turn about x.
        Torus(e, 0, 0, 2 * kPi, 0, kPi, 0, 0.3f, 0.3f, f.q * f.q);
        return At(e, 0, 0, f.q * f.q * kPi / 2, 0, 0);
    }
    Torus(e, 0, 0, (1 - f.s) * 2 * kPi, 0, kPi, 0, 0.3f, 0.3f, 1);
    return At(e, 0, 0, kPi / 2, 0, 0);
}

TWorld HoopClose(TTaloExchange1& e, const TFrame& f) {
    if (f.q < 1) {
        Torus(e, 0, 0, kPi / 2, -kPi / 2, kPi, 0, 0.3f, 0.3f, f.q * f.q);
        return At(e, 0, -0.3f * f.q * f.q * e.H, -f.q * f.q * kPi / 2, 0, 0);
    }
    // a = 1 − s closes both longitudes from ±π/2 toward 0.
    const float a = 1 - f.s;
    Torus(e, 0, 0, a * kPi / 2, -a * kPi / 2, kPi, 0, 0.3f, 0.3f, 1);
    return At(e, 0, -0.3f * e.H, -kPi / 2, 0, 0);
}

TWorld TubeOpen(TTaloExchange1& e, const TFrame& f) {
    // The face stays at rest throughout; only the left longitude opens from −π/2 to π/2 in the
    // second half.
    if (f.q < 1)
        Torus(e, 0, 0, kPi / 2, -kPi / 2, kPi, -kPi, 0.3f, 0.4f, f.q * f.q);
    else
        Torus(e, 0, 0, kPi / 2, f.s * kPi - kPi / 2, kPi, -kPi, 0.3f, 0.4f, 1);
    return Rest(e);
}

TWorld SpringOut(TTaloExchange1& e, const TFrame& f) {
    if (f.q < 1) {
        Torus(e, 0, 0, kPi, -kPi, kPi, -kPi, 0.05f, 0.05f, f.q * f.q);
        return Rest(e);
    }
    // The ring and tube shrink from 0.05 H to 0 while the offsets spread to ±0.3 H and the face
    // rises half an H, turning once about y.
    const float m = 0.05f * (1 - f.s);
    Torus(e, 0.3f * f.s, -0.3f * f.s, kPi, -kPi, kPi, -kPi, m, m, 1);
    return At(e, 0, 0.5f * f.s * e.H, 0, 2 * kPi * f.s, 0);
}

TWorld ReliefTilt(TTaloExchange1& e, const TFrame& f) {
    if (f.q < 1) {
        // The first half raises the relief to 1 while tilting a quarter turn and dropping 0.7 H.
        // The second half lowers it back to 0 with that pose held.
        TaloFace1::Relief(*e.Face, 0, f.q);
        return At(e, 0, -0.7f * f.q * e.H, -f.q * kPi / 2, 0, 0);
    }
    TaloFace1::Relief(*e.Face, 0, 1 - f.s);
    return At(e, 0, -0.7f * e.H, -kPi / 2, 0, 0);
}

TWorld ReliefSlide(TTaloExchange1& e, const TFrame& f, int mode, float amount) {
    // Kind 33 uses mode 1 at full amount and kind 34 uses mode 2 at 0.7. After the relief the face
    // slides 1.5 W.
    TaloFace1::Relief(*e.Face, mode, amount * std::min(f.q, 1.0f));
    if (f.q < 1) return Rest(e);
    return At(e, 1.5f * e.W * f.s, 0, 0, 0, 0);
}

TWorld ReliefFlip(TTaloExchange1& e, const TFrame& f) {
    TaloFace1::Relief(*e.Face, 5, std::min(f.q, 1.0f));
    // The x turn q·π runs to a full 2π. The relief and the recede to D + 0.5(F − D) end at p =
    // 0.5, and only then does the slide to 2.5 W begin.
    TWorld w = At(e, f.q < 1 ? 0 : 2.5f * e.W * f.s, 0, f.q * kPi, 0, 0);
    w.z = Recede(e, 0.5f * std::min(f.q, 1.0f));
    return w;
}

TWorld PinsIn(TTaloExchange1& e, const TFrame& f) {
    // The push runs backwards, from 1 at p = 0 to 0 at p = 1, with the face at rest.
    TaloFace1::PinPush(*e.Face, 0, e.Pattern, float(e.Spread), 1 - f.p);
    return Rest(e);
}

TWorld PinsAway(TTaloExchange1& e, const TFrame& f) {
    // The first half tilts a quarter turn, drops 0.6 H and recedes 0.2 of the way. The second half
    // keeps that pose while sliding 1.6 W and turning 1.5π about y.
    TaloFace1::PinPush(*e.Face, 4, e.Pattern, float(e.Spread), std::min(f.q, 1.0f));
    if (f.q < 1) {
        TWorld w = At(e, 0, -0.6f * f.q * e.H, f.q * kPi / 2, 0, 0);
        w.z = Recede(e, 0.2f * f.q);
        return w;
    }
    TWorld w = At(e, 1.6f * e.W * f.s, -0.6f * e.H, kPi / 2, 1.5f * kPi * f.s, 0);
    w.z = Recede(e, 0.2f);
    return w;
}

TWorld BendAway(TTaloExchange1& e, const TFrame& f) {
    // The first half bends while moving 0.3 W across and one H up with an eighth turn about z. The
    // second half slides on to 2.9 W.
    TaloFace1::Bend(*e.Face, false, false, std::min(f.q, 1.0f));
    if (f.q < 1) {
        TWorld w = At(e, 0.3f * f.q * e.W, f.q * e.H, 0, 0, f.q * kPi / 4);
        w.z = Recede(e, 0.8f * f.q);
        return w;
    }
    TWorld w = At(e, (2.6f * f.s + 0.3f) * e.W, e.H, 0, 0, kPi / 4);
    w.z = Recede(e, 0.8f);
    return w;
}

TWorld BendTurn(TTaloExchange1& e, const TFrame& f) {
    // This bend passes true as its first flag. The second half makes a half turn about z at 0.5 H
    // up.
    TaloFace1::Bend(*e.Face, true, false, std::min(f.q, 1.0f));
    if (f.q < 1) return At(e, 0, 0.5f * f.q * e.H, 0, 0, 0);
    return At(e, 0, 0.5f * e.H, 0, 0, kPi * f.s);
}

TWorld SwingDoor(TTaloExchange1& e, const TFrame& f) {
    // The face turns a quarter about x and reaches F by p = 1.
    TaloFace1::Swing(*e.Face, 0, f.p);
    TWorld w = At(e, 0, 0, f.p * kPi / 2, 0, 0);
    w.z = Recede(e, f.p);
    return w;
}

TWorld SwingAway(TTaloExchange1& e, const TFrame& f) {
    // The swing runs over the first half, then the face slides 2.8 W with its pose held.
    TaloFace1::Swing(*e.Face, 2, std::min(f.q, 1.0f));
    if (f.q < 1) {
        TWorld w = At(e, 0, -0.5f * f.q * e.H, f.q * kPi / 2, 0, 0);
        w.z = Recede(e, 0.5f * f.q);
        return w;
    }
    TWorld w = At(e, 2.8f * e.W * f.s, -0.5f * e.H, kPi / 2, 0, 0);
    w.z = Recede(e, 0.5f);
    return w;
}

TWorld SwingDrop(TTaloExchange1& e, const TFrame& f) {
    TaloFace1::Swing(*e.Face, 3, f.p);
    // The drop follows p² and reaches 1.5 H at the end.
    TWorld w = At(e, 0, -1.5f * f.p * f.p * e.H, f.p * kPi / 2, 0, 0);
    w.z = Recede(e, 0.5f * f.p);
    return w;
}

struct TKindRow {
    // This is passed through IsTwoSided to TTaloFace1 when the face is built.
    bool twoSided;
    // Kind 0 draws its cells one by one instead of the whole grid; it has no step.
    bool tiles;
    TStep step;
};

// One row per kind, 0 to 44.
const TKindRow kKinds[TTaloExchange1::KindCount] = {
    {false, true, nullptr}, // 0 tiles
    {false, false, Fade},
    {false, false, Slide},
    {true, false, SpinAway},
    {true, false, FlipAway},
    {false, false, ArcAway}, // 5
    {false, false, Fade},
    {true, false, Curl},
    {true, false, GlobeSpin},
    {true, false, GlobeRecede},
    {true, false, TwistStep}, // 10
    {true, false, FoldStep},
    {true, false, Cone},
    {true, false, ConeFlight},
    {true, false, ConeTip},
    {true, false, ConeRoll}, // 15
    {true, false, ConeDrop},
    {true, false, RevolveRecede},
    {true, false,
     [](TTaloExchange1& e, const TFrame& f) { return RevolveRise(e, f, -0.1f, 0.6f); }},
    {true, false,
     [](TTaloExchange1& e, const TFrame& f) { return RevolveRise(e, f, 0.1f, 0.63f); }},
    {true, false, RevolveTurn}, // 20
    {true, false,
     [](TTaloExchange1& e, const TFrame& f) { return RevolveBulge(e, f, 0.1f, 0.6f, 1); }},
    {true, false,
     [](TTaloExchange1& e, const TFrame& f) { return RevolveBulge(e, f, 0.4f, 0.7f, 2); }},
    {true, false, Spring},
    {true, false, RingWiden},
    {true, false, RingTurn}, // 25
    {true, false, TubeDrop},
    {true, false, HoopTilt},
    {true, false, HoopUnroll},
    {true, false, HoopClose},
    {true, false, TubeOpen}, // 30
    {true, false, SpringOut},
    {true, false, ReliefTilt},
    {true, false, [](TTaloExchange1& e, const TFrame& f) { return ReliefSlide(e, f, 1, 1); }},
    {true, false, [](TTaloExchange1& e, const TFrame& f) { return ReliefSlide(e, f, 2, 0.7f); }},
    {true, false, ReliefFlip}, // 35
    {false, false, PinsIn},
    {true, false, PinsAway},
    {true, false, BendAway},
    {true, false, BendTurn},
    {true, false, SwingDoor}, // 40
    {true, false, SwingAway},
    {true, false, SwingDrop},
    {true, false,
     [](TTaloExchange1& e, const TFrame& f) {
         // Kinds 43 and 44 differ only in the flag given to the sweep kernel.
         TaloFace1::Sweep(*e.Face, false, f.p);
         return Rest(e);
     }},
    {true, false,
     [](TTaloExchange1& e, const TFrame& f) {
         TaloFace1::Sweep(*e.Face, true, f.p);
         return Rest(e);
     }},
};

const TKindRow* RowOf(int kind) {
    // An out-of-range kind yields null. IsTwoSided treats that as two-sided, and Render and
    // HidesWhatLiesBehind treat it as nothing to draw or hide.
    return kind >= 0 && kind < TTaloExchange1::KindCount ? &kKinds[kind] : nullptr;
}

} // namespace

bool TTaloExchange1::IsTwoSided(int kind) {
    const TKindRow* row = RowOf(kind);
    return !row || row->twoSided;
}

TTaloExchange1::TTaloExchange1(TkvDx8* dx8, int kind, TTaloExchangeTexture* firstTexture,
                               int pattern, int variant, int spread, int columns, int rows,
                               bool mosaic, bool diagonal, bool& backFace, float depth, float width,
                               float height, bool overlay)
    : Dx8(dx8), W(width), H(height), D(depth * 0.99f), Kind(kind), Depth(depth), Width(width),
      Height(height), FirstTexture(firstTexture) {
    // Example: −1 and 20 both become 13, which Slide takes as its last diagonal and SpinAway as a
    // turn about all three axes.
    Pattern = pattern >= 0 && pattern <= 12 ? pattern : 13;
    Spread = int16_t(spread);
    // Variants 1 to 7 become tile types 0 to 6; any other variant, 0 included, becomes 7.
    TileType = variant >= 1 && variant <= 7 ? variant - 1 : 7;
    Mosaic = mosaic;
    // A zero or negative grid count becomes 1, and 500 becomes 100.
    columns = std::clamp(columns, 1, 100);
    rows = std::clamp(rows, 1, 100);
    Face = std::make_unique<TTaloFace1>(dx8, firstTexture, W, H, columns, rows, IsTwoSided(kind),
                                        diagonal, overlay);
    // Kinds 20 and 22 run their revolve kernel on to twice its shape, which stretches the
    // normals up to three times their length.
    Face->UnitNormals = kind == 20 || kind == 22;
    // Every mesh kind asks for a back face, so TTaloExchange always builds one for family 1.
    backFace = true;
}

bool TTaloExchange1::HidesWhatLiesBehind() const {
    const TKindRow* row = RowOf(Kind);
    // Fade kinds and a picture not marked opaque never hide. Otherwise every vertex's top colour
    // byte must be 0xFF, so a single translucent vertex makes the back face draw first.
    if (!row || row->step == Fade || !Face || !FirstTexture || !FirstTexture->Opaque) return false;
    return std::all_of(Face->Vertices.begin(), Face->Vertices.end(),
                       [](const TkvVertex& v) { return (v.color >> 24) == 0xFF; });
}

int TTaloExchange1::Render(float progress) {
    TTaloFace1* face = Face.get();
    const TKindRow* row = RowOf(Kind);
    bool drawn = false;
    // Without a first picture there is nothing to move; the back face alone shows the second.
    const bool hasPicture = FirstTexture && FirstTexture->Texture;
    if (face && face->HasDevice() && row && hasPicture) {
        if (row->tiles) {
            // Tiles get 1 − progress, so kind 0 runs its tile kernel from 1 down to 0. The
            // SetWorld that follows puts the face at rest, and its result is not counted.
            drawn = face->RenderTiles(TileType, Pattern, float(Spread), 1 - progress, D);
            face->SetWorld(0, 0, D, 0, 0, 0);
        } else {
            const float q = 2 * progress;
            const TWorld w = row->step(*this, {progress, q, (q - 1) * (q - 1)});
            // The face is drawn only when SetWorld succeeds.
            drawn = face->SetWorld(w.x, w.y, w.z, w.rx, w.ry, w.rz) && face->Render();
        }
    }
    // The one-shot matrix is cleared on every call, drawn or not, so it never carries over to a
    // later frame.
    if (face) face->OneShotWorld = nullptr;
    return drawn ? 1 : 0;
}

void TTaloExchange1::SetWorldMatrix(const D3DXMATRIX* matrix) {
    if (Face) Face->OneShotWorld = matrix;
}
