/*
 * Paints every decoration picture from formulas over a 128-pixel square, usually in polar form
 * around its middle. Each painter hands Paint a per-pixel colour function, directly or through
 * Silhouette (a shape test plus a colour kept off pure black) or Glow (a grey intensity faded to
 * black at the edge). The Rows table binds each set's name, count and packed flag to its painter.
 * AnimatePictureSets lists the sets and AnimatePicture paints one picture. MakeAnimatePictures
 * paints them all, writing a brightness mask beside each picture of a packed set.
 */
#include "AnimatePictures.h"

#include "FrameResources.h"
#include "TaloAnimatePacked.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int Side = 128;
constexpr double Middle = Side / 2.0;
// Pure black is the transparency key: any pixel painted Black shows through.
const TRgb Black{0, 0, 0};

// Where a pixel lies around the picture's middle: distance, and angle counter-clockwise from
// the right with y up.
struct TPolar {
    double R, Angle;
};
TPolar PolarOf(double x, double y) {
    // dy is flipped so that y points up; e.g. pixel (128, 64) gives R 64 and angle 0, pixel (64,
    // 0) gives R 64 and angle π/2.
    const double dx = x - Middle, dy = Middle - y;
    return {std::hypot(dx, dy), std::atan2(dy, dx)};
}

// Inside colours never reach pure black, the transparent key.
TRgb NotBlack(TRgb c) {
    // Raising each channel to at least 6 turns e.g. {0, 0, 0} into {6, 6, 6}, so no inside pixel
    // is taken for transparency.
    return {std::max(c.R, 6.0), std::max(c.G, 6.0), std::max(c.B, 6.0)};
}

TRgb Scaled(TRgb c, double factor) {
    return {c.R * factor, c.G * factor, c.B * factor};
}

// Distance from p to the segment a–b: clamping the projection t to 0..1 keeps the nearest point on
// the segment, e.g. p (5, 3) on (0, 0)–(10, 0) gives t 0.5 and distance 3; a zero-length segment
// measures to a.
double Distance(double px, double py, double ax, double ay, double bx, double by) {
    const double ux = bx - ax, uy = by - ay, length2 = ux * ux + uy * uy;
    const double t =
        length2 > 0 ? std::clamp(((px - ax) * ux + (py - ay) * uy) / length2, 0.0, 1.0) : 0;
    return std::hypot(px - ax - t * ux, py - ay - t * uy);
}

// A picture that is `colour` inside a crisp silhouette and black elsewhere.
talo::TBitmap Silhouette(const std::function<bool(double x, double y)>& inside,
                         const std::function<TRgb(double x, double y)>& colour) {
    return Paint(Side, Side,
                 [&](double x, double y) { return inside(x, y) ? NotBlack(colour(x, y)) : Black; });
}

// A soft picture from an intensity in 0..1: grey of that brightness, held to black towards the
// edges so the corners stay transparent.
talo::TBitmap Glow(const std::function<double(const TPolar&)>& intensity) {
    return Paint(Side, Side, [&](double x, double y) {
        const TPolar p = PolarOf(x, y);
        // fade is 1 up to radius 56 and falls linearly to 0 at 62, e.g. 0.5 at 59, so the corners
        // are black.
        const double fade = std::clamp((62 - p.R) / 6, 0.0, 1.0);
        // Clamping lets intensity functions that sum several terms exceed 1; the floor gives whole
        // grey levels 0 to 255.
        const double v = std::floor(255 * std::clamp(intensity(p), 0.0, 1.0) * fade);
        return TRgb{v, v, v};
    });
}

double Bell(double value, double width) {
    // Peak 1 at 0; at value equal to width it is e^-1, about 0.37, and beyond three widths it is
    // nearly 0.
    return std::exp(-(value / width) * (value / width));
}

// ---- Snow flakes: six arms with side branches, white with a touch of blue ----

