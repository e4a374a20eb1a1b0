/*
 * Exercises the scene engine of transition family 7 on two backends. The recording device keeps a
 * draw log and vertex buffers, so the tests can read geometry, textures, lights and draw order.
 * The software device renders real frames, which are checked by picture colour. TScenes builds the
 * shared fixture: a temporary work folder installed as TaloPublic::WorkDirectory, two marked
 * pictures loaded as textures, and one solid surface picture in the Wood and Ceiling folders.
 * Geometry checks call Step(p) and then read a group's quads, each six vertices with corners at
 * slots 0, 1, 2 and 5. Further tests check the shipped surface bitmaps and that the program folder
 * holds one preset per kind.
 */
#include "TaloExchange7.h"

#include "FiniteGeometry.h"
#include "RecordingDx8.h"
#include "TaloExchange.h"
#include "TaloExchange7Scenes.h"
#include "TaloExchangeTexture.h"
#include "TaloExchanging.h"
#include "TransitionPictures.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>

namespace {

using namespace finitegeometry;
using namespace transitionpictures;
using TaloExchange7::TShapeCorner;

constexpr float Pi = 3.14159265358979f;
// The scene size given to every engine. H is W divided by 1.2222222, about 54. The tests expect
// the camera plane at d = 0.99 * Depth, about 65.34.
constexpr float W = 66, H = 66 / 1.2222222f, Depth = 66;
// The kinds that have their scene.
constexpr int LastReadyKind = 35;

// A colour that is neither picture, so a surface never passes for one.
const QRgb WoodColour = qRgb(60, 160, 60);

QImage Solid(QRgb colour, int side = 8) {
    // RGB32 carries no alpha, so every texel loads as an opaque colour unless it is pure black.
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray BmpBytes(const QImage& image) {
    // Encodes into memory through a QBuffer, so the same bytes can be written to several paths or
    // compared without a file round trip.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

void WriteBytes(const std::string& path, const QByteArray& bytes) {
    // Creates the parent folders first, so nested paths such as Texture/Wood/Wood1.bmp can be
    // written straight into a fresh temporary folder.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
}

// ARGB of a texel; row 0 is the file's top row.
uint32_t Texel(const LPDIRECT3DTEXTURE8& texture, int x, int y) {
    // Texels are 4 bytes each, rows are Width() texels with no padding, and bytes run blue, green,
    // red, alpha. Byte 3 therefore becomes the top byte of the ARGB word.
    const uint8_t* p = texture->Bits() + (size_t(y) * texture->Width() + size_t(x)) * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

uint32_t Argb(QRgb colour) {
    // Forces full alpha so a QRgb can be compared with a texel loaded from an opaque BMP; qRgb(10,
    // 20, 30) gives 0xFF0A141E.
    return 0xFF000000u | (colour & 0xFFFFFFu);
}

// The work folder of a test: the program folder the engines look for surface pictures in.
struct TWorkFolder {
    // Saves the global work directory and installs the temporary folder with a trailing separator
    // (folder / ""), so the engines' relative picture paths resolve inside it. The destructor
    // restores the old value so the next test does not see this folder.
    TWorkFolder() : old(TaloPublic::WorkDirectory) { TaloPublic::WorkDirectory = folder / ""; }
    ~TWorkFolder() { TaloPublic::WorkDirectory = old; }
    void AddPicture(const std::string& relative, QRgb colour) {
        // Writes an 8-by-8 solid BMP at a path relative to the folder; missing subfolders are
        // created by WriteBytes.
        WriteBytes(folder / relative, BmpBytes(Solid(colour)));
    }
    testpictures::TTempFolder folder;
    std::string old;
};

struct TScenes {
    // Members are built in declaration order, so the work folder is installed before the two
    // picture textures are written into it. The surface pictures are added last, and only engines
    // made later read them.
    explicit TScenes(std::unique_ptr<TkvDx8> device) : frame(352, 288), dx8(std::move(device)) {
        first = std::make_unique<TTaloExchangeTexture>(
            dx8.get(), WriteBmp(work.folder, "first.bmp", MarkedPicture(picFirst)));
        second = std::make_unique<TTaloExchangeTexture>(
            dx8.get(), WriteBmp(work.folder, "second.bmp", MarkedPicture(picSecond)));
        work.AddPicture("Texture/Wood/Wood1.bmp", WoodColour);
        work.AddPicture("Texture/Ceiling/Ceiling1.bmp", WoodColour);
    }
    // name1 is the one named surface file under test; the other three names stay empty. Every
    // engine uses the same Depth, W and H so expected coordinates can be written in terms of them.
    std::unique_ptr<TTaloExchange7> Make(int kind, const std::string& name1 = "") {
        return std::make_unique<TTaloExchange7>(dx8.get(), kind, first.get(), second.get(), name1,
                                                "", "", "", Depth, W, H, false);
    }
    TFrameSize frame;
    TWorkFolder work;
    // Declared before first and second, so the textures, which were created on this device, are
    // destroyed before it.
    std::unique_ptr<TkvDx8> dx8;
    std::unique_ptr<TTaloExchangeTexture> first, second;
};

// A named check of the engine one kind makes.
struct TKindCheck {
    const char* name;
    int kind;
    // Receives the engine by reference; the check drives Step itself and reads groups, windows and
    // the world matrix.
    std::function<void(TTaloExchange7&)> check;
};
// Runs each check on a fresh engine of its kind.
void CheckEachKind(TScenes& scenes, std::span<const TKindCheck> cases) {
    // A fresh engine per case keeps the vertex state one check leaves after Step from leaking into
    // the next, even when two cases share a kind.
    for (const auto& c : cases) {
        // Tags every failure inside the check with the case name, since the lambdas do not name it
        // themselves.
        SCOPED_TRACE(c.name);
        auto engine = scenes.Make(c.kind);
        c.check(*engine);
    }
}

// ---- Surface pictures ----

TEST(TTaloExchange7, RandomTextureCountsNumberedPicturesUpToTheFirstGap) {
    // LoadRandomTexture counts Wood1, Wood2, ... up to the first missing number and caps the count
    // at 1024. It asks RandomSource for a number below that count and loads file pick + 1. When
    // the count is zero it asks nothing and leaves the slot empty.
    TScenes scenes(MakeRecordingDx8());
    auto engine = scenes.Make(1);
    const QByteArray plain = BmpBytes(Solid(qRgb(10, 20, 30), 4));
    // Gives each numbered file its own colour; k = 1024 gives (44, 45, 90). A texel therefore
    // proves exactly which file was loaded.
    auto colourOf = [](int k) { return qRgb(k % 200 + 20, k / 200 + 40, 90); };
    const struct {
        const char* name;
        std::vector<int> numbers;
        // In the "gap before five" case Wood5 exists but lies past the gap, so only 3 is asked
        // for. With 1100 files the count is capped at 1024 and pick 1023 must load Wood1024.
        int counted; // what the random source is asked for; 0: not asked
        std::vector<int> picks;
    } cases[] = {
        {"one to four", {1, 2, 3, 4}, 4, {0, 1, 2, 3}},
        {"only two", {2}, 0, {0}},
        {"gap before five", {1, 2, 3, 5}, 3, {2}},
        {"eleven hundred", {}, 1024, {1023}},
    };
    for (const auto& c : cases) {
        testpictures::TTempFolder folder;
        std::vector<int> numbers = c.numbers;
        if (numbers.empty())
            for (int k = 1; k <= 1100; ++k)
                numbers.push_back(k);
        for (int k : numbers) {
            // Files inside the counted run get distinct colours and the rest share one plain
            // colour. Loading a file past the gap, or the lone Wood2, would therefore show as a
            // wrong texel.
            const bool picked = k <= c.counted;
            WriteBytes(folder / ("Wood/Wood" + std::to_string(k) + ".bmp"),
                       picked ? BmpBytes(Solid(colourOf(k), 4)) : plain);
        }
        for (int pick : c.picks) {
            int asked = 0;
            // The stub records the bound the engine passes and returns the case's pick. asked is
            // reset for each pick so a call that never happens reads as 0.
            engine->RandomSource = [&](int n) {
                asked = n;
                return pick;
            };
            LPDIRECT3DTEXTURE8 slot;
            engine->LoadRandomTexture(folder / "Wood/Wood", slot);
            EXPECT_EQ(asked, c.counted) << c.name;
            // A run that does not start at 1 counts as empty: the random source is never consulted
            // and no texture is made.
            if (c.counted == 0) {
                EXPECT_FALSE(slot) << c.name;
                continue;
            }
            ASSERT_TRUE(slot) << c.name;
            // Pick k maps to file k + 1, because numbering starts at 1.
            EXPECT_EQ(Texel(slot, 0, 0), Argb(colourOf(pick + 1))) << c.name << " pick " << pick;
        }
    }
}

TEST(TTaloExchange7, WithoutSurfacePictureOnlyThePicturesAreDrawn) {
    // Removing Wood1 leaves Wood2 after a gap, so the counted run is empty and kind 2 gets no wood
    // texture.
    TScenes scenes(MakeRecordingDx8());
    std::filesystem::remove(scenes.work.folder / "Texture/Wood/Wood1.bmp");
    scenes.work.AddPicture("Texture/Wood/Wood2.bmp", WoodColour);
    auto engine = scenes.Make(2);
    // Kind 2 has the two picture groups plus one surface group, at index 2, which stays without a
    // texture here.
    ASSERT_EQ(engine->Groups.size(), 3u);
    EXPECT_FALSE(engine->Groups[2].Texture);
    ASSERT_TRUE(scenes.dx8->BeginScene());
    // A scene is opened before Render, and Forget clears the log of earlier device calls so only
    // this Render's draws are counted.
    Recorder(*scenes.dx8).Forget();
    EXPECT_EQ(engine->Render(0.5f), 1);
    const auto& draws = Recorder(*scenes.dx8).Draws();
    // The untextured surface group is skipped, leaving two draws: the second picture first, then
    // the first picture over it.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].State.Texture, scenes.second->Texture.get());
    EXPECT_EQ(draws[1].State.Texture, scenes.first->Texture.get());
}

TEST(TTaloExchange7, NamedSurfaceFileIsUsedAndPictureOnlyKindsReadNone) {
    // A named surface file overrides the kind's folder when it exists. A name of a missing file
    // falls back to the folder. The two picture-only kinds ignore any name.
    TScenes scenes(MakeRecordingDx8());
    const QRgb mine = qRgb(200, 180, 20);
    scenes.work.AddPicture("elsewhere/Mine.bmp", mine);
    const std::string named = scenes.work.folder / "elsewhere/Mine.bmp";
    for (int kind : {2, 10, 18, 22}) {
        auto engine = scenes.Make(kind, named);
        ASSERT_GE(engine->Groups.size(), 3u) << kind;
        ASSERT_TRUE(engine->Groups[2].Texture) << kind;
        EXPECT_EQ(Texel(engine->Groups[2].Texture, 0, 0), Argb(mine)) << kind;
        // A name that names no file falls back to the kind's folder.
        auto fallback = scenes.Make(kind, scenes.work.folder / "missing.bmp");
        ASSERT_TRUE(fallback->Groups[2].Texture) << kind;
        // Both the Wood and Ceiling folders hold the same colour, so the fallback texel matches
        // whichever folder a kind reads.
        EXPECT_EQ(Texel(fallback->Groups[2].Texture, 0, 0), Argb(WoodColour)) << kind;
    }
    // A stored Windows-style name (drive letter, backslashes), or one that differs from the file
    // in letter case, finds it. In a name of this system's own ("/..."), a backslash is part of
    // a file name, not a separator.
    std::string windowsName = "C:" + named;
    // Builds a drive-letter, backslash form of the same absolute path. For example,
    // /tmp/a/elsewhere/Mine.bmp becomes C:\tmp\a\elsewhere\Mine.bmp, which must still resolve to
    // the file.
    std::replace(windowsName.begin(), windowsName.end(), '/', '\\');
    for (const std::string& stored : {windowsName, scenes.work.folder / "elsewhere/MINE.bmp"}) {
        auto engine = scenes.Make(3, stored);
        ASSERT_TRUE(engine->Groups[2].Texture) << stored;
        EXPECT_EQ(Texel(engine->Groups[2].Texture, 0, 0), Argb(mine)) << stored;
    }
    // Kinds 1 and 11 build only the two picture groups, so a named file has nothing to texture and
    // the groups keep the picture textures.
    for (int kind : {1, 11}) {
        auto engine = scenes.Make(kind, named);
        ASSERT_EQ(engine->Groups.size(), 2u) << kind;
        EXPECT_EQ(engine->Groups[0].Texture, scenes.first->Texture);
        EXPECT_EQ(engine->Groups[1].Texture, scenes.second->Texture);
    }
}

TEST(TTaloExchange7, BlackTexelsOfSurfacePicturesAreTransparent) {
    // Only pure black is keyed out: (0, 0, 0) loads with alpha and colour zero, while (0, 0, 1)
    // stays opaque.
    TScenes scenes(MakeRecordingDx8());
    QImage picture = Solid(qRgb(10, 20, 30));
    picture.setPixel(0, 0, qRgb(0, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 0, 1));
    const std::string path = scenes.work.folder / "keyed.bmp";
    WriteBytes(path, BmpBytes(picture));
    auto engine = scenes.Make(1);
    LPDIRECT3DTEXTURE8 slot;
    engine->LoadTextureFile(path, slot);
    ASSERT_TRUE(slot);
    EXPECT_EQ(Texel(slot, 0, 0), 0u);
    EXPECT_EQ(Texel(slot, 1, 0), 0xFF000001u);
    EXPECT_EQ(Texel(slot, 2, 0), Argb(qRgb(10, 20, 30)));
    // Reuses the slot that now holds a texture: a failed load must leave it empty, not keep the
    // previous texture.
    engine->LoadTextureFile(scenes.work.folder / "none.bmp", slot);
    EXPECT_FALSE(slot);
}

TEST(TTaloExchange7, ProgramFolderShipsSurfacePictures) {
    // The surface pictures shipped in the program folder with their expected sizes; door and frame
    // pictures are 128 wide.
    const struct {
        const char* name;
        int width, height;
    } pictures[] = {
        {"Texture/Wood/Wood1.bmp", 256, 256},       {"Texture/Wood/Wood2.bmp", 256, 256},
        {"Texture/Wood/Wood3.bmp", 256, 256},       {"Texture/Wood/Wood4.bmp", 256, 256},
        {"Texture/Ceiling/Ceiling1.bmp", 256, 256}, {"Texture/Ceiling/Ceiling2.bmp", 256, 256},
        {"Texture/Wall/Wall1.bmp", 256, 256},       {"Texture/Wall/Wall2.bmp", 256, 256},
        {"Texture/Floor/Floor1.bmp", 256, 256},     {"Texture/Floor/Floor2.bmp", 256, 256},
        {"Texture/Door/Door1.bmp", 128, 256},       {"Texture/Door/Door2.bmp", 128, 256},
        {"Texture/Frame/Frame1.bmp", 128, 256},     {"Texture/Frame/Frame2.bmp", 128, 256},
        {"Texture/Stone/Stone1.bmp", 256, 256},     {"Texture/Stone/Stone2.bmp", 256, 256},
        {"Texture/Stone/Stone3.bmp", 256, 256},     {"Texture/Book/Book1.bmp", 256, 256},
        {"Texture/Book/Book2.bmp", 256, 256},       {"Texture/Cloth/ClothH1.bmp", 256, 256},
        {"Texture/Cloth/ClothH2.bmp", 256, 256},    {"Texture/Cloth/ClothS1.bmp", 256, 256},
        {"Texture/Cloth/ClothS2.bmp", 256, 256},
    };
    for (const auto& [name, width, height] : pictures) {
        const std::string path = std::string(TALO_PROGRAM_DIR) + name;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        // Zero-filled so a file shorter than 30 bytes reads as 0 bits rather than stale bytes.
        char header[30] = {};
        in.read(header, sizeof header);
        // Offset 28 of a BMP is the low byte of the bits-per-pixel field in the info header that
        // follows the 14-byte file header.
        EXPECT_EQ(header[28], 24) << path << ": 24-bit";
        talo::TBitmap picture;
        ASSERT_TRUE(ZonFiles::LoadBmpFile(path, picture)) << path;
        EXPECT_EQ(picture.Width(), width) << path;
        EXPECT_EQ(picture.Height(), height) << path;
        int black = 0;
        // Scan lines hold 3 bytes per pixel here. Any pure black pixel would be keyed transparent
        // on load and leave a hole in the surface, so none may appear.
        for (int y = 0; y < picture.Height(); ++y) {
            const uint8_t* p = picture.ScanLine(y);
            for (int x = 0; x < picture.Width(); ++x, p += 3)
                black += p[0] == 0 && p[1] == 0 && p[2] == 0;
        }
        EXPECT_EQ(black, 0) << path;
    }
    // Four numbered wood pictures are shipped with no gap, so the random choice sees all four.
    EXPECT_EQ(
        TaloExchange7::CountNumberedFiles(std::string(TALO_PROGRAM_DIR) + "Texture/Wood/Wood"), 4);
}

// The texture boxes of a kind: its surface pictures.
int SurfaceCount(int kind) {
    // The number of surface textures a kind's preset must declare. The pure picture kinds and the
    // two folds use none, two room kinds use three, two door kinds use four, and every other kind
    // uses one.
    switch (kind) {
    case 1:
    case 11:
    case 34:
    case 35:
        return 0;
    case 23:
    case 24:
        return 3;
    case 25:
    case 26:
        return 4;
    default:
        return 1;
    }
}

TEST(TTaloExchange7, ProgramFolderShipsAPresetForEveryKind) {
    // Every preset file in this folder must load. Only those of family 7 are tallied, and each
    // kind from 1 to LastReadyKind must appear exactly once.
    const std::string folder = std::string(TALO_PROGRAM_DIR) + "专场特技/淡入淡出/";
    int found[LastReadyKind + 1] = {};
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        TTaloExchanging preset(nullptr, {});
        ASSERT_TRUE(preset.LoadFromFile(entry.path().string())) << entry.path();
        const auto& parameter = *preset.Parameter;
        // Presets of other families share the folder and are skipped.
        if (parameter.Family != 7) continue;
        ASSERT_GE(parameter.Kind, 1);
        ASSERT_LE(parameter.Kind, LastReadyKind);
        ++found[parameter.Kind];
        // A preset of this family names no surface file, so engines built from it read their
        // kind's folders.
        EXPECT_EQ(parameter.TextureCount, SurfaceCount(parameter.Kind)) << parameter.Kind;
        EXPECT_TRUE(parameter.Texture1.empty() && parameter.Texture2.empty());
        EXPECT_EQ(preset.FrameCount, 30);
        // The strip holds 30 frames of 80 by 60 stacked top to bottom: 30 * 60 = 1800 rows.
        EXPECT_EQ(preset.Strip.Width(), 80);
        EXPECT_EQ(preset.Strip.Height(), 1800);
        // Only kind 10 has its strip content checked.
        if (parameter.Kind != 10) continue;
        // Frame 0 is the first sample picture whole; the last frame has moved on.
        talo::TBitmap sample;
        ASSERT_TRUE(
            ZonFiles::LoadBmpFile(std::string(TALO_PROGRAM_DIR) + "底图/AJ005.Bmp", sample));
        const QImage expected =
            sample.ToImage().scaled(80, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage strip = preset.Strip.ToImage();
        double difference = 0, moved = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) {
                const QRgb a = strip.pixel(x, y), b = expected.pixel(x, y),
                           last = strip.pixel(x, 29 * 60 + y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b));
                moved += std::abs(qRed(a) - qRed(last)) + std::abs(qBlue(a) - qBlue(last));
            }
        // The mean difference per pixel and channel must stay under 12 of 255 for frame 0.
        EXPECT_LT(difference / (80 * 60 * 3), 12);
        // The last frame must move away by more than 12 on average over red and blue, which are
        // the two channels summed into moved.
        EXPECT_GT(moved / (80 * 60 * 2), 12);
    }
    // A count of 0 means a kind ships without a preset, and 2 means a duplicate.
    for (int kind = 1; kind <= LastReadyKind; ++kind)
        EXPECT_EQ(found[kind], 1) << "kind " << kind;
}

// ---- Geometry on the recording backend ----

D3DXVECTOR3 CornerAt(const TkvTriangleGroup& group, int quad, int corner) {
    // Each quad is two triangles of three vertices. Corners 0 to 2 are the first triangle and
    // corner 3 is the last vertex of the second, so quad 2, corner 3 is vertex 17.
    static constexpr int cornerSlots[4] = {0, 1, 2, 5};
    const TkvVertex& v = group.Vertices()[size_t(6 * quad + cornerSlots[corner])];
    return {v.x, v.y, v.z};
}

D3DXVECTOR3 NormalAt(const TkvTriangleGroup& group, int quad) {
    // The first vertex's normal stands for the whole quad.
    const TkvVertex& v = group.Vertices()[size_t(6 * quad)];
    return {v.nx, v.ny, v.nz};
}

bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-3f) {
    // Compares each axis separately against the tolerance, not the distance.
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance &&
           std::fabs(a.z - b.z) < tolerance;
}

// Quad q of a group at progress p, as its four corners.
std::array<D3DXVECTOR3, 4> QuadAt(TTaloExchange7& engine, int group, int quad, float p) {
    // Steps the engine before reading, so each call leaves the engine at p. The result is a copy,
    // so two calls in one expression compare independent snapshots whatever order they run in.
    engine.Step(p);
    std::array<D3DXVECTOR3, 4> corners;
    for (int c = 0; c < 4; ++c)
        corners[size_t(c)] = CornerAt(engine.Group(group), quad, c);
    return corners;
}

bool SameQuad(const std::array<D3DXVECTOR3, 4>& a, const std::array<D3DXVECTOR3, 4>& b) {
    // The corners must match in the same order; a rotated or mirrored listing of the same quad
    // counts as different.
    for (int c = 0; c < 4; ++c)
        if (!Near(a[size_t(c)], b[size_t(c)])) return false;
    return true;
}

D3DXVECTOR3 TransformNormal(const D3DXMATRIX& m, const D3DXVECTOR3& n) {
    // Row-vector convention (n times M), upper 3-by-3 only, so the world translation does not move
    // a direction.
    return {n.x * m.m[0][0] + n.y * m.m[1][0] + n.z * m.m[2][0],
            n.x * m.m[0][1] + n.y * m.m[1][1] + n.z * m.m[2][1],
            n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2]};
}

