/*
 * Tests MakeAnimatePictures, which writes the decoration pictures into a folder, and
 * AnimatePicture, which returns one picture by family and number. The fixture ensures a Qt GUI
 * application exists, then makes the pictures once for the whole suite in a temporary folder. The
 * tests check file sizes and pixels, including through a recording Direct3D 8 device's texture
 * loaders. They also check colour and mirror symmetry, and that a second run keeps good files and
 * remakes a damaged one.
 */
#include "AnimatePictures.h"

#include "BmpFile.h"
#include "RecordingDx8.h"
#include "TaloAnimatePacked.h"
#include "TestPictures.h"
#include "kvD3DXFile.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The Xi emblem is drawn with a font, which needs an application.
void EnsureGuiApplication() {
    // Static, because Qt needs argc and argv to outlive the application object.
    static int argc = 1;
    static char name[] = "talo-tests";
    static char* argv[] = {name, nullptr};
    // Created at most once and never deleted, so it lasts until the process ends.
    if (!QCoreApplication::instance()) new QGuiApplication(argc, argv);
}

// Pictures are numbered 1 to count. packed means a .bbb mask file goes with each picture.
struct TFamily {
    const char* name;
    int count;
    bool packed;
};
// The pictures the sprite decorations name by default.
const TFamily families[] = {
    {"Snow", 4, false},  {"Xi", 2, false},      {"Ball", 9, false},    {"Lamp", 2, false},
    {"Leaf", 3, false},  {"Flower", 20, false}, {"Butter", 10, false}, {"Flare", 6, true},
    {"Shine", 10, true}, {"Bubble", 1, true},
};

class AnimatePictures : public ::testing::Test {
protected:
    // made records the result instead of failing here, so each test asserts it first.
    static void SetUpTestSuite() {
        EnsureGuiApplication();
        folder = new testpictures::TTempFolder;
        made = MakeAnimatePictures(*folder / "Animate/");
    }
    static void TearDownTestSuite() { delete folder; }
    static std::string File(const std::string& name) { return *folder / ("Animate/" + name); }
    static inline testpictures::TTempFolder* folder = nullptr;
    static inline bool made = false;
};

} // namespace

TEST_F(AnimatePictures, EveryPictureIs128By128In24BitsAndBlackAroundItsShape) {
    ASSERT_TRUE(made);
    auto dx8 = MakeRecordingDx8();
    int pictures = 0, masks = 0;
    for (const TFamily& family : families)
        for (int number = 1; number <= family.count; ++number) {
            const std::string name = family.name + std::to_string(number);
            SCOPED_TRACE(name);
            const std::string bmp = File(name + ".bmp");
            ASSERT_TRUE(fs::exists(bmp));
            ++pictures;
            // 24 bits a pixel, 128 × 128, no palette: 54 + 128 × 384 bytes.
            EXPECT_EQ(fs::file_size(bmp), 54u + 128u * 384u);
            talo::TBitmap picture;
            ASSERT_TRUE(ZonFiles::LoadBmpFile(bmp, picture));
            ASSERT_EQ(picture.Width(), 128);
            ASSERT_EQ(picture.Height(), 128);
            // Through the decorations' loader, black becomes transparent and nothing else does.
            LPDIRECT3DTEXTURE8 texture;
            // The colour key 0xFF000000 is opaque black. Pixels of exactly that colour get alpha 0
            // and all others keep theirs.
            ASSERT_TRUE(SUCCEEDED(D3DXCreateTextureFromFileExA(
                dx8->Device.get(), bmp.c_str(), D3DX_DEFAULT, D3DX_DEFAULT, 0, 0, D3DFMT_UNKNOWN,
                D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0xFF000000, nullptr, nullptr,
                &texture)));
            ASSERT_EQ(texture->Width(), 128u);
            int clear = 0, mismatched = 0;
            for (int y = 0; y < 128; ++y) {
                const uint8_t* row = picture.ScanLine(y);
                for (int x = 0; x < 128; ++x) {
                    const bool black =
                        row[3 * x] == 0 && row[3 * x + 1] == 0 && row[3 * x + 2] == 0;
                    // Texture pixels are 4 bytes with alpha at offset 3. Rows are compared in the
                    // same order as ScanLine.
                    const uint8_t alpha = texture->Bits()[(y * 128 + x) * 4 + 3];
                    mismatched += black != (alpha == 0);
                    clear += black;
                }
            }
            EXPECT_EQ(mismatched, 0);
            // A shape with room round it: the corners are clear, and so is part of the rest.
            EXPECT_GT(clear, 128 * 128 / 20);
            EXPECT_LT(clear, 128 * 128 - 400);
            for (const auto& [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}})
                EXPECT_EQ(texture->Bits()[(y * 128 + x) * 4 + 3], 0) << x << "," << y;

            const std::string bbb = File(name + ".bbb");
            EXPECT_EQ(fs::exists(bbb), family.packed);
            if (!family.packed) continue;
            ++masks;
            // 4 bytes more than one byte per pixel of 128 × 128.
            EXPECT_EQ(fs::file_size(bbb), 16388u);
            // The mask lands in the texture's alphas and has the picture's shape.
            LPDIRECT3DTEXTURE8 packed;
            ASSERT_TRUE(TaloAnimate::LoadPackedAlphaTexture(dx8->Device.get(), bbb, &packed));
            int shapeMismatched = 0;
            for (int y = 0; y < 128; ++y) {
                const uint8_t* row = picture.ScanLine(y);
                for (int x = 0; x < 128; ++x) {
                    const uint8_t alpha = packed->Bits()[(y * 128 + x) * 4 + 3];
                    // Each mask alpha must equal the brightest channel of the matching picture
                    // pixel.
                    shapeMismatched +=
                        alpha != std::max({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
                }
            }
            EXPECT_EQ(shapeMismatched, 0);
        }
    // The counts sum to 4+2+9+2+3+20+10+6+10+1 = 67, and the packed families Flare, Shine and
    // Bubble give 6+10+1 = 17 masks.
    EXPECT_EQ(pictures, 67);
    EXPECT_EQ(masks, 17);
    // Nothing else lies in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(*folder / "Animate"), fs::directory_iterator()),
              67 + 17);
}