talo::TBitmap Snow(int number) {
    struct TBranch {
        double At, Length;
    };
    struct TFlake {
        double Arm, Width, Core;
        std::array<TBranch, 3> Branches;
    };
    // Per flake: arm length, arm half-width, middle plate radius, and up to three branches given
    // as where they leave the arm and their length; a zero length means no branch.
    static const TFlake flakes[4] = {
        {56, 4, 8, {{{20, 14}, {34, 12}, {46, 8}}}},
        {58, 3.5, 10, {{{16, 22}, {36, 14}, {0, 0}}}},
        {50, 5, 18, {{{28, 16}, {40, 9}, {0, 0}}}},
        {58, 3, 6, {{{12, 10}, {24, 16}, {38, 18}}}},
    };
    const TFlake& flake = flakes[(number - 1) % 4];
    const double c60 = std::cos(Pi / 3), s60 = std::sin(Pi / 3);
    auto inside = [&](double x, double y) {
        const TPolar p = PolarOf(x, y);
        // Six-fold and mirrored: fold the angle into 0..30 degrees.
        double a = std::fmod(p.Angle + 2 * Pi, Pi / 3);
        // fmod leaves 0 to 60°; mirroring the upper half makes one 0 to 30° wedge serve all twelve
        // half-arms, e.g. 50° becomes 10°.
        if (a > Pi / 6) a = Pi / 3 - a;
        // In the folded wedge the arm lies along the positive x axis.
        const double px = p.R * std::cos(a), py = p.R * std::sin(a);
        if (Distance(px, py, 0, 0, flake.Arm, 0) < flake.Width) return true;
        // Branches leave the arm at x equal to At and rise at 60°, at 80% of the arm's width.
        for (const TBranch& b : flake.Branches)
            if (b.Length > 0 && Distance(px, py, b.At, 0, b.At + b.Length * c60, b.Length * s60) <
                                    flake.Width * 0.8)
                return true;
        // A hexagonal plate in the middle, its corners on the arms.
        return px * std::cos(Pi / 6) + py * std::sin(Pi / 6) < flake.Core * std::cos(Pi / 6);
    };
    return Silhouette(inside, [](double x, double y) {
        // Colour mixed between white and pale blue by radius over 64.
        return Mix({255, 255, 255}, {190, 215, 255}, PolarOf(x, y).R / 64);
    });
}

// ---- The Xi emblem (double happiness), drawn with a Chinese font ----

// The glyph "囍" as a coverage mask filling the picture.
QImage XiGlyph(int pixelSize) {
    // A grey mask that is black until the glyph is drawn in white, centred.
    QImage mask(Side, Side, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter painter(&mask);
    QFont font;
    // Families are tried in this order; the glyph needs a font that covers CJK.
    font.setFamilies({"WenQuanYi Zen Hei", "WenQuanYi Micro Hei", "AR PL UMing CN"});
    font.setPixelSize(pixelSize);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, Side, Side), Qt::AlignCenter, QString::fromUtf8("囍"));
    painter.end();
    return mask;
}

bool Covered(const QImage& mask, double x, double y) {
    // Grey at or above 128 counts as covered, so anti-aliased edges are cut at half coverage;
    // coordinates truncate to whole pixels.
    return qGray(mask.pixel(int(x), int(y))) >= 128;
}

talo::TBitmap Xi(int number) {
    const TRgb red{220, 30, 36};
    if (number == 1) {
        // Picture 1 is the glyph alone at 118 pixels, filled red.
        const QImage glyph = XiGlyph(118);
        return Silhouette([&](double x, double y) { return Covered(glyph, x, y); },
                          [&](double, double) { return red; });
    }
    // A lantern's paper: the whole picture, banded at top and bottom, with the emblem cut out
    // so the lantern's light shows it.
    const QImage glyph = XiGlyph(84);
    auto inside = [&](double x, double y) {
        // Paper only between rows 4 and 124, with gaps between rows 14 and 18 and between 110 and
        // 114 that set off the bands.
        if (y < 4 || y > 124) return false;
        if ((y > 14 && y < 18) || (y > 110 && y < 114)) return false;
        // Where the glyph covers, the paper is transparent, so the emblem is cut out.
        return !Covered(glyph, x, y);
    };
    return Silhouette(inside, [&](double, double y) {
        // Above row 16 and below row 112, the two bands, the paper is gold; elsewhere red.
        return y < 16 || y > 112 ? TRgb{230, 180, 60} : red;
    });
}

// ---- Balls: discs and rings ----

