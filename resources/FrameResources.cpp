#include "FrameResources.h"

#include "BmpFile.h"
#include "TaloFrameFile.h"
#include "ZonStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

TRgb Mix(TRgb a, TRgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

double Hash(int x, int y) {
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65536.0;
}

talo::TBitmap Paint(int width, int height, const std::function<TRgb(double x, double y)>& colour) {
    talo::TBitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            const TRgb c = colour(x + 0.5, y + 0.5);
            p[0] = uint8_t(std::clamp(c.B, 0.0, 255.0));
            p[1] = uint8_t(std::clamp(c.G, 0.0, 255.0));
            p[2] = uint8_t(std::clamp(c.R, 0.0, 255.0));
        }
    }
    return bitmap;
}

namespace {

using talo::TBitmap;
using TaloFrame::SpaceHeight;
using TaloFrame::SpaceWidth;

constexpr double Pi = 3.14159265358979323846;

// ---- Shapes of the window, in the 800 × 600 space ----

// Signed distance (pixels; negative inside) of a point to the window's outline.
using TShape = std::function<double(double x, double y)>;

struct TWindowBox {
    double Cx, Cy, Hw, Hh; // centre and half sizes
};

// The window of a landscape (H) or portrait (S) frame.
TWindowBox Box(bool landscape) {
    return landscape ? TWindowBox{400, 300, 330, 245} : TWindowBox{400, 300, 190, 265};
}

TShape Ellipse(TWindowBox b) {
    return [=](double x, double y) {
        const double u = (x - b.Cx) / b.Hw, v = (y - b.Cy) / b.Hh;
        return (std::sqrt(u * u + v * v) - 1) * std::min(b.Hw, b.Hh);
    };
}

TShape RoundedRect(TWindowBox b, double radius) {
    return [=](double x, double y) {
        const double qx = std::abs(x - b.Cx) - (b.Hw - radius);
        const double qy = std::abs(y - b.Cy) - (b.Hh - radius);
        const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        return outside + std::min(std::max(qx, qy), 0.0) - radius;
    };
}

// The classic heart curve (x² + y² − 1)³ = x² y³, stretched to fill the box; only the sign of
// the result is used (the edge is smoothed by supersampling).
TShape Heart(TWindowBox b) {
    return [=](double x, double y) {
        const double u = (x - b.Cx) / b.Hw * 1.14, v = -(y - b.Cy) / b.Hh * 1.125 + 0.125;
        return std::pow(u * u + v * v - 1, 3) - u * u * v * v * v;
    };
}

// A five-pointed star stretched to fill the box, one point up; only the sign is used.
TShape Star(TWindowBox b) {
    return [=](double x, double y) {
        const double dx = (x - b.Cx) / b.Hw, dy = (y - b.Cy) / b.Hh * 0.905 + 0.095;
        const double sector = 2 * Pi / 5, inner = 0.45;
        const double angle = std::atan2(dx, -dy);                         // 0 at the top point
        const double a = std::fmod(angle + 10 * Pi, sector) - sector / 2; // around a notch
        // The outline between a point (radius 1, angle ±36°) and a notch (radius inner, 0°).
        const double px = std::sin(sector / 2), py = std::cos(sector / 2); // point
        const double ex = px, ey = py - inner;                             // notch to point
        const double qx = std::abs(std::sin(a)) * std::hypot(dx, dy);
        const double qy = std::cos(a) * std::hypot(dx, dy) - inner;
        return ex * qy - ey * qx > 0 ? 1.0 : -1.0;
    };
}

// A rectangle whose edge waves like lace.
TShape Scalloped(TWindowBox b) {
    return [=](double x, double y) {
        const double wave = 10 * std::abs(std::sin((x + y) * Pi / 40));
        const double qx = std::abs(x - b.Cx) - (b.Hw - wave);
        const double qy = std::abs(y - b.Cy) - (b.Hh - wave);
        return std::max(qx, qy);
    };
}

// Mask bytes (bottom row first): 0 inside the window, 255 outside. With `soft` set the edge is
// a ramp of that many pixels over the shape's distance; otherwise 4 × 4 samples a pixel smooth
// it.
std::vector<uint8_t> MaskOf(const TShape& shape, double soft) {
    std::vector<uint8_t> mask(TaloFrame::MaskBytes);
    for (int row = 0; row < SpaceHeight; ++row) {
        const double y = SpaceHeight - 1 - row;
        for (int x = 0; x < SpaceWidth; ++x) {
            double outside = 0;
            if (soft > 0) {
                outside = std::clamp((shape(x + 0.5, y + 0.5) + soft / 2) / soft, 0.0, 1.0);
            } else {
                for (int i = 0; i < 16; ++i)
                    outside += shape(x + (i % 4 + 0.5) / 4, y + (i / 4 + 0.5) / 4) > 0 ? 1 : 0;
                outside /= 16;
            }
            mask[size_t(row) * SpaceWidth + x] = uint8_t(std::lround(outside * 255));
        }
    }
    return mask;
}

// The window that the photo is fitted into: the box where the mask is mostly open.
ZonFiles::TRect WindowOf(const std::vector<uint8_t>& mask) {
    int left = SpaceWidth, right = 0, top = SpaceHeight, bottom = 0;
    for (int row = 0; row < SpaceHeight; ++row)
        for (int x = 0; x < SpaceWidth; ++x)
            if (mask[size_t(row) * SpaceWidth + x] < 128) {
                const int y = SpaceHeight - 1 - row;
                left = std::min(left, x), right = std::max(right, x + 1);
                top = std::min(top, y), bottom = std::max(bottom, y + 1);
            }
    if (right <= left) return TaloFrame::WholeSpace();
    return {left, top, right, bottom};
}

// ---- Frame pictures ----

TBitmap GoldStripes() {
    return Paint(SpaceWidth, SpaceHeight, [](double x, double y) {
        const TRgb base = Mix({236, 200, 120}, {180, 130, 60}, (x + y) / 1400);
        const double stripe = 0.5 + 0.5 * std::sin((x - y) * Pi / 12);
        return Mix(base, {250, 228, 170}, stripe * 0.35);
    });
}

TBitmap BlueDots() {
    return Paint(SpaceWidth, SpaceHeight, [](double x, double y) {
        const TRgb base = Mix({150, 190, 235}, {90, 130, 200}, y / 600);
        const double dx = std::fmod(x, 40) - 20,
                     dy = std::fmod(y + (int(x / 40) % 2) * 20, 40) - 20;
        return std::hypot(dx, dy) < 7 ? TRgb{240, 248, 255} : base;
    });
}

TBitmap PinkHearts() {
    return Paint(SpaceWidth, SpaceHeight, [](double x, double y) {
        const TRgb base = Mix({250, 200, 215}, {220, 120, 160}, std::hypot(x - 400, y - 300) / 500);
        const double u = (std::fmod(x, 50) - 25) / 9, v = -(std::fmod(y, 50) - 25) / 9 + 0.15;
        const bool heart = std::pow(u * u + v * v - 1, 3) - u * u * v * v * v < 0;
        return heart ? Mix(base, {255, 245, 250}, 0.6) : base;
    });
}

TBitmap NightStars() {
    return Paint(SpaceWidth, SpaceHeight, [](double x, double y) {
        const TRgb base = Mix({25, 35, 90}, {70, 40, 120}, y / 600);
        const double h = Hash(int(x), int(y));
        return h > 0.996 ? TRgb{255, 250, 210} : Mix(base, {255, 255, 255}, h * 0.08);
    });
}

TBitmap CreamVignette() {
    return Paint(SpaceWidth, SpaceHeight, [](double x, double y) {
        const double r = std::hypot((x - 400) / 400, (y - 300) / 300);
        return Mix({255, 250, 235}, {225, 205, 170}, r - 0.3);
    });
}

TBitmap GreenLattice() {
    return Paint(SpaceWidth, SpaceHeight, [](double x, double y) {
        const bool a = std::fmod(x + y + 800, 60) < 6, b = std::fmod(x - y + 800, 60) < 6;
        const TRgb base = Mix({120, 170, 110}, {60, 110, 70}, (x + 2 * y) / 2000);
        return a || b ? TRgb{235, 230, 190} : base;
    });
}

} // namespace