TEST_F(AnimatePictures, ColouredFamiliesHaveColourAndButterfliesAreMirrored) {
    ASSERT_TRUE(made);
    // Counts pixels where neighbouring channels differ by more than 40, so grey pixels do not
    // count.
    auto colourful = [](const talo::TBitmap& picture) {
        int coloured = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const uint8_t* p = picture.ScanLine(y) + 3 * x;
                coloured += std::abs(p[0] - p[1]) > 40 || std::abs(p[1] - p[2]) > 40;
            }
        return coloured;
    };
    for (const char* family : {"Leaf", "Flower", "Butter"})
        for (int number = 1;; ++number) {
            const talo::TBitmap picture = AnimatePicture(family, number);
            if (picture.Empty()) break;
            EXPECT_GT(colourful(picture), 500) << family << number;
        }
    for (int number = 1; number <= 10; ++number) {
        const talo::TBitmap butterfly = AnimatePicture("Butter", number);
        int unlike = 0;
        for (int y = 0; y < 128; ++y) {
            const uint8_t* row = butterfly.ScanLine(y);
            // Column x of the left half must match column 127 − x byte for byte.
            for (int x = 0; x < 64; ++x)
                unlike += std::memcmp(row + 3 * x, row + 3 * (127 - x), 3) != 0;
        }
        EXPECT_EQ(unlike, 0) << number;
    }
    // Snow has four pictures, so number 5 is empty, as is any unknown family.
    EXPECT_TRUE(AnimatePicture("Snow", 5).Empty());
    EXPECT_TRUE(AnimatePicture("Rain", 1).Empty());
}

TEST_F(AnimatePictures, MakingThemAgainLeavesTheFilesAlone) {
    ASSERT_TRUE(made);
    const std::string file = File("Flower7.bmp");
    const auto written = fs::last_write_time(file);
    // Backdated by an hour, so an unchanged time after the second run proves the file was not
    // rewritten.
    fs::last_write_time(file, written - std::chrono::hours(1));
    // Truncates the mask to one byte, which the second run must notice and replace.
    std::ofstream(File("Shine2.bbb"), std::ios::binary | std::ios::trunc) << "x";
    ASSERT_TRUE(MakeAnimatePictures(*folder / "Animate/"));
    EXPECT_EQ(fs::last_write_time(file), written - std::chrono::hours(1));
    EXPECT_EQ(fs::file_size(File("Shine2.bbb")), 16388u); // a damaged one is made again
}