talo::TBitmap Ball(int number) {
    // Each number is one shape: 1 disc, 2 ring, 3 disc with a hole and six round holes, 4
    // concentric bands, 5 star, 6 wheel, 7 and 8 discs round a centre, 9 and above a seamed ball;
    // every one stays within radius 60.
    auto inside = [number](double x, double y) {
        const TPolar p = PolarOf(x, y);
        const double r = p.R, dx = x - Middle, dy = y - Middle;
        // True when the pixel lies within size of any of items points spaced evenly on a circle of
        // radius distance, the first to the right.
        auto onRing = [&](int items, double distance, double size) {
            for (int i = 0; i < items; ++i) {
                const double a = 2 * Pi * i / items;
                if (std::hypot(dx - distance * std::cos(a), dy - distance * std::sin(a)) < size)
                    return true;
            }
            return false;
        };
        switch (number) {
        case 1:
            return r < 60;
        case 2:
            return r > 40 && r < 60;
        case 3:
            return r < 60 && r > 10 && !onRing(6, 34, 11);
        case 4:
            // Filled where r mod 16 is below 9: bands 0–9, 16–25, 32–41 and 48–57.
            return r < 60 && std::fmod(r, 16) < 9;
        case 5: { // a five-point star
            // Subtracting π/2 puts one point straight up, and the fold gives a in −π/5..π/5 around
            // the nearest point; cos(2.5a) is 1 at a point and 0 halfway, so the radius runs from
            // 60 at tips to 27 between.
            const double a = std::fmod(p.Angle - Pi / 2 + 4 * Pi, 2 * Pi / 5) - Pi / 5;
            return r < 60 * (0.45 + 0.55 * std::pow(std::fabs(std::cos(a * 2.5)), 3));
        }
        case 6: { // a wheel with eight spokes
            const double a = std::fmod(p.Angle + 2 * Pi, Pi / 4);
            // spoke is the perpendicular distance to the nearest 45° line through the middle, so
            // below 3 gives a 6-pixel spoke.
            const double spoke = r * std::sin(std::min(a, Pi / 4 - a));
            return (r > 48 && r < 60) || r < 12 || (r < 60 && spoke < 3);
        }
        case 7:
            return r < 22 || onRing(6, 36, 22);
        case 8:
            return r < 26 || onRing(12, 48, 9);
        default: // a ball with its seams
            // Seams are 6-pixel gaps along both axes and round radius 40.
            return r < 60 && std::fabs(dx) > 3 && std::fabs(dy) > 3 && std::fabs(r - 40) > 3;
        }
    };
    return Silhouette(inside, [](double x, double y) {
        return Mix({255, 240, 200}, {200, 150, 90}, PolarOf(x, y).R / 60);
    });
}

// ---- Lantern panels: the vanes of a round lantern, axis on the left, rim on the right ----

talo::TBitmap Lamp(int number) {
    auto inside = [number](double x, double y) {
        // Caps lie between rows 4 and 12 and between 116 and 124, left of x 58 only.
        if ((y > 4 && y < 12) || (y > 116 && y < 124)) return x < 58; // the caps
        if (y < 12 || y > 116) return false;
        const double t = (y - Middle) / 54;
        if (std::fabs(t) >= 1) return false;
        // t runs from −1 to 1 over rows 10 to 118, so the width bulges like a circle: 128 at the
        // middle row, about 67 at row 12.
        const double width = Side * (0.35 + 0.65 * std::sqrt(1 - t * t));
        if (x >= width) return false;
        // The second lantern has slits between its ribs.
        return number == 1 || std::fmod(y, 16) > 3 || x < 40;
    };
    return Silhouette(inside, [](double x, double) {
        // Colour mixed between pale yellow and orange-red by x, axis to rim.
        return Mix({255, 210, 120}, {230, 80, 40}, x / Side);
    });
}

// ---- Leaves, in their own colours ----