TEST(TTaloExchange7, EdgeCasesOfTheScenes) {
    TScenes scenes(MakeRecordingDx8());
    // Fixes the random table so the block turns checked for kind 6 come out the same on every run.
    TaloPublic::FillRandomTable(11);
    // The depth at which the camera plane is expected, about 65.34 for Depth 66.
    const float d = 0.99f * Depth;
    const TKindCheck cases[] = {
        {"kind 1 has finished every row at 14/15", 1,
         [](TTaloExchange7& e) {
             for (int row = 0; row < 9; ++row) {
                 // Group 1 rows must have reached their end place by 14/15. A progress above 1,
                 // such as 3, must give the same quads as 1.
                 EXPECT_TRUE(SameQuad(QuadAt(e, 1, row, 14 / 15.0f), QuadAt(e, 1, row, 1)));
                 EXPECT_TRUE(SameQuad(QuadAt(e, 1, row, 14 / 15.0f), QuadAt(e, 1, row, 3)));
             }
             // Half a step earlier the last row is still moving, so 14/15 is the first point where
             // all rows are done.
             EXPECT_FALSE(SameQuad(QuadAt(e, 1, 8, 13.5f / 15), QuadAt(e, 1, 8, 1)));
         }},
        {"kind 2 at 0.5: rows 8 to 6 done, 0 to 3 at rest", 2,
         [](TTaloExchange7& e) {
             for (int row = 0; row < 9; ++row) {
                 // Rows start one after another from row 8 down. At 0.5 the rows from 6 up have
                 // landed, those up to 3 have not started, and 4 and 5 are in flight.
                 const auto half = QuadAt(e, 0, row, 0.5f);
                 if (row >= 6) {
                     EXPECT_TRUE(SameQuad(half, QuadAt(e, 0, row, 1))) << row;
                 }
                 if (row <= 3) {
                     EXPECT_TRUE(SameQuad(half, QuadAt(e, 0, row, 0))) << row;
                 }
                 if (row == 4 || row == 5) {
                     EXPECT_FALSE(SameQuad(half, QuadAt(e, 0, row, 1))) << row;
                     EXPECT_FALSE(SameQuad(half, QuadAt(e, 0, row, 0))) << row;
                 }
             }
         }},
        {"kind 6: a block turns by its random number", 6,
         [](TTaloExchange7& e) {
             using TaloExchange7::RandomBlockTurn;
             // RandomBlockTurn(r, p) gives the fraction of a half turn a block has made. It is 0
             // at p = 0 and reaches exactly 1 at p = 1. A block with r = 0.5 is still at rest at p
             // = 0.3836.
             EXPECT_EQ(RandomBlockTurn(0, 0), 0.0f);
             EXPECT_GT(RandomBlockTurn(0, 0.001f), 0.0f);
             EXPECT_EQ(RandomBlockTurn(0.999999f, 1), 1.0f);
             EXPECT_LT(RandomBlockTurn(0.999999f, 0.999f), 1.0f);
             EXPECT_EQ(RandomBlockTurn(0.5f, 0.3836f), 0.0f);
             for (int block : {0, 17, 58, 98}) {
                 // Blocks run across 11 columns. Block 17 is i = 1, j = 6, whose odd sum 7 turns
                 // it the negative way.
                 const int i = block / 11, j = block % 11;
                 // Each block's random number is element 17 of table entry j * 65 + i.
                 const float r = TaloPublic::RandomTable(j * 65 + i)[17];
                 const float p = 0.5f;
                 const float theta = ((i + j) % 2 ? -1 : 1) * Pi * RandomBlockTurn(r, p);
                 e.Step(p);
                 const D3DXVECTOR3 n = NormalAt(e.Group(0), block);
                 // A block starts facing -z, so turning by theta about the x axis gives the normal
                 // (0, sin(pi + theta), cos(pi + theta)).
                 EXPECT_TRUE(Near(n, {0, std::sin(Pi + theta), std::cos(Pi + theta)})) << block;
             }
         }},
        {"kind 10 at 0.5: left door open, right half open, second picture behind", 10,
         [](TTaloExchange7& e) {
             e.Step(0.5f);
             const TkvTriangleGroup& doors = e.Group(0);
             // The left leaf has swung fully open by 0.5: it runs from -W to -W/2 lying flat, with
             // its normal straight up.
             EXPECT_NEAR(CornerAt(doors, 0, 0).x, -W, 1e-3);
             EXPECT_NEAR(CornerAt(doors, 0, 3).x, -W / 2, 1e-3);
             EXPECT_TRUE(Near(NormalAt(doors, 0), {0, 1, 0}));
             // The right leaf is half open: its corners span W/4 to 3W/4 and its normal lies at 45
             // degrees between up and the camera.
             EXPECT_NEAR(CornerAt(doors, 1, 0).x, W / 4, 1e-3);
             EXPECT_NEAR(CornerAt(doors, 1, 2).x, 3 * W / 4, 1e-3);
             const float half = std::sqrt(0.5f);
             EXPECT_TRUE(Near(NormalAt(doors, 1), {0, half, -half}));
             for (int c = 0; c < 4; ++c)
                 EXPECT_NEAR(CornerAt(e.Group(1), 0, c).z, 0.3f * W, 1e-3);
             EXPECT_NEAR(e.ExchangeWorld.m[3][2], 0.99f * Depth, 1e-3);
         }},
        {"kind 16 at 0.5 stands edge-on", 16,
         [](TTaloExchange7& e) {
             e.Step(0.5f);
             // Half-way through, the picture's normal has no depth component in view, so it is
             // seen edge-on.
             const D3DXVECTOR3 picture = TransformNormal(e.ExchangeWorld, NormalAt(e.Group(0), 0));
             EXPECT_NEAR(picture.z, 0, 1e-5);
             // Quad 1 of group 2 is the edge strip, and it faces the camera head-on at this
             // moment.
             const D3DXVECTOR3 edge = TransformNormal(e.ExchangeWorld, NormalAt(e.Group(2), 1));
             EXPECT_NEAR(edge.z, -1, 1e-5);
         }},
        {"kind 18 at 0.25: ring 0 turned, the rest at rest", 18,
         [&](TTaloExchange7& e) {
             std::vector<std::array<D3DXVECTOR3, 4>> rest;
             for (int q = 0; q < 13; ++q)
                 rest.push_back(QuadAt(e, 0, q, 0));
             e.Step(0.25f);
             for (int q = 0; q < 13; ++q) {
                 // Ring 0 is quads 0 to 3. By 0.25 it has turned over, flipping the depth normals
                 // of both pictures and putting the second picture's corners at z = -0.1H. The
                 // other rings must not have moved.
                 const bool turned = q < 4;
                 EXPECT_TRUE(Near(NormalAt(e.Group(0), q), {0, 0, turned ? 1.0f : -1.0f})) << q;
                 EXPECT_TRUE(Near(NormalAt(e.Group(1), q), {0, 0, turned ? -1.0f : 1.0f})) << q;
                 if (turned) {
                     EXPECT_NEAR(CornerAt(e.Group(1), q, 0).z, -0.1f * H, 1e-3) << q;
                 } else {
                     std::array<D3DXVECTOR3, 4> now;
                     for (int c = 0; c < 4; ++c)
                         now[size_t(c)] = CornerAt(e.Group(0), q, c);
                     EXPECT_TRUE(SameQuad(now, rest[size_t(q)])) << q;
                 }
             }
             // Ring 0's sides along the turning axis keep their normals while it turns.
             for (float p : {0.1f, 0.25f}) {
                 e.Step(p);
                 // The side faces of ring 0 lie along the turning axis, so their x normals stay
                 // put throughout the turn.
                 EXPECT_TRUE(Near(NormalAt(e.Group(2), 0), {-1, 0, 0}));
                 EXPECT_TRUE(Near(NormalAt(e.Group(2), 2), {1, 0, 0}));
                 EXPECT_TRUE(Near(NormalAt(e.Group(2), 4), {1, 0, 0}));
                 EXPECT_TRUE(Near(NormalAt(e.Group(2), 6), {-1, 0, 0}));
             }
             // The camera has pulled back by 0.1H, to about 5.4 + 65.34.
             EXPECT_NEAR(e.ExchangeWorld.m[3][2], 0.1f * H + d, 1e-3);
         }},
        {"kind 22: every collar point takes the texture by its own place", 22,
         [](TTaloExchange7& e) {
             float uLow = 1, uHigh = 0;
             for (const TkvVertex& v : e.Group(2).Vertices()) {
                 // The collar is textured by planar projection: u from x over a span of 1.8H and v
                 // from z over 1.44H, both centred on 0.5.
                 EXPECT_NEAR(v.u, 0.5f + v.x / (1.8f * H), 1e-5);
                 EXPECT_NEAR(v.v, 0.5f + v.z / (1.44f * H), 1e-5);
                 uLow = std::min(uLow, v.u), uHigh = std::max(uHigh, v.u);
             }
             // The outer rim nearly spans the picture: its points lie half a step off the axes.
             EXPECT_NEAR(uLow, 0, 0.002);
             EXPECT_NEAR(uHigh, 1, 0.002);
         }},
        {"a corner turned a full turn returns", 18,
         [](TTaloExchange7& e) {
             for (int axis : {0, 1})
                 for (int quad : {0, 5, 12}) {
                     const auto rest = QuadAt(e, 0, quad, 0);
                     for (float angle : {0.0f, 2 * Pi}) {
                         // Angle 0 and a full turn about either axis must give back the rest
                         // corners within 1e-3, checked for the first, a middle and the last quad.
                         e.RotateQuad(0, quad, angle, axis, 2, quad);
                         std::array<D3DXVECTOR3, 4> now;
                         for (int c = 0; c < 4; ++c)
                             now[size_t(c)] = CornerAt(e.Group(0), quad, c);
                         EXPECT_TRUE(SameQuad(now, rest)) << axis << " " << quad << " " << angle;
                     }
                 }
         }},
    };
    CheckEachKind(scenes, cases);
}

