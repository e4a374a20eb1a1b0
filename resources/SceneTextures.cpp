#include "SceneTextures.h"

#include "FrameResources.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int Side = 256;

// A wave with a whole number of periods across the tile, so the tile repeats without seam.
double Wave(double x, double y, int fx, int fy, double phase = 0) {
    return std::sin(2 * Pi * (fx * x / Side + fy * y / Side) + phase);
}

// Grain noise in about -0.5 to 0.5.
double Grain(double x, double y, int seed = 0) {
    return Hash(int(x) + 977 * seed, int(y)) - 0.5;
}

TRgb Shade(TRgb c, double factor) {
    return {c.R * factor, c.G * factor, c.B * factor};
}

// No texel may be pure black: the scenes key black to transparent.
TRgb NotBlack(TRgb c) {
    return {std::max(c.R, 8.0), std::max(c.G, 8.0), std::max(c.B, 8.0)};
}

struct TWood {
    TRgb Light, Dark;
    int Rings;   // growth rings across the tile
    double Warp; // how far the rings wander
    int Phase;   // where the pattern starts
};

// Wood grain along x: rings that wander, darker late wood at each ring, fine fibres.
talo::TBitmap WoodGrain(const TWood& wood) {
    return Paint(Side, Side, [&](double x, double y) {
        const double warp = wood.Warp * (0.6 * Wave(x, y, 1, 0, wood.Phase) +
                                         0.3 * Wave(x, y, 2, 1, 2 * wood.Phase) +
                                         0.1 * Wave(x, y, 5, 0, 0.5 * wood.Phase));
        double ring = wood.Rings * y / Side + warp;
        ring -= std::floor(ring);
        const double late = std::pow(std::sin(Pi * ring), 6);
        const double fibre = Hash(int(x) / 16 + wood.Phase, int(y)) * 0.5 +
                             Hash(int(x) / 5 + 31 * wood.Phase, int(y)) * 0.5;
        const TRgb base = Mix(wood.Light, wood.Dark, 0.75 * late + 0.25 * fibre);
        return NotBlack(base);
    });
}

// Square coffers of plaster with raised, lit borders: four to the tile each way.
talo::TBitmap Coffers(TRgb plaster, TRgb shade) {
    return Paint(Side, Side, [&](double x, double y) {
        const double cell = Side / 4.0, border = 7;
        const double cx = std::fmod(x, cell), cy = std::fmod(y, cell);
        const double edge = std::min({cx, cy, cell - cx, cell - cy});
        TRgb c = plaster;
        if (edge < border)
            c = Mix(shade, plaster, edge / border);
        else if (cx < cy && cx < border * 2)
            c = Mix(shade, plaster, 0.6 + 0.4 * (cx - border) / border);
        const double grain = 6 * (Hash(int(x), int(y)) - 0.5);
        return NotBlack({c.R + grain, c.G + grain, c.B + grain});
    });
}

// Long boards of a panelled ceiling, eight to the tile, with a soft groove between them.
talo::TBitmap Boards(TRgb light, TRgb dark) {
    return Paint(Side, Side, [&](double x, double y) {
        const double board = Side / 8.0;
        const double across = std::fmod(y, board) / board;
        const double groove = std::exp(-std::pow((across < 0.5 ? across : 1 - across) * 18, 2));
        const double streak = 0.5 + 0.25 * Wave(x, y, 3, 8) + 0.25 * Wave(x, y, 1, 16, 1);
        const TRgb wood = Mix(light, dark, 0.35 * streak + 0.1 * Hash(int(x) / 8, int(y)));
        return NotBlack(Mix(wood, dark, groove));
    });
}