talo::TBitmap Leaf(int number) {
    if (number == 1) { // a long leaf from bottom left to top right, with its veins
        // The leaf's axis runs from (18, 110) to (112, 16), about 133 pixels; along and across are
        // coordinates in its frame.
        const double ax = 18, ay = 110, bx = 112, by = 16;
        const double length = std::hypot(bx - ax, by - ay);
        const double ux = (bx - ax) / length, uy = (by - ay) / length;
        return Paint(Side, Side, [&](double x, double y) {
            const double along = (x - ax) * ux + (y - ay) * uy;
            const double across = -(x - ax) * uy + (y - ay) * ux;
            const double t = along / length;
            // The stem is the 12% of axis length before the start, 3.2 pixels wide.
            if (t < 0 && t > -0.12 && std::fabs(across) < 1.6) return TRgb{110, 90, 40}; // stem
            if (t < 0 || t > 1) return Black;
            // Half-width 30 at t 0.5, closing to 0 at both ends.
            const double half = 30 * std::pow(std::sin(Pi * t), 0.8);
            if (std::fabs(across) >= half) return Black;
            TRgb c = Mix({70, 160, 50}, {140, 200, 80}, std::fabs(across) / half);
            const bool midrib = std::fabs(across) < 1.5;
            // Veins are lines every 14 pixels along, slanting back from the midrib; adding 200
            // keeps fmod's argument positive, since fmod keeps a negative sign.
            const bool vein = std::fmod(along - std::fabs(across) * 0.9 + 200, 14) < 1.5;
            if (midrib || vein) c = {50, 120, 40};
            return NotBlack(c);
        });
    }
    if (number == 2) { // a maple leaf of five lobes
        return Paint(Side, Side, [](double x, double y) {
            // y + 8 centres these polar coordinates on pixel (64, 56).
            const TPolar p = PolarOf(x, y + 8); // the stem point lies below the middle
            if (std::fabs(x - Middle) < 1.8 && y > Middle + 8 && y < 122) return TRgb{150, 60, 20};
            const double a = p.Angle - Pi / 2;
            // |cos(2.5a)| peaks at 0, ±72° and ±144°: five lobes, the first straight up; the
            // exponent below 1 widens them.
            const double lobes = std::pow(std::fabs(std::cos(2.5 * a)), 0.7);
            const double teeth = 0.06 * std::fabs(std::sin(12.5 * a));
            // Reach is 54 at a lobe tip and 27 between lobes, less up to 6% for the teeth.
            const double reach = 54 * (0.5 + 0.5 * lobes - teeth);
            // This is the sector between −150° and −30°, where only a 10-pixel hub remains.
            const bool lower = std::sin(p.Angle) < -0.5; // no lobe over the stem
            if (p.R >= reach || (lower && p.R > 10)) return Black;
            TRgb c = Mix({240, 120, 30}, {200, 40, 20}, p.R / reach);
            // vein is roughly the distance from a lobe's midline, where sin(2.5a) is 0; the first
            // 4 pixels get none.
            const double vein = std::fabs(std::sin(2.5 * a)) * p.R;
            if (vein < 1.4 && p.R > 4) c = {250, 170, 70};
            return NotBlack(c);
        });
    }
    // A ginkgo fan on its stem.
    return Paint(Side, Side, [](double x, double y) {
        // Origin at (64, 108) with py up; the stem runs 16 rows below it.
        const double px = x - Middle, py = 108 - y;
        if (std::fabs(px) < 1.8 && py < 0 && py > -16) return TRgb{170, 130, 40};
        const double r = std::hypot(px, py), a = std::atan2(px, py); // 0 straight up
        if (std::fabs(a) > Pi / 3 || r > 96 || r < 2) return Black;
        // Rim at 96 except a notch 82 deep at a of 0, gone within about 0.2 rad.
        const double rim = 96 - 14 * Bell(a, 0.08); // the notch in the middle
        // The second limit, 90 at the top and 60 at ±60°, rounds the fan's shoulders.
        if (r > rim || r > 90 - 30 * std::pow(std::fabs(a) / (Pi / 3), 3)) return Black;
        TRgb c = Mix({250, 215, 70}, {225, 165, 30}, r / 96);
        // Radial lines every π/40 rad are darkened by 15%.
        if (std::fabs(std::sin(a * 40)) < 0.12) c = Scaled(c, 0.85);
        return NotBlack(c);
    });
}

// ---- Flowers: petals round a centre, in twenty colourings ----