// Where the world matrix of the last step puts an object point.
D3DXVECTOR3 InView(const TTaloExchange7& e, const D3DXVECTOR3& p) {
    // Applies the full world matrix, translation row 3 included, to an object point.
    const D3DXMATRIX& m = e.ExchangeWorld;
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// The picture of `group` seen by the camera at p fills the view at depth d, upright and
// unmirrored: each corner sits at the view's edge its texture coordinates name.
void ExpectPictureFillsTheView(TTaloExchange7& e, int group, float p) {
    const float d = 0.99f * Depth;
    // The texture window of the group is taken before stepping, as (u0, u1, v0, v1).
    const auto w = e.Window(group);
    e.Step(p);
    for (int c = 0; c < 4; ++c) {
        static constexpr int cornerSlots[4] = {0, 1, 2, 5};
        const TkvVertex& v = e.Group(group).Vertices()[size_t(cornerSlots[c])];
        // A corner whose u equals u0 must land on the left edge and any other corner on the right.
        // A corner whose v equals v0 must land at the bottom. A flipped or mirrored picture
        // therefore fails here.
        const D3DXVECTOR3 expected{std::fabs(v.u - w[0]) < 1e-5f ? -W / 2 : W / 2,
                                   std::fabs(v.v - w[2]) < 1e-5f ? -H / 2 : H / 2, d};
        EXPECT_TRUE(Near(InView(e, CornerAt(e.Group(group), 0, c)), expected, 2e-3f))
            << "corner " << c;
    }
}

// A door leaf's normal stands on the leaf and points the way its corners wind.
void ExpectLeafNormalFollowsTheLeaf(const TkvTriangleGroup& doors, int leaf) {
    // The face normal comes from (a - c) x (b - c), the same winding the renderer treats as front.
    const D3DXVECTOR3 a = CornerAt(doors, leaf, 0), b = CornerAt(doors, leaf, 1),
                      c = CornerAt(doors, leaf, 2);
    const D3DXVECTOR3 u{a.x - c.x, a.y - c.y, a.z - c.z}, v{b.x - c.x, b.y - c.y, b.z - c.z};
    D3DXVECTOR3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = {n.x / length, n.y / length, n.z / length};
    for (int corner = 0; corner < 4; ++corner) {
        // All four corner vertices are checked, with corner 3 at slot 5.
        const TkvVertex& vertex = doors.Vertices()[size_t(6 * leaf + (corner == 3 ? 5 : corner))];
        EXPECT_TRUE(Near({vertex.nx, vertex.ny, vertex.nz}, n))
            << "leaf " << leaf << " corner " << corner;
    }
}

// At the end of a fold the second picture's front quad covers the view with its window the
// right way round, and the first picture and its flap have turned their backs or left the view.
void ExpectFoldEndsWithTheSecondPicture(TTaloExchange7& e, bool downwards) {
    // Checks the end state only: progress 1.
    e.Step(1);
    const auto w = e.Window(1);
    const TkvTriangleGroup& second = e.Group(1);
    // Quad 1 of the second picture spans the whole view at z = 0.
    EXPECT_TRUE(Near(CornerAt(second, 1, 0), {-W / 2, -H / 2, 0}));
    EXPECT_TRUE(Near(CornerAt(second, 1, 2), {W / 2, H / 2, 0}));
    // Vertices 6 and 8 are corners 0 and 2 of quad 1, the bottom-left and top-right, and they must
    // carry the window's low and high corners.
    const TkvVertex &bottomLeft = second.Vertices()[6], &topRight = second.Vertices()[6 + 2];
    EXPECT_NEAR(bottomLeft.u, w[0], 1e-5);
    EXPECT_NEAR(bottomLeft.v, w[2], 1e-5);
    EXPECT_NEAR(topRight.u, w[1], 1e-5);
    EXPECT_NEAR(topRight.v, w[3], 1e-5);
    for (int q = 0; q < 2; ++q) {
        const D3DXVECTOR3 a = CornerAt(e.Group(0), q, 0), b = CornerAt(e.Group(0), q, 2);
        // In each quad of the first picture, corner 0 must now lie beyond corner 2 along the fold
        // direction: y for a downward fold, x otherwise. This means the quad has turned over.
        EXPECT_GT(downwards ? a.y : a.x, (downwards ? b.y : b.x) - 1e-3) << q;
    }
}

TEST(TTaloExchange7, EdgeCasesOfTheRoomsAndObjects) {
    TScenes scenes(MakeRecordingDx8());
    const float d = 0.99f * Depth;
    const TKindCheck cases[] = {
        {"kind 23 from the first picture to the second, centred 1.6 H back half-way", 23,
         [&](TTaloExchange7& e) {
             ExpectPictureFillsTheView(e, 0, 0);
             ExpectPictureFillsTheView(e, 1, 1);
             e.Step(0.5f);
             // Half-way, the scene's origin is centred in view at 1.6H beyond the camera plane.
             EXPECT_TRUE(Near(InView(e, {0, 0, 0}), {0, 0, 1.6f * H + d}));
         }},
        {"kind 24 at 1: the right wall faces the camera at d, its picture upright", 24,
         [&](TTaloExchange7& e) {
             ExpectPictureFillsTheView(e, 0, 0);
             ExpectPictureFillsTheView(e, 1, 1);
             // Quad 1 of group 3 is the right wall, and at the end it faces the camera straight
             // on.
             const D3DXVECTOR3 wall = TransformNormal(e.ExchangeWorld, NormalAt(e.Group(3), 1));
             EXPECT_TRUE(Near(wall, {0, 0, -1}));
         }},
        {"kind 25: the door closed up to 1/3, the leaves at right angles at 1", 25,
         [&](TTaloExchange7& e) {
             ExpectPictureFillsTheView(e, 0, 0);
             for (float p : {0.0f, 0.2f, 1 / 3.0f}) {
                 e.Step(p);
                 const TkvTriangleGroup& doors = e.Group(5);
                 // Until 1/3 the two leaves stand closed in the plane x = 0.65W, each spanning
                 // 0.7H up and down, and face -x.
                 for (int c : {2, 3})
                     EXPECT_TRUE(Near(CornerAt(doors, 0, c),
                                      {0.65f * W, c == 2 ? 0.7f * H : -0.7f * H, 0}));
                 for (int c : {0, 1})
                     EXPECT_TRUE(Near(CornerAt(doors, 1, c),
                                      {0.65f * W, c == 1 ? 0.7f * H : -0.7f * H, 0}));
                 EXPECT_TRUE(Near(NormalAt(doors, 0), {-1, 0, 0}));
             }
             for (float p : {0.5f, 0.8f, 1.0f}) {
                 // While opening, each leaf's stored normal must keep following its corners.
                 e.Step(p);
                 ExpectLeafNormalFollowsTheLeaf(e.Group(5), 0);
                 ExpectLeafNormalFollowsTheLeaf(e.Group(5), 1);
             }
             e.Step(1);
             const TkvTriangleGroup& doors = e.Group(5);
             // At the end the leaves have swung out to x = 0.95W, reaching 0.3W into and out of
             // the room, and face along the depth axis.
             EXPECT_TRUE(Near(CornerAt(doors, 0, 2), {0.95f * W, 0.7f * H, 0.3f * W}));
             EXPECT_TRUE(Near(CornerAt(doors, 1, 0), {0.95f * W, -0.7f * H, -0.3f * W}));
             EXPECT_TRUE(Near(NormalAt(doors, 0), {0, 0, -1}));
             EXPECT_TRUE(Near(NormalAt(doors, 1), {0, 0, 1}));
             // The walk ends short of the far wall: the second picture centred and upright.
             const D3DXVECTOR3 bottomLeft = InView(e, CornerAt(e.Group(1), 0, 0));
             const D3DXVECTOR3 topRight = InView(e, CornerAt(e.Group(1), 0, 2));
             EXPECT_NEAR(bottomLeft.x, -topRight.x, 1e-3);
             EXPECT_LT(bottomLeft.x, 0);
             EXPECT_LT(bottomLeft.y, 0);
             // The walk stops at d + W - 1.12H; with these sizes that is 65.34 + 66 - 60.48, about
             // 70.86.
             EXPECT_NEAR(bottomLeft.z, d + W - 1.12f * H, 1e-3);
         }},
        {"kind 26 at 0.5: the door closed and the picture at the end wall changed", 26,
         [&](TTaloExchange7& e) {
             ExpectPictureFillsTheView(e, 0, 0);
             ExpectPictureFillsTheView(e, 1, 1);
             // Just before 0.5 the first picture is at 0.8W and the second at 0.9W; at 0.5 they
             // swap.
             e.Step(0.4999f);
             EXPECT_NEAR(CornerAt(e.Group(0), 0, 0).z, 0.8f * W, 1e-3);
             EXPECT_NEAR(CornerAt(e.Group(1), 0, 0).z, 0.9f * W, 1e-3);
             e.Step(0.5f);
             EXPECT_NEAR(CornerAt(e.Group(0), 0, 0).z, 0.9f * W, 1e-3);
             EXPECT_NEAR(CornerAt(e.Group(1), 0, 0).z, 0.8f * W, 1e-3);
             const TkvTriangleGroup& doors = e.Group(5);
             // At 0.5 the leaves' hinge-side edges meet at x = 0 and z = 0, so the door is shut
             // while the pictures swap behind it.
             for (int c : {2, 3}) {
                 EXPECT_NEAR(CornerAt(doors, 0, c).x, 0, 1e-3);
                 EXPECT_NEAR(CornerAt(doors, 0, c).z, 0, 1e-3);
             }
             for (int c : {0, 1}) {
                 EXPECT_NEAR(CornerAt(doors, 1, c).x, 0, 1e-3);
                 EXPECT_NEAR(CornerAt(doors, 1, c).z, 0, 1e-3);
             }
             for (float p : {0.1f, 0.3f, 0.5f, 0.9f}) {
                 e.Step(p);
                 ExpectLeafNormalFollowsTheLeaf(doors, 0);
                 ExpectLeafNormalFollowsTheLeaf(doors, 1);
             }
         }},
        {"kind 27 at 0.5: the first picture has left the opening, the second not yet come", 27,
         [&](TTaloExchange7& e) {
             ExpectPictureFillsTheView(e, 0, 0);
             ExpectPictureFillsTheView(e, 1, 1);
             e.Step(0.5f);
             // Half-way, the first picture has slid left by one width, so its right edge is at
             // -W/2. The second picture waits with its left edge at W/2.
             EXPECT_NEAR(CornerAt(e.Group(0), 0, 2).x, -W / 2, 1e-3);
             EXPECT_NEAR(CornerAt(e.Group(0), 0, 0).x, -1.5f * W, 1e-3);
             EXPECT_NEAR(CornerAt(e.Group(1), 0, 0).x, W / 2, 1e-3);
             // The camera has moved 1.9H back from the plane.
             EXPECT_NEAR(e.ExchangeWorld.m[3][2], 1.9f * H + d, 1e-3);
         }},
        {"kind 28 tumbles from the first picture to the second", 28,
         [&](TTaloExchange7& e) {
             ExpectPictureFillsTheView(e, 0, 0);
             ExpectPictureFillsTheView(e, 1, 1);
         }},
        {"kind 29 at 1: the disc turned over, the second picture upright at d", 29,
         [&](TTaloExchange7& e) {
             ExpectPictureFillsTheView(e, 0, 0);
             ExpectPictureFillsTheView(e, 1, 1);
             e.Step(0.5f);
             // The disc's centre sits a further 0.12W beyond the 1.9H step back.
             EXPECT_NEAR(InView(e, {0, 0, 0}).z, 1.9f * H + d + 0.12f * W, 1e-3);
         }},
        {"kind 30 at 0.5: the cover closed over the pictures, the book tipped by a quarter", 30,
         [&](TTaloExchange7& e) {
             ExpectPictureFillsTheView(e, 0, 0);
             ExpectPictureFillsTheView(e, 1, 1);
             // Quad numbers within group 2, the book's surface group.
             const int front = 21, backPlate = 20, leftSlope = 16;
             e.Step(0);
             // The left slope's normal at rest, kept for comparison at 0.5 and at 1.
             const D3DXVECTOR3 slope = NormalAt(e.Group(2), leftSlope);
             for (int c = 0; c < 4; ++c)
                 EXPECT_LE(CornerAt(e.Group(2), front, c).x, 1e-3);
             e.Step(0.5f);
             for (int c = 0; c < 4; ++c) {
                 // At 0.5 the cover has swung over to x >= 0 and the back plate lies at z = -0.2H
                 // facing -z.
                 EXPECT_GE(CornerAt(e.Group(2), front, c).x, -1e-3);
                 EXPECT_NEAR(CornerAt(e.Group(2), backPlate, c).z, -0.2f * H, 1e-3);
             }
             EXPECT_TRUE(Near(NormalAt(e.Group(2), backPlate), {0, 0, -1}));
             // The slope normal has turned half around the y axis, negating x and z.
             EXPECT_TRUE(Near(NormalAt(e.Group(2), leftSlope), {-slope.x, slope.y, -slope.z}));
             // The world matrix maps -z to +y, so the book is tipped a quarter turn.
             EXPECT_TRUE(Near(TransformNormal(e.ExchangeWorld, {0, 0, -1}), {0, 1, 0}));
             e.Step(1);
             for (int c = 0; c < 4; ++c)
                 EXPECT_LE(CornerAt(e.Group(2), front, c).x, 1e-3);
             EXPECT_TRUE(Near(NormalAt(e.Group(2), leftSlope), slope));
         }},
        {"kind 31 at 0.25: the cloth's edge, the roller and the cut at 0.1 W", 31,
         [&](TTaloExchange7& e) {
             // At 0.25 the cut lies at x = 0.1W. The cloth, from group 0, and its roller, from
             // group 2, both end there.
             e.Step(0.25f);
             for (int c : {2, 3}) {
                 EXPECT_NEAR(CornerAt(e.Group(2), 0, c).x, 0.1f * W, 1e-3);
                 EXPECT_NEAR(CornerAt(e.Group(0), 0, c).x, 0.1f * W, 1e-3);
             }
             const auto w = e.Window(0);
             // 0.1W lies 0.6 of the width from the left edge (-W/2 + 0.6W), so the cloth's texture
             // ends 60% across its window.
             EXPECT_NEAR(e.Group(0).Vertices()[2].u, w[0] + 0.6f * (w[1] - w[0]), 1e-5);
             // The right roller's cone tips lie on its axis.
             for (int i = 0; i < 20; ++i)
                 EXPECT_NEAR(e.Group(2).Vertices()[size_t(3 * (3 + 6 * i))].x, 0.1f * W, 1e-3);
         }},
        {"kind 32 at 0.25: the cloth's top edge, the roller and the cut at 0.1 H", 32,
         [&](TTaloExchange7& e) {
             // The same roll-up as kind 31, but vertical: the cut sits at y = 0.1H at 0.25 and
             // affects the second picture's group 1.
             e.Step(0.25f);
             for (int c : {1, 2}) {
                 EXPECT_NEAR(CornerAt(e.Group(2), 0, c).y, 0.1f * H, 1e-3);
                 EXPECT_NEAR(CornerAt(e.Group(1), 0, c).y, 0.1f * H, 1e-3);
             }
             for (int i = 0; i < 20; ++i)
                 EXPECT_NEAR(e.Group(2).Vertices()[size_t(3 * (3 + 6 * i))].y, 0.1f * H, 1e-3);
         }},
        {"kind 33: no curtain at 0, a straight-topped one across the picture at 0.5", 33,
         [&](TTaloExchange7& e) {
             // At 0 the curtain is collapsed into the left edge, with every vertex at x = -W/2.
             e.Step(0);
             for (const TkvVertex& v : e.Group(2).Vertices())
                 EXPECT_NEAR(v.x, -W / 2, 1e-3);
             e.Step(0.5f);
             float left = W, right = -W;
             for (int strip = 0; strip < 40; ++strip)
                 for (int c = 0; c < 4; ++c) {
                     const D3DXVECTOR3 p = CornerAt(e.Group(2), strip, c);
                     left = std::min(left, p.x), right = std::max(right, p.x);
                     // Corners 1 and 2 of each of the 40 strips are its top, which must be level
                     // at H/2. Across all strips the curtain spans the full width.
                     if (c == 1 || c == 2) {
                         EXPECT_NEAR(p.y, H / 2, 1e-3) << strip;
                     }
                 }
             EXPECT_NEAR(left, -W / 2, 1e-3);
             EXPECT_NEAR(right, W / 2, 1e-3);
         }},
        {"kind 34 at 1: the second picture fills the view unmirrored", 34,
         [&](TTaloExchange7& e) { ExpectFoldEndsWithTheSecondPicture(e, false); }},
        {"kind 35 at 1: the second picture fills the view upright", 35,
         [&](TTaloExchange7& e) { ExpectFoldEndsWithTheSecondPicture(e, true); }},
    };
    CheckEachKind(scenes, cases);
}

// The objects that hide the change: the picture in front changes at p = 0.5 itself.
TEST(TTaloExchange7, PictureInFrontChangesAtHalfway) {
    // For each kind, the z of group 0 and group 1 at the front and hidden places. The two groups
    // must trade places exactly at p = 0.5, with 0.4999 still showing the first picture in front.
    TScenes scenes(MakeRecordingDx8());
    const struct {
        int kind;
        float front, hidden;
    } cases[] = {{26, 0.8f * W, 0.9f * W},    {28, 0, 0.3f},
                 {30, 0, 0.02f * H},          {31, -0.02f * H, 0.02f * H},
                 {32, -0.02f * H, 0.02f * H}, {33, 0, 1}};
    for (const auto& c : cases) {
        auto engine = scenes.Make(c.kind);
        for (float p : {0.0f, 0.4999f, 0.5f, 1.0f}) {
            engine->Step(p);
            // Progress exactly 0.5 already counts as the second half.
            const bool second = p >= 0.5f;
            for (int corner = 0; corner < 4; ++corner) {
                EXPECT_NEAR(CornerAt(engine->Group(0), 0, corner).z, second ? c.hidden : c.front,
                            1e-4)
                    << c.kind << " p " << p;
                EXPECT_NEAR(CornerAt(engine->Group(1), 0, corner).z, second ? c.front : c.hidden,
                            1e-4)
                    << c.kind << " p " << p;
            }
        }
    }
}

// Without any surface picture every scene still plays: its surfaces are not drawn and the
// pictures move.
TEST(TTaloExchange7, WithEmptyTextureFoldersOnlyThePicturesPlay) {
    TScenes scenes(MakeRecordingDx8());
    // Removing the whole Texture folder leaves every kind without surface pictures.
    std::filesystem::remove_all(scenes.work.folder / "Texture");
    ASSERT_TRUE(scenes.dx8->BeginScene());
    for (int kind = 1; kind <= LastReadyKind; ++kind) {
        auto engine = scenes.Make(kind);
        // Groups from index 2 on are the surfaces, and all must be untextured.
        for (size_t g = 2; g < engine->Groups.size(); ++g)
            EXPECT_FALSE(engine->Groups[g].Texture) << kind;
        for (float p : {0.0f, 0.5f, 1.0f}) {
            Recorder(*scenes.dx8).Forget();
            // Each kind still renders successfully at start, middle and end, drawing only the two
            // pictures: second first, then first.
            EXPECT_EQ(engine->Render(p), 1) << kind;
            const auto& draws = Recorder(*scenes.dx8).Draws();
            ASSERT_EQ(draws.size(), 2u) << kind;
            EXPECT_EQ(draws[0].State.Texture, scenes.second->Texture.get()) << kind;
            EXPECT_EQ(draws[1].State.Texture, scenes.first->Texture.get()) << kind;
        }
    }
}

TEST(TTaloExchange7, SlantFacesCarryTheUnitNormalOfTheirCorners) {
    TScenes scenes(MakeRecordingDx8());
    auto engine = scenes.Make(1);
    // Zero offsets and unit scales make the box coordinates passed to AddBoxFace the vertex
    // coordinates.
    engine->ShapeX0 = engine->ShapeY0 = engine->ShapeZ0 = 0;
    engine->ShapeSX = engine->ShapeSY = engine->ShapeSZ = 1;
    const int group = int(engine->Groups.size());
    engine->AddGroup(2 * 16);
    const int types[] = {10, 11, 12, 13, 14, 15, 16, 17};
    // One quad per slant type 10 to 17, all with the same box. Quads 0 to 7 follow, then the two
    // narrow cases as quads 8 and 9.
    for (int type : types)
        engine->AddBoxFace(2, group, -1, type, 0.1f, 0.4f, 0.2f, 0.9f, 0.3f, 0.5f);
    // Narrower than 0.1 across the slant: widened to 0.1.
    engine->AddBoxFace(2, group, -1, 11, 0.1f, 0.12f, 0.2f, 0.9f, 0.3f, 0.5f);
    // Depth 0.3 to 0.35 is narrower than 0.1 across this slant, so it must widen to 0.4.
    engine->AddBoxFace(2, group, -1, 15, 0.1f, 0.4f, 0.2f, 0.9f, 0.3f, 0.35f);
    const TkvTriangleGroup& faces = engine->Group(group);
    for (int q = 0; q < 10; ++q) {
        const D3DXVECTOR3 p1 = CornerAt(faces, q, 0), p2 = CornerAt(faces, q, 1),
                          p3 = CornerAt(faces, q, 2);
        float nx = 0, ny = 0, nz = 0;
        D3DVECTOR unused;
        // The reference normal is the library's face normal of the first three corners.
        kvD3D::FaceNormal(nx, ny, nz, kvD3D::MakeVector(p1.x, p1.y, p1.z),
                          kvD3D::MakeVector(p2.x, p2.y, p2.z), kvD3D::MakeVector(p3.x, p3.y, p3.z),
                          unused);
        const D3DXVECTOR3 n = NormalAt(faces, q);
        EXPECT_TRUE(Near(n, {nx, ny, nz}, 1e-5f)) << "quad " << q;
        // Normals must be unit length, not merely parallel.
        EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1, 1e-5) << "quad " << q;
    }
    float xs[4], zs[4];
    for (int c = 0; c < 4; ++c)
        xs[c] = CornerAt(faces, 8, c).x, zs[c] = CornerAt(faces, 9, c).z;
    // Quad 8's narrow 0.1 to 0.12 span ends at 0.2 after widening, and quad 9's ends at 0.4.
    EXPECT_NEAR(*std::max_element(xs, xs + 4), 0.2f, 1e-6);
    EXPECT_NEAR(*std::max_element(zs, zs + 4), 0.4f, 1e-6);
}