// Wallpaper: upright bands of a soft pattern with small diamonds, eight bands to the tile.
talo::TBitmap Wallpaper(TRgb paper, TRgb print) {
    return Paint(Side, Side, [&](double x, double y) {
        const double band = 0.5 + 0.5 * Wave(x, y, 8, 0);
        const double dx = std::fabs(std::fmod(x, 32.0) - 16),
                     dy = std::fabs(std::fmod(y, 32.0) - 16);
        const double diamond = dx + dy < 5 ? 1 : 0;
        const TRgb c = Mix(paper, print, 0.25 * band * band + 0.55 * diamond);
        return NotBlack(Shade(c, 1 + 0.04 * Grain(x, y)));
    });
}

// Bricks of 64 × 32 in courses offset by half a brick, in light mortar.
talo::TBitmap Bricks(TRgb brick, TRgb mortar) {
    return Paint(Side, Side, [&](double x, double y) {
        const int course = int(y) / 32;
        const double shifted = std::fmod(x + (course % 2) * 32, Side);
        const int index = int(shifted) / 64;
        const double bx = std::fmod(shifted, 64.0), by = std::fmod(y, 32.0);
        if (bx < 3 || by < 3) return NotBlack(Shade(mortar, 1 + 0.1 * Grain(x, y, 1)));
        const double tone = 0.85 + 0.3 * Hash(index, course);
        return NotBlack(Shade(brick, tone + 0.12 * Grain(x, y, 2)));
    });
}

// Planks along x, eight to the tile, their ends staggered; each plank its own tone.
talo::TBitmap Planks(TRgb light, TRgb dark) {
    return Paint(Side, Side, [&](double x, double y) {
        const int plank = int(y) / 32;
        const double shifted = std::fmod(x + plank * 96, Side);
        const int piece = int(shifted) / 128;
        const double px = std::fmod(shifted, 128.0), py = std::fmod(y, 32.0);
        if (px < 2 || py < 2) return NotBlack(Shade(dark, 0.6));
        const double grain = 0.5 + 0.3 * Wave(x, y, 2, 24, plank) + 0.2 * Wave(x, y, 5, 40);
        const TRgb wood = Mix(light, dark, 0.25 * grain + 0.5 * Hash(piece, plank));
        return NotBlack(Shade(wood, 1 + 0.08 * Grain(x / 6, y, 3)));
    });
}

// Square floor tiles of 64, two stones in a checkerboard, with grout between.
talo::TBitmap Tiles(TRgb one, TRgb other, TRgb grout) {
    return Paint(Side, Side, [&](double x, double y) {
        const int tx = int(x) / 64, ty = int(y) / 64;
        const double gx = std::fmod(x, 64.0), gy = std::fmod(y, 64.0);
        if (gx < 2 || gy < 2) return NotBlack(grout);
        const TRgb stone = (tx + ty) % 2 ? one : other;
        const double veins = 0.5 + 0.5 * Wave(x, y, 3, 2, tx) * Wave(x, y, 1, 5, ty);
        return NotBlack(Shade(stone, 0.92 + 0.1 * veins + 0.06 * Grain(x, y, 4)));
    });
}

// A door leaf of 128 × 256: its free edge at u = 0 (with the handle), the hinge at u = 1, the
// top at v = 0; two sunk panels with lit and shaded bevels.
talo::TBitmap DoorLeaf(TRgb face, TRgb grainColour, TRgb handle) {
    constexpr int Width = 128, Height = 256;
    return Paint(Width, Height, [&](double x, double y) {
        if (std::hypot(x - 14, y - 132) < 6) return NotBlack(Shade(handle, 1.2 - (y - 126) / 24));
        const double grain = 0.5 + 0.5 * std::sin(2 * Pi * (x / 18 + 0.3 * std::sin(y / 40)));
        TRgb c = Mix(face, grainColour, 0.3 * grain + 0.1 * Grain(x, y / 8, 5));
        const double panels[2][4] = {{26, 102, 22, 116}, {26, 102, 140, 234}};
        for (const auto& r : panels) {
            if (x < r[0] || x > r[1] || y < r[2] || y > r[3]) continue;
            const double edge = std::min({x - r[0], r[1] - x, y - r[2], r[3] - y});
            if (edge < 6) {
                const bool lit = x - r[0] < 6 || y - r[2] < 6;
                c = Shade(c, lit ? 1.18 : 0.72);
            } else {
                c = Shade(c, 0.92);
            }
        }
        return NotBlack(c);
    });
}