// ---- Writing ----

// Writes `bytes` unless the file already holds exactly them.
bool WriteIfChanged(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)), {});
        if (old == bytes) return true;
    }
    ZonFiles::TSafeFileWriter out(path);
    out.Write(bytes.data(), bytes.size());
    if (out.Commit()) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

bool WriteBmpIfChanged(const std::string& path, const talo::TBitmap& bitmap) {
    ZonFiles::TMemoryStream stream;
    ZonFiles::WriteBmp(stream, bitmap);
    return WriteIfChanged(path, stream.Bytes());
}

std::optional<std::vector<uint8_t>> TakeWrittenFile(const std::string& written) {
    std::vector<uint8_t> bytes;
    bool read;
    {
        ZonFiles::TStreamReader in(written);
        bytes.resize(size_t(std::max<int64_t>(in.Size(), 0)));
        in.Read(bytes.data(), bytes.size());
        read = in.ok();
    }
    std::error_code error;
    std::filesystem::remove(written, error);
    if (!read) return std::nullopt;
    return bytes;
}

bool MoveIfChanged(const std::string& written, const std::string& path) {
    const std::optional<std::vector<uint8_t>> bytes = TakeWrittenFile(written);
    return bytes && WriteIfChanged(path, *bytes);
}

bool MakeFolder(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return !error;
}