// Every triangle turns its front (clockwise on screen) the way its normal points, at every
// progress, so back-face culling hides exactly the faces turned away.
TEST(TTaloExchange7, TrianglesWindTheWayTheirNormalsPoint) {
    // Only the folds, kinds 34 and 35, are left out of this check.
    TScenes scenes(MakeRecordingDx8());
    // The folds (34 and 35) are left out: their quads turn their backs on purpose, so culling
    // hides the parts of the page that have passed each other.
    for (int kind = 1; kind <= 33; ++kind) {
        auto engine = scenes.Make(kind);
        ASSERT_GE(engine->Groups.size(), 2u) << kind;
        for (float p : {0.0f, 0.3f, 0.6f, 1.0f}) {
            engine->Step(p);
            for (size_t g = 0; g < engine->Groups.size(); ++g) {
                const auto& v = engine->Group(int(g)).Vertices();
                // Triangles are independent vertex triples.
                for (size_t t = 0; t + 2 < v.size(); t += 3) {
                    // (v0 - v2) x (v1 - v2) gives the winding's front direction, matching the leaf
                    // check above.
                    const D3DXVECTOR3 a{v[t].x - v[t + 2].x, v[t].y - v[t + 2].y,
                                        v[t].z - v[t + 2].z};
                    const D3DXVECTOR3 b{v[t + 1].x - v[t + 2].x, v[t + 1].y - v[t + 2].y,
                                        v[t + 1].z - v[t + 2].z};
                    const D3DXVECTOR3 n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z,
                                        a.x * b.y - a.y * b.x};
                    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                    // Degenerate triangles have no winding to check and are skipped.
                    if (length < 1e-3f) continue;
                    // The cosine between the winding normal and the first vertex's stored normal
                    // must not be negative, allowing 1e-3 for rounding.
                    const float dot = (n.x * v[t].nx + n.y * v[t].ny + n.z * v[t].nz) / length;
                    EXPECT_GT(dot, -1e-3f)
                        << "kind " << kind << " p " << p << " group " << g << " triangle " << t / 3;
                }
            }
        }
    }
}

