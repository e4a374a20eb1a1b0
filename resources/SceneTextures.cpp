#include "SceneTextures.h"

#include "FrameResources.h"

#include <cmath>
#include <string>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int Side = 256;

// A wave with a whole number of periods across the tile, so the tile repeats without seam.
double Wave(double x, double y, int fx, int fy, double phase = 0) {
    return std::sin(2 * Pi * (fx * x / Side + fy * y / Side) + phase);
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

} // namespace

bool MakeSceneTextures(const std::string& programFolder) {
    const std::string woodFolder = programFolder + "Texture/Wood/";
    const std::string ceilingFolder = programFolder + "Texture/Ceiling/";
    if (!MakeFolder(woodFolder) || !MakeFolder(ceilingFolder)) return false;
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
    return ok;
}