// A moulding of 128 × 256: the profile across u (outer edge at 0, ridge at 0.3, inner edge at
// 1) lit from the outside, with a row of beads along the ridge that repeats along v.
talo::TBitmap Moulding(TRgb body, TRgb light, bool beads) {
    constexpr int Width = 128, Height = 256;
    return Paint(Width, Height, [&](double x, double y) {
        const double u = x / Width;
        const double slope = u < 0.3 ? 0.65 + 0.35 * u / 0.3 : 1 - 0.55 * (u - 0.3) / 0.7;
        double shine = std::exp(-std::pow((u - 0.3) / 0.04, 2));
        if (beads && std::fabs(u - 0.3) < 0.08)
            shine = std::max(shine, 0.5 + 0.5 * std::sin(2 * Pi * y / 16));
        const double cove = u > 0.75 && u < 0.8 ? 0.7 : 1;
        const TRgb c = Mix(Shade(body, slope * cove), light, 0.6 * shine);
        return NotBlack(Shade(c, 1 + 0.05 * Grain(x, y / 4, 6)));
    });
}

// A round stone seen from the front, centred on (0.5, 0.5): speckled or veined, darker towards
// the rim at radius 0.5.
talo::TBitmap RoundStone(TRgb light, TRgb dark, double speckle, double veins, int seed) {
    return Paint(Side, Side, [&](double x, double y) {
        const double r = std::hypot(x - Side / 2.0, y - Side / 2.0) / (Side / 2.0);
        const double vein =
            std::pow(std::fabs(std::sin(0.03 * x + 0.02 * y + 2 * std::sin(0.015 * y + seed))), 12);
        const double spots = Hash(int(x) / 2 + 131 * seed, int(y) / 2);
        TRgb c = Mix(light, dark, speckle * spots + veins * vein);
        c = Shade(c, 1.05 - 0.3 * std::min(1.0, r * r));
        return NotBlack(c);
    });
}

// A cloth-bound cover: a woven ground, a gold rule inset from the edge and a lozenge in the
// middle.
talo::TBitmap Cover(TRgb cloth, TRgb gold) {
    return Paint(Side, Side, [&](double x, double y) {
        const double weave = 0.5 + 0.25 * Wave(x, y, 64, 0) + 0.25 * Wave(x, y, 0, 64);
        TRgb c = Shade(cloth, 0.9 + 0.15 * weave + 0.05 * Grain(x, y, 7));
        const double edge = std::min({x, y, Side - x, Side - y});
        const double lozenge = std::fabs(x - Side / 2.0) + std::fabs(y - Side / 2.0);
        if ((edge > 18 && edge < 22) || (lozenge > 52 && lozenge < 57) || lozenge < 12)
            c = Shade(gold, 0.9 + 0.2 * weave);
        return NotBlack(c);
    });
}

// Scroll and curtain cloth: a fine weave with soft folds and a printed border along two
// opposite edges (top and bottom, or left and right when `bordersAcross`).
talo::TBitmap Cloth(TRgb ground, TRgb border, bool bordersAcross, int folds) {
    return Paint(Side, Side, [&](double x, double y) {
        const double across = bordersAcross ? x : y, along = bordersAcross ? y : x;
        const double weave = 0.5 + 0.25 * Wave(x, y, 128, 0) + 0.25 * Wave(x, y, 0, 128);
        const double fold =
            0.5 + 0.5 * (bordersAcross ? Wave(x, y, 0, folds) : Wave(x, y, folds, 0));
        TRgb c = Shade(ground, 0.82 + 0.2 * fold + 0.06 * weave);
        const double edge = std::min(across, Side - across);
        if (edge < 20) {
            const double pattern =
                0.5 + 0.5 * std::sin(2 * Pi * along / 16) * std::sin(Pi * edge / 20);
            c = Mix(border, ground, 0.4 * pattern);
        }
        return NotBlack(c);
    });
}

} // namespace