TEST(TTaloExchange7, KindsOutsideTheFamilyDrawNothing) {
    TScenes scenes(MakeRecordingDx8());
    ASSERT_TRUE(scenes.dx8->BeginScene());
    // Kinds 0 and 36 lie just outside the family's range.
    for (int kind : {0, 36}) {
        TaloPublic::TTaloExchangeParameter parameter;
        parameter.Family = 7, parameter.Kind = int16_t(kind);
        // Built through the general exchange, which must still create an engine, one with no
        // groups.
        TTaloExchange exchange(scenes.dx8.get(), scenes.first.get(), scenes.second.get(), parameter,
                               Depth, W, H, false);
        ASSERT_TRUE(exchange.Engine) << kind;
        EXPECT_TRUE(exchange.Engine->Groups.empty()) << kind;
        Recorder(*scenes.dx8).Forget();
        // Rendering with no groups returns 0 and issues no draw.
        EXPECT_EQ(exchange.Render(0.5f), 0) << kind;
        EXPECT_TRUE(Recorder(*scenes.dx8).Draws().empty()) << kind;
        // Step reports whether the kind is in 1 to 35, so it returns false for both kinds here.
        EXPECT_EQ(exchange.Engine->Step(0.5f), kind >= 1 && kind <= 35) << kind;
    }
}