talo::TBitmap Flower(int number) {
    struct TColouring {
        TRgb Base, Tip;
        int Petals;
        double Round; // 1: round petals; less: pointed
    };
    static const TColouring colourings[10] = {
        {{255, 200, 220}, {240, 100, 160}, 5, 0.55}, {{250, 90, 90}, {200, 20, 40}, 6, 0.4},
        {{255, 240, 140}, {250, 200, 30}, 8, 0.3},   {{255, 255, 255}, {235, 235, 250}, 12, 0.2},
        {{220, 170, 250}, {150, 70, 200}, 5, 0.7},   {{255, 200, 120}, {250, 130, 30}, 10, 0.35},
        {{180, 200, 255}, {80, 120, 240}, 6, 0.6},   {{255, 150, 210}, {220, 40, 150}, 16, 0.15},
        {{255, 220, 190}, {250, 160, 120}, 7, 0.5},  {{230, 210, 255}, {180, 140, 240}, 9, 0.45},
    };
    static const TRgb centres[3] = {{250, 210, 40}, {170, 100, 40}, {255, 240, 120}};
    // Numbers 1–10 and 11–20 share the ten colourings, e.g. 3 and 13 both get the eight-petal
    // yellow.
    const TColouring& c = colourings[(number - 1) % 10];
    const bool layered = number > 10; // the second ten are double flowers
    // Centre radius 10, 13 or 16 by number mod 3; the same index picks its colour.
    const double centre = 10 + (number % 3) * 3;
    const int petals = c.Petals;
    return Paint(Side, Side, [&](double x, double y) {
        const TPolar p = PolarOf(x, y);
        if (p.R < centre) {
            const TRgb middle = centres[number % 3];
            // Speckled by darkening 2×2 blocks whose Hash exceeds 0.7.
            return NotBlack(Hash(int(x) / 2, int(y) / 2) > 0.7 ? Scaled(middle, 0.75) : middle);
        }
        auto reach = [&](double angle, double size) {
            // f repeats every 2π/petals and is 1 mid-petal, so reach is size there and size·Round
            // between petals, e.g. 60 and 33 for five petals with Round 0.55.
            const double f = std::fabs(std::cos(petals * angle / 2));
            return size * (c.Round + (1 - c.Round) * std::pow(f, 0.6));
        };
        auto petal = [&](double angle, double size, double light) -> TRgb {
            const double f = std::fabs(std::cos(petals * angle / 2));
            const TRgb tone = Mix(c.Base, c.Tip, p.R / size);
            // Mixes Base and Tip by radius, and dims toward each petal's sides down to 78%.
            return Scaled(tone, light * (0.78 + 0.22 * f));
        };
        if (layered) {
            // Shifting by π/petals, half a petal's period, sets the inner petals between the outer
            // ones, reaching at most 40.
            const double inner = p.Angle + Pi / petals; // the inner ring between the outer petals
            if (p.R < reach(inner, 40)) return NotBlack(petal(inner, 40, 1.0));
        }
        // In double flowers the outer ring is dimmed to 90% so the inner ring stands out.
        if (p.R < reach(p.Angle, 60)) return NotBlack(petal(p.Angle, 60, layered ? 0.9 : 1.0));
        return Black;
    });
}

// ---- Butterflies: mirrored about the vertical middle, the body along it, head up ----

talo::TBitmap Butterfly(int number) {
    struct TWings {
        TRgb Base, Edge, Spot;
    };
    static const TWings schemes[10] = {
        {{250, 140, 30}, {60, 35, 20}, {255, 255, 255}},  // monarch
        {{60, 120, 250}, {20, 40, 110}, {180, 220, 255}}, // blue
        {{250, 230, 90}, {70, 60, 30}, {90, 140, 230}},   // swallowtail
        {{250, 245, 190}, {110, 100, 80}, {70, 60, 50}},  // cabbage white
        {{200, 40, 40}, {50, 30, 30}, {250, 250, 250}},   // red admiral
        {{120, 220, 120}, {30, 90, 50}, {250, 250, 180}}, // green
        {{170, 90, 220}, {60, 30, 90}, {250, 210, 90}},   // purple
        {{255, 160, 200}, {150, 60, 110}, {255, 255, 255}},
        {{80, 220, 230}, {20, 80, 110}, {250, 120, 60}},
        {{255, 250, 120}, {200, 130, 20}, {250, 90, 40}},
    };
    const TWings& w = schemes[(number - 1) % 10];
    return Paint(Side, Side, [&](double x, double y) {
        // ax, the distance from the vertical middle, mirrors every shape to both sides.
        const double ax = std::fabs(x - Middle);
        // Body, head and feelers.
        if (std::pow(ax / 4, 2) + std::pow((y - 68) / 40, 2) < 1) return TRgb{80, 55, 35};
        // The head is a circle of radius 6 at row 24; the body ellipse before it is 4 wide and 40
        // tall round row 68.
        if (std::hypot(ax, y - 24) < 6) return TRgb{80, 55, 35};
        // Feelers are 1.2-pixel lines from (2, 20) to (16, 4) ending in a round tip.
        if (Distance(ax, y, 2, 20, 16, 4) < 1.2 || std::hypot(ax - 16, y - 4) < 2.5)
            return TRgb{80, 55, 35};
        // A 3-pixel gap each side parts the wings from the body.
        if (ax < 3) return Black;
        // The forewing leans up and out, the hindwing hangs below it; `e` is 1 on the rim.
        const double tilt = -0.45, fx = ax - 30, fy = y - 44;
        // Rotates the point by −0.45 rad about (30, 44) into the forewing ellipse's own axes.
        const double rx = fx * std::cos(tilt) - fy * std::sin(tilt);
        const double ry = fx * std::sin(tilt) + fy * std::cos(tilt);
        // fore and hind are 1 on each wing's outline and below inside: an ellipse of semi-axes 32
        // and 22, and a circle of radius 24 at (22, 86).
        const double fore = std::hypot(rx / 32, ry / 22);
        const double hind = std::hypot((ax - 22) / 24, (y - 86) / 24);
        // The smaller value merges both wings into one outline.
        const double e = std::min(fore, hind);
        if (e >= 1) return Black;
        TRgb c = Mix(w.Base, Scaled(w.Base, 0.8), ax / 60);
        if (e > 0.82) c = w.Edge;
        // Dots are whole 5×5 blocks chosen by Hash inside the rim band.
        if (e > 0.86 && e < 0.94 && Hash(int(ax) / 5, int(y) / 5) > 0.5) c = w.Spot; // rim dots
        const double eye = std::hypot(ax - 38, y - 36);
        // An eye on the forewing: spot colour within 3.5, edge colour out to 8.
        if (eye < 8) c = eye < 3.5 ? w.Spot : w.Edge;
        if (std::hypot(ax - 24, y - 92) < 5) c = w.Spot;
        return NotBlack(c);
    });
}