bool MakeSceneTextures(const std::string& programFolder) {
    const std::string woodFolder = programFolder + "Texture/Wood/";
    const std::string ceilingFolder = programFolder + "Texture/Ceiling/";
    for (const char* folder :
         {"Wood", "Ceiling", "Wall", "Floor", "Door", "Frame", "Stone", "Book", "Cloth"})
        if (!MakeFolder(programFolder + "Texture/" + folder + "/")) return false;
    const TWood woods[4] = {
        {{214, 170, 112}, {158, 106, 58}, 7, 0.9, 1}, // oak
        {{140, 92, 56}, {82, 50, 30}, 11, 0.6, 2},    // walnut
        {{196, 118, 78}, {138, 66, 40}, 9, 1.2, 3},   // cherry
        {{232, 198, 140}, {192, 146, 88}, 5, 0.5, 4}, // pine
    };
    bool ok = true;
    for (int k = 0; k < 4; ++k)
        ok &= WriteBmpIfChanged(woodFolder + "Wood" + std::to_string(k + 1) + ".bmp",
                                WoodGrain(woods[k]));
    ok &= WriteBmpIfChanged(ceilingFolder + "Ceiling1.bmp",
                            Coffers({236, 228, 210}, {176, 164, 142}));
    ok &=
        WriteBmpIfChanged(ceilingFolder + "Ceiling2.bmp", Boards({222, 196, 156}, {150, 118, 84}));
    const std::string texture = programFolder + "Texture/";
    const std::pair<std::string, talo::TBitmap> surfaces[] = {
        {"Wall/Wall1.bmp", Wallpaper({232, 222, 196}, {168, 140, 110})},
        {"Wall/Wall2.bmp", Bricks({170, 84, 58}, {206, 198, 184})},
        {"Floor/Floor1.bmp", Planks({200, 150, 96}, {120, 80, 46})},
        {"Floor/Floor2.bmp", Tiles({226, 220, 206}, {96, 104, 112}, {176, 170, 160})},
        {"Door/Door1.bmp", DoorLeaf({150, 96, 56}, {110, 66, 36}, {214, 176, 80})},
        {"Door/Door2.bmp", DoorLeaf({112, 136, 140}, {96, 118, 122}, {200, 200, 190})},
        {"Frame/Frame1.bmp", Moulding({196, 150, 60}, {255, 236, 170}, true)},
        {"Frame/Frame2.bmp", Moulding({110, 70, 40}, {200, 160, 120}, false)},
        {"Stone/Stone1.bmp", RoundStone({196, 192, 186}, {84, 82, 80}, 0.45, 0.1, 1)},
        {"Stone/Stone2.bmp", RoundStone({236, 232, 226}, {120, 126, 134}, 0.08, 0.6, 2)},
        {"Stone/Stone3.bmp", RoundStone({214, 180, 130}, {150, 110, 70}, 0.3, 0.25, 3)},
        {"Book/Book1.bmp", Cover({130, 30, 36}, {222, 186, 92})},
        {"Book/Book2.bmp", Cover({30, 80, 60}, {214, 196, 140})},
        {"Cloth/ClothH1.bmp", Cloth({236, 226, 200}, {150, 40, 40}, false, 3)},
        {"Cloth/ClothH2.bmp", Cloth({150, 28, 40}, {220, 180, 90}, false, 8)},
        {"Cloth/ClothS1.bmp", Cloth({236, 226, 200}, {40, 70, 140}, true, 3)},
        {"Cloth/ClothS2.bmp", Cloth({60, 90, 150}, {220, 200, 140}, true, 4)},
    };
    for (const auto& [name, picture] : surfaces)
        ok &= WriteBmpIfChanged(texture + name, picture);
    return ok;
}