TEST(TTaloExchange7, LightOfEachKindAndDrawOrder) {
    TScenes scenes(MakeRecordingDx8());
    ASSERT_TRUE(scenes.dx8->BeginScene());
    // Each kind's light direction is read from the first draw, together with the number of draws
    // expected at 0.4.
    const struct {
        int kind;
        D3DVECTOR light;
        size_t draws;
    } cases[] = {{1, {0, -0.9f, 0.5f}, 2},
                 {10, {0, -0.9f, 0.5f}, 3},
                 {11, {-0.9f, 0, 0.5f}, 2},
                 {21, {-0.9f, 0, 0.5f}, 3},
                 {22, {-0.7f, -0.4f, 0.5f}, 3}};
    for (const auto& c : cases) {
        auto engine = scenes.Make(c.kind);
        Recorder(*scenes.dx8).Forget();
        EXPECT_EQ(engine->Render(0.4f), 1);
        const auto& draws = Recorder(*scenes.dx8).Draws();
        ASSERT_EQ(draws.size(), c.draws) << c.kind;
        // The light is set before the first draw and is the kind's own.
        EXPECT_EQ(draws[0].State.Light.Direction, c.light) << c.kind;
        // Surfaces first, the first picture last.
        EXPECT_EQ(draws.back().State.Texture, scenes.first->Texture.get());
        // The first picture is drawn with the engine's exchange world matrix.
        EXPECT_EQ(draws.back().State.World, engine->ExchangeWorld);
        if (c.draws == 3) {
            // With three draws, the first is the textured surface group 2.
            EXPECT_EQ(draws[0].State.Texture, engine->Groups[2].Texture.get());
        }
    }
    // A failed draw ends the frame's drawing.
    auto engine = scenes.Make(2);
    // Making Draw fail makes Render return 0.
    Recorder(*scenes.dx8).Fail("Draw");
    EXPECT_EQ(engine->Render(0.4f), 0);
}