// ---- Soft pictures (with masks): flares, shines and the bubble ----

talo::TBitmap Flare(int number) {
    // Profiles by number: 1 soft blob, 2 ring at 40 with faint halo, 3 core plus ring at 48, 4
    // hexagon, 5 bright point in wide halo, 6 and above thin ring at 52.
    return Glow([number](const TPolar& p) {
        const double r = p.R;
        switch (number) {
        case 1:
            return Bell(r, 22);
        case 2:
            return 0.9 * Bell(r - 40, 5) + 0.15 * Bell(r, 30);
        case 3:
            return 0.8 * Bell(r, 12) + 0.5 * Bell(r - 48, 6);
        case 4: { // a soft hexagon, as a lens aperture draws it
            // The fold makes r·cos(a) the projection onto the nearest of six directions 60° apart,
            // so equal edge values trace a hexagon; the fill fades over edge 38 to 46, with a
            // bright line at 42.
            const double a = std::fmod(p.Angle + 2 * Pi, Pi / 3) - Pi / 6;
            const double edge = r * std::cos(a);
            return 0.45 * std::clamp((46 - edge) / 8, 0.0, 1.0) + 0.4 * Bell(edge - 42, 4);
        }
        case 5:
            return Bell(r, 6) + 0.35 * Bell(r, 36);
        default:
            return Bell(r - 52, 2.5);
        }
    });
}

talo::TBitmap Shine(int number) {
    struct TSparkle {
        int Rays;
        double Turn, Length, Width;
    };
    // Per sparkle: ray count, turn of the first ray, ray length, and how fast a ray fades across.
    static const TSparkle sparkles[10] = {
        {4, 0, 60, 2.0},      {4, Pi / 4, 50, 1.5}, {6, 0, 58, 1.6},      {8, 0, 60, 1.4},
        {4, Pi / 8, 40, 3.0}, {6, Pi / 6, 44, 2.2}, {8, Pi / 8, 52, 1.2}, {5, Pi / 2, 56, 1.8},
        {12, 0, 48, 1.0},     {16, 0, 58, 0.8},
    };
    const TSparkle& s = sparkles[(number - 1) % 10];
    return Glow([&s](const TPolar& p) {
        double value = Bell(p.R, 7);
        for (int i = 0; i < s.Rays; ++i) {
            // Every other ray of the many-rayed sparkles is shorter.
            const double length = s.Rays >= 8 && i % 2 ? s.Length * 0.6 : s.Length;
            const double a = p.Angle - s.Turn - 2 * Pi * i / s.Rays;
            // Coordinates in the ray's direction; only the forward half counts, so no ray also
            // points backwards.
            const double along = p.R * std::cos(a), across = std::fabs(p.R * std::sin(a));
            // Brightest on its line, falling exponentially across and linearly to zero at its
            // length, e.g. 0.5 on the line halfway out; Glow clamps the total.
            if (along > 0) value += std::exp(-across / s.Width) * std::max(0.0, 1 - along / length);
        }
        return value;
    });
}