bool MakeFrameResources(const std::string& frameDirectory) {
    // The media browser opens this album of the frame folder; the resource scan takes it in too.
    const std::string folder = frameDirectory + "/婚庆边框/";
    if (!MakeFolder(folder)) return false;
    struct TKind {
        const char* Name;
        std::function<TShape(TWindowBox)> Shape;
        double Soft;
        TBitmap (*Picture)();
    };
    // Soft: the width of a feathered edge; 0 for a crisp, smoothed one.
    const TKind kinds[] = {
        {"椭圆", Ellipse, 0, GoldStripes},
        {"圆角", [](TWindowBox b) { return RoundedRect(b, 60); }, 0, BlueDots},
        {"心形", Heart, 0, PinkHearts},
        {"星形", Star, 0, NightStars},
        {"柔边", [](TWindowBox b) { return RoundedRect(b, 30); }, 60, CreamVignette},
        {"花边", Scalloped, 0, GreenLattice},
    };
    bool ok = true;
    for (const TKind& kind : kinds) {
        const TBitmap picture = kind.Picture();
        for (bool landscape : {true, false}) {
            TaloFrame::TFrameFile frame;
            frame.Mask = MaskOf(kind.Shape(Box(landscape)), kind.Soft);
            frame.Window = WindowOf(frame.Mask);
            const std::string stem = folder + kind.Name;
            ZonFiles::TMemoryStream mask;
            TaloFrame::WriteFrameFile(mask, frame);
            ok &= WriteIfChanged(stem + (landscape ? ".Ho" : ".So"), mask.Bytes());
            frame.Picture = picture;
            ZonFiles::TMemoryStream whole;
            TaloFrame::WriteFrameFile(whole, frame);
            ok &= WriteIfChanged(stem + (landscape ? ".Hfm" : ".Sfm"), whole.Bytes());
        }
    }
    // Plain pictures, for use with the masks.
    ok &= WriteBmpIfChanged(folder + "金色条纹.bmp", GoldStripes());
    ok &= WriteBmpIfChanged(folder + "绿色花格.bmp", GreenLattice());
    return ok;
}

bool MakePictureResources(const std::string& backPhoto, const std::string& samplePhoto1,
                          const std::string& samplePhoto2, const std::string& skinPicture) {
    // Calm sky over hills: the picture behind a program.
    const TBitmap sky = Paint(SpaceWidth, SpaceHeight, [](double x, double y) {
        const double hill = 430 + 40 * std::sin(x * Pi / 400) + 20 * std::sin(x * Pi / 130 + 1);
        if (y > hill) return Mix({110, 170, 100}, {60, 120, 70}, (y - hill) / 200);
        return Mix({120, 170, 230}, {230, 240, 250}, y / 450);
    });
    // Two samples for the transition previews: each with one clear colour and one clear shape.
    const TBitmap sunset = Paint(SpaceWidth, SpaceHeight, [](double x, double y) {
        if (std::hypot(x - 400, y - 260) < 130) return TRgb{255, 225, 120};
        if (y > 400) return Mix({200, 90, 60}, {90, 30, 60}, (y - 400) / 200 + 0.1 * std::sin(y));
        return Mix({250, 150, 80}, {150, 60, 120}, 1 - y / 400);
    });
    const TBitmap meadow = Paint(SpaceWidth, SpaceHeight, [](double x, double y) {
        const bool square = (int(x) / 100 + int(y) / 100) % 2 == 0;
        const TRgb base = Mix({60, 150, 140}, {30, 90, 120}, y / 600);
        return square ? Mix(base, {255, 255, 255}, 0.25) : base;
    });
    // The skin: a quiet light-blue weave, tiled behind the windows.
    const TBitmap skin = Paint(64, 64, [](double x, double y) {
        const double weave = 0.5 + 0.25 * std::sin(x * Pi / 8) * std::sin(y * Pi / 8);
        return Mix({150, 190, 225}, {175, 210, 245}, weave + (Hash(int(x), int(y)) - 0.5) * 0.1);
    });
    bool ok = true;
    for (const std::string* path : {&backPhoto, &samplePhoto1, &samplePhoto2, &skinPicture})
        ok &= MakeFolder(std::filesystem::path(*path).parent_path().string());
    ok &= WriteBmpIfChanged(backPhoto, sky);
    ok &= WriteBmpIfChanged(samplePhoto1, sunset);
    ok &= WriteBmpIfChanged(samplePhoto2, meadow);
    ok &= WriteBmpIfChanged(skinPicture, skin);
    return ok;
}