// ---- Frames on the software device ----

// The walk through the double door ends short of the far wall: the picture, the room around
// it, centred in the frame.
void ExpectShowsCentred(const QImage& frame, TPicture which, double share,
                        const std::string& name) {
    // Besides the share test, the centroid of the chosen picture's pixels must lie within 2% of
    // the frame's centre on each axis.
    ExpectShows(frame, which, name, share);
    double sumX = 0, sumY = 0, count = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = frame.pixel(x, y);
            // Pixels are classified by the marked pictures' colours.
            if (which == picFirst ? IsFirst(p) : IsSecond(p)) sumX += x, sumY += y, ++count;
        }
    // A frame with none of the picture would make the centroid undefined, so the test stops there.
    ASSERT_GT(count, 0) << name;
    EXPECT_NEAR(sumX / count, frame.width() / 2.0, 0.02 * frame.width()) << name;
    EXPECT_NEAR(sumY / count, frame.height() / 2.0, 0.02 * frame.height()) << name;
}

TEST(TTaloExchange7, SoftwareFramesStartWithTheFirstPictureAndEndWithTheSecond) {
    TScenes scenes(MakeSoftwareDx8());
    // The software device must be ready before any frame is rendered.
    ASSERT_TRUE(scenes.dx8->Ready);
    for (int kind = 1; kind <= LastReadyKind; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        // Each kind goes through the general exchange, as a preset would, rather than through
        // TScenes::Make.
        TaloPublic::TTaloExchangeParameter parameter;
        parameter.Family = 7, parameter.Kind = int16_t(kind);
        TTaloExchange exchange(scenes.dx8.get(), scenes.first.get(), scenes.second.get(), parameter,
                               Depth, W, H, false);
        auto frameAt = [&](float progress) {
            // Each call renders a full frame at the given progress on the software device.
            return RenderedFrame(*scenes.dx8, exchange, progress);
        };
        const std::string name = "scene-" + std::to_string(kind);
        ExpectShows(frameAt(0), picFirst, name + "-at-0");
        // Kind 25 ends inside a room with the picture framed by walls, so only 0.8 of the frame is
        // required to show it, and it must be centred.
        if (kind == 25)
            ExpectShowsCentred(frameAt(1), picSecond, 0.8, name + "-at-1");
        else
            ExpectShows(frameAt(1), picSecond, name + "-at-1");
        // Rendering the same progress twice, in any order, must give the same frame.
        ExpectFrameDependsOnProgressAlone(frameAt);
        // Every step of the engine must leave only finite vertex values.
        ASSERT_NO_FATAL_FAILURE(ExpectEveryStepFinite(*exchange.Engine));
    }
}

} // namespace