// A single picture whatever the number.
talo::TBitmap Bubble(int) {
    return Paint(Side, Side, [](double x, double y) {
        const TPolar p = PolarOf(x, y);
        // Bright rim at radius 54, a film rising from 0.12 at the middle to 0.32 at the rim, a
        // highlight at (44, 40), then the same edge fade as Glow.
        const double rim = Bell(p.R - 54, 3.5);
        const double film = p.R < 54 ? 0.12 + 0.2 * std::pow(p.R / 54, 4) : 0;
        const double shine = 0.95 * Bell(std::hypot(x - 44, y - 40), 9);
        const double fade = std::clamp((62 - p.R) / 6, 0.0, 1.0);
        const double v = std::floor(255 * std::clamp(rim + film + shine, 0.0, 1.0) * fade);
        return TRgb{v, v, v};
    });
}

struct TPainterRow {
    TAnimatePictureSet Set;
    talo::TBitmap (*Painter)(int number);
};

const std::vector<TPainterRow>& Rows() {
    // This order is the order of AnimatePictureSets and of writing; the three soft sets are the
    // packed ones.
    static const std::vector<TPainterRow> rows = {
        {{"Snow", 4, false}, Snow},         {{"Xi", 2, false}, Xi},
        {{"Ball", 9, false}, Ball},         {{"Lamp", 2, false}, Lamp},
        {{"Leaf", 3, false}, Leaf},         {{"Flower", 20, false}, Flower},
        {{"Butter", 10, false}, Butterfly}, {{"Flare", 6, true}, Flare},
        {{"Shine", 10, true}, Shine},       {{"Bubble", 1, true}, Bubble},
    };
    return rows;
}

// The mask of a soft picture: each pixel's brightness, first row first.
TaloAnimate::TPackedAlpha MaskOf(const talo::TBitmap& picture) {
    TaloAnimate::TPackedAlpha mask;
    mask.Alpha.resize(TaloAnimate::PackedMaskBytes);
    for (int y = 0; y < Side; ++y) {
        const uint8_t* p = picture.ScanLine(y);
        for (int x = 0; x < Side; ++x, p += 3)
            mask.Alpha[size_t(y * Side + x)] = std::max({p[0], p[1], p[2]});
    }
    return mask;
}

} // namespace

const std::vector<TAnimatePictureSet>& AnimatePictureSets() {
    // Built once, on the first call, from the Rows table.
    static const std::vector<TAnimatePictureSet> sets = [] {
        std::vector<TAnimatePictureSet> list;
        for (const TPainterRow& row : Rows())
            list.push_back(row.Set);
        return list;
    }();
    return sets;
}

talo::TBitmap AnimatePicture(const std::string& name, int number) {
    // An unknown name or a number outside 1..Count gives an empty bitmap.
    for (const TPainterRow& row : Rows())
        if (name == row.Set.Name && number >= 1 && number <= row.Set.Count)
            return row.Painter(number);
    return {};
}

bool MakeAnimatePictures(const std::string& animateFolder) {
    // Nothing is written if the folder cannot be made.
    if (!MakeFolder(animateFolder)) return false;
    bool ok = true;
    for (const TPainterRow& row : Rows())
        for (int number = 1; number <= row.Set.Count; ++number) {
            // e.g. "Snow1.bmp", or "Flare1.bmp" with "Flare1.bbb" beside it.
            const std::string base = animateFolder + row.Set.Name + std::to_string(number);
            const talo::TBitmap picture = row.Painter(number);
            // ok &= goes on after a failure so every file is tried, while the result stays false.
            ok &= WriteBmpIfChanged(base + ".bmp", picture);
            if (!row.Set.Packed) continue;
            ZonFiles::TMemoryStream stream;
            // Packed into memory first; if packing fails, && skips writing the .bbb file.
            ok &= TaloAnimate::WritePackedAlpha(stream, MaskOf(picture)) &&
                  WriteIfChanged(base + ".bbb", stream.Bytes());
        }
    return ok;
}
