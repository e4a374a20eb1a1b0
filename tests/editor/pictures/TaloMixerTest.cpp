/*
 * Tests the mixer that combines a photo with a frame file inside an 800 × 600 space: LoadFrame
 * reads window, mask and frame picture in a chosen mode, LoadPhoto reads a photo or takes one
 * decoded ahead, PlacePhoto fits the photo into FrameWindow, and Mix blends photo and frame
 * picture by the mask into Result. The fixture sets the shared TaloPublic::BackColor to a known
 * colour in SetUp and restores it in TearDown, since places the photo does not cover show it.
 * Static helpers rewrite only the window of a frame file and draw a frame file as a preview.
 */
#include "TaloMixer.h"

#include "BmpFile.h"
#include "FullDisk.h"
#include "TaloPublic.h"
#include "TestPictures.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <unistd.h>

using namespace testpictures;
using talo::TBitmap;
using TaloFrame::TFrameFile;
using ZonFiles::TRect;

namespace {

// A colour unlike any picture colour used here, so uncovered pixels can be told apart.
constexpr uint32_t Background = 0x00123456;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TBitmap Solid(int width, int height, uint32_t color) {
    TBitmap bitmap(width, height);
    bitmap.Fill(color);
    return bitmap;
}

// A frame file with a uniform mask value and a solid picture (none for colour 0).
void WriteFrame(const std::string& path, TRect window, uint8_t mask, uint32_t pictureColor) {
    // The picture is a solid 40 × 30 bitmap; colour 0 leaves the frame without one, so black
    // cannot be tested as a picture colour.
    TFrameFile frame;
    frame.Window = window;
    frame.Mask.assign(TaloFrame::MaskBytes, mask);
    if (pictureColor != 0) frame.Picture = Solid(40, 30, pictureColor);
    ZonFiles::TMemoryStream bytes; // written directly: some tests use names no writer can save
    ASSERT_TRUE(TaloFrame::WriteFrameFile(bytes, frame));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.Bytes().data()), bytes.Bytes().size());
    ASSERT_TRUE(std::filesystem::exists(path));
}

class Mixer : public ::testing::Test {
protected:
    // BackColor is shared state, so each test sets it and puts the old value back.
    void SetUp() override {
        savedBackColor = TaloPublic::BackColor;
        TaloPublic::BackColor = Background;
    }
    void TearDown() override { TaloPublic::BackColor = savedBackColor; }

    // Loads a photo of the given size and colour into the mixer.
    void Photo(int width, int height, uint32_t color) {
        // Each call overwrites the same photo.bmp.
        ASSERT_TRUE(ZonFiles::SaveBmpFile(folder / "photo.bmp", Solid(width, height, color)));
        ASSERT_TRUE(mixer.LoadPhoto(folder / "photo.bmp"));
    }

    TTempFolder folder;
    TFormMixer mixer;
    TaloPublic::TColor savedBackColor = 0;
};

// The photos of a drop decoded side by side are the photos decoded one at a time, placed alike;
// a damaged one fails in both, one not decoded ahead is decoded when asked for, and a photo
// decoded ahead is taken once.
TEST_F(Mixer, PhotosDecodedAheadComposeAsOneAtATime) {
    // Wide, tall, square, small and large photos, an upper-case extension and a bitmap cover the
    // ways a photo can be scaled into the window.
    const struct {
        const char* name;
        int width, height;
    } photos[] = {{"wide.jpg", 3000, 2000}, {"tall.jpg", 600, 900},    {"square.jpg", 1200, 1200},
                  {"small.jpg", 640, 480},  {"large.JPG", 4000, 3000}, {"bitmap.bmp", 300, 200}};
    std::vector<std::string> files;
    for (const auto& p : photos) {
        // The format follows the extension, so .JPG in capitals is written as JPEG too.
        const char* format = std::string(p.name).ends_with(".bmp") ? "BMP" : "JPG";
        WriteWithQt(Quadrants(p.width, p.height), folder / p.name, format);
        files.push_back(folder / p.name);
    }
    // A .jpg whose content cannot be decoded.
    std::ofstream(folder / "damaged.jpg", std::ios::binary) << "\xFF\xD8\xFF\xE0 not a picture";
    files.push_back(folder / "damaged.jpg");
    // This file is never created.
    files.push_back(folder / "missing.jpg");

    TFormMixer ahead, oneAtATime;
    ahead.DecodeAhead(files);
    ahead.DecodeAhead(files); // asked again, nothing is decoded twice
    ASSERT_TRUE(ZonFiles::SaveBmpFile(folder / "late.bmp", Solid(50, 40, Red)));
    // Added after both DecodeAhead calls, so this one must be decoded on request.
    files.push_back(folder / "late.bmp"); // not decoded ahead
    for (const std::string& file : files) {
        const bool loaded = oneAtATime.LoadPhoto(file);
        // Whatever the source, load result, photo and placement must match those of the mixer that
        // decodes each photo itself.
        EXPECT_EQ(ahead.LoadPhoto(file), loaded) << file;
        EXPECT_EQ(ahead.Photo(), oneAtATime.Photo()) << file;
        for (TFormMixer* mixer : {&ahead, &oneAtATime}) {
            mixer->FrameWindow = {100, 50, 700, 550};
            mixer->PlacePhoto();
        }
        EXPECT_EQ(ahead.PlacedPhoto(), oneAtATime.PlacedPhoto()) << file;
        EXPECT_EQ(ahead.PlacedRect, oneAtATime.PlacedRect) << file;
    }
    EXPECT_FALSE(oneAtATime.LoadPhoto(folder / "damaged.jpg"));
    // A photo is taken once: the file changed since is read anew.
    ASSERT_TRUE(ZonFiles::SaveBmpFile(folder / "late.bmp", Solid(20, 10, Blue)));
    ahead.DecodeAhead({folder / "late.bmp"});
    // This load takes the 20 × 10 photo decoded ahead; the next one must read the 30 × 10 file
    // from disk, showing the decoded copy was used up.
    ASSERT_TRUE(ahead.LoadPhoto(folder / "late.bmp"));
    ASSERT_TRUE(ZonFiles::SaveBmpFile(folder / "late.bmp", Solid(30, 10, Red)));
    ASSERT_TRUE(ahead.LoadPhoto(folder / "late.bmp"));
    EXPECT_EQ(ahead.Photo().Width(), 30);
}

} // namespace

// LoadFrame returns the window it used: fmMask takes window and mask, fmPicture window and
// picture, fmComplete all three; a plain bitmap becomes the frame picture over the whole space,
// and a missing or empty path gives the whole space with a zero mask and no picture.
TEST_F(Mixer, LoadFrameModes) {
    WriteFrame(folder / "f.Hfm", {100, 50, 700, 550}, 200, Red);
    ASSERT_TRUE(ZonFiles::SaveBmpFile(folder / "pic.bmp", Solid(80, 60, Green)));
    const struct {
        const char* file;
        int mode;
        TRect window;
        uint8_t mask;
        uint32_t frame;
    } cases[] = {
        {"f.Hfm", TFormMixer::fmMask, {100, 50, 700, 550}, 200, 0},
        {"f.Hfm", TFormMixer::fmComplete, {100, 50, 700, 550}, 200, Red},
        {"f.Hfm", TFormMixer::fmPicture, {100, 50, 700, 550}, 0, Red},
        {"pic.bmp", TFormMixer::fmPicture, {0, 0, 800, 600}, 0, Green},
        {"missing.Hfm", TFormMixer::fmComplete, {0, 0, 800, 600}, 0, 0},
        {"", TFormMixer::fmComplete, {0, 0, 800, 600}, 0, 0},
    };
    for (const auto& c : cases) {
        TFormMixer fresh;
        // An empty name in the table is passed as an empty path.
        const std::string path = *c.file ? folder / c.file : std::string();
        EXPECT_EQ(fresh.LoadFrame(path, c.mode), c.window) << c.file << " " << c.mode;
        EXPECT_EQ(fresh.Mask()[1234], c.mask) << c.file << " " << c.mode;
        EXPECT_EQ(fresh.FramePicture().Pixel(400, 300), c.frame) << c.file << " " << c.mode;
    }
}

TEST_F(Mixer, DamagedFrameFileChangesNothing) {
    WriteFrame(folder / "good.Ho", {0, 0, 400, 300}, 99, 0);
    mixer.LoadFrame(folder / "good.Ho", TFormMixer::fmMask);
    const std::string whole = ReadAll(folder / "good.Ho");
    // Half the file ends inside the mask, so the read fails: the whole space is returned while the
    // mask loaded before stays 99 at both ends.
    std::ofstream(folder / "cut.Ho", std::ios::binary) << whole.substr(0, whole.size() / 2);
    EXPECT_EQ(mixer.LoadFrame(folder / "cut.Ho", TFormMixer::fmMask), (TRect{0, 0, 800, 600}));
    EXPECT_EQ(mixer.Mask()[0], 99);
    EXPECT_EQ(mixer.Mask()[TaloFrame::MaskBytes - 1], 99);
}

TEST_F(Mixer, PlacesA4To3PhotoInASquareWindow) {
    Photo(400, 300, Red);
    mixer.FrameWindow = {200, 100, 600, 500};
    // The 400 × 300 photo fills the 400-wide window and is centred in its height: top 100 + (400 −
    // 300) / 2 = 150, bottom 450.
    EXPECT_EQ(mixer.PlacePhoto(), (TRect{200, 150, 600, 450}));
    EXPECT_EQ(mixer.PlacedRect, (TRect{200, 150, 600, 450})); // rows from the bottom
    const TBitmap& b = mixer.PlacedPhoto();
    EXPECT_EQ(b.Pixel(400, 300), Red);
    EXPECT_EQ(b.Pixel(200, 150), Red);
    EXPECT_EQ(b.Pixel(599, 449), Red);
    // One pixel past each edge shows the background.
    EXPECT_EQ(b.Pixel(400, 149), Background);
    EXPECT_EQ(b.Pixel(400, 450), Background);
    EXPECT_EQ(b.Pixel(199, 300), Background);
    SaveOnFailure(b, "mixer-place");
}

TEST_F(Mixer, WindowAboveTheSpaceCutsTheTopRowsAndOneMore) {
    // Rows 0 to 100 of the photo red, the rest blue; the window starts 100 rows above the space.
    TBitmap photo = Solid(400, 300, Blue);
    {
        talo::TBitmapPainter painter(photo);
        painter->fillRect(QRect(0, 0, 400, 101), QColor(255, 0, 0));
    }
    ASSERT_TRUE(ZonFiles::SaveBmpFile(folder / "photo.bmp", photo));
    ASSERT_TRUE(mixer.LoadPhoto(folder / "photo.bmp"));
    mixer.FrameWindow = {0, -100, 400, 200};
    EXPECT_EQ(mixer.PlacePhoto(), (TRect{0, -100, 400, 200}));
    // Counted from the bottom the window spans rows 400 to 700, held to 600.
    EXPECT_EQ(mixer.PlacedRect, (TRect{0, 400, 400, 600}));
    const TBitmap& b = mixer.PlacedPhoto();
    // Source rows 101 to 299 fill rows 0 to 199: without the extra row, row 0 would be red.
    EXPECT_TRUE(Near(b.Pixel(200, 0), Blue, 8));
    EXPECT_TRUE(Near(b.Pixel(200, 199), Blue, 8));
    // Only 200 of the window's 300 rows lie inside the space, so row 200 onward is background.
    EXPECT_EQ(b.Pixel(200, 200), Background);
    SaveOnFailure(b, "mixer-above");
}

TEST_F(Mixer, NothingToPlaceLeavesTheBackground) {
    // Without a photo, with a window of no width or no height, or with a window wholly right of
    // the space, nothing is drawn.
    const struct {
        const char* name;
        bool photo;
        TRect window;
    } cases[] = {
        {"no photo", false, {100, 100, 300, 300}},
        {"empty window", true, {100, 100, 100, 300}},
        {"flat window", true, {100, 300, 400, 300}},
        {"photo outside the space", true, {900, 0, 1300, 300}},
    };
    for (const auto& c : cases) {
        TFormMixer fresh;
        if (c.photo) {
            ASSERT_TRUE(ZonFiles::SaveBmpFile(folder / "p.bmp", Solid(40, 30, Red)));
            ASSERT_TRUE(fresh.LoadPhoto(folder / "p.bmp"));
        } else {
            EXPECT_FALSE(fresh.LoadPhoto(folder / "missing.jpg"));
        }
        fresh.FrameWindow = c.window;
        fresh.PlacePhoto();
        for (auto [x, y] : {std::pair{0, 0}, {200, 200}, {799, 599}})
            EXPECT_EQ(fresh.PlacedPhoto().Pixel(x, y), Background) << c.name;
        fresh.Mix(); // must not fault either
    }
}

// Each result is frame × mask / 255 + photo × (255 − mask) / 255 with each share truncated: mask
// 128 gives 200 × 128 / 255 = 100.4 → 100 and 100 × 127 / 255 = 49.8 → 49, so 149.
TEST_F(Mixer, MixArithmetic) {
    const struct {
        uint8_t mask, frame, photo, result;
    } cases[] = {
        {128, 200, 100, 149}, {0, 200, 100, 100},
        {255, 200, 100, 200}, {1, 100, 200, 199}, // 0.39 + 199.2: each share truncated
        {254, 10, 255, 10},                       // 9.96 + 1
    };
    for (const auto& c : cases) {
        // Multiplying by 0x010101 sets all three channels to the same grey.
        const uint32_t grey = c.frame * 0x010101u, photoGrey = c.photo * 0x010101u;
        WriteFrame(folder / "m.Hfm", {0, 0, 800, 600}, c.mask, grey);
        TFormMixer fresh;
        // The window read from the frame becomes the one the photo is placed in.
        fresh.FrameWindow = fresh.LoadFrame(folder / "m.Hfm", TFormMixer::fmComplete);
        ASSERT_TRUE(ZonFiles::SaveBmpFile(folder / "p.bmp", Solid(80, 60, photoGrey)));
        ASSERT_TRUE(fresh.LoadPhoto(folder / "p.bmp"));
        fresh.PlacePhoto();
        fresh.Mix();
        EXPECT_EQ(fresh.Result().Pixel(400, 300), c.result * 0x010101u) << int(c.mask);
    }
}

// With mask 0 the photo shows alone where it was placed, and the frame's white everywhere else,
// even inside the window above the photo.
TEST_F(Mixer, MixOutsideThePlacedPhotoShowsTheFrame) {
    WriteFrame(folder / "f.Hfm", {200, 100, 600, 500}, 0, White);
    mixer.FrameWindow = mixer.LoadFrame(folder / "f.Hfm", TFormMixer::fmComplete);
    Photo(400, 300, Red);
    mixer.PlacePhoto(); // (200, 150, 600, 450)
    mixer.Mix();
    const TBitmap& c = mixer.Result();
    EXPECT_EQ(c.Pixel(300, 300), Red);
    EXPECT_EQ(c.Pixel(300, 120), White); // inside the window, above the photo
    EXPECT_EQ(c.Pixel(50, 50), White);
    TBitmap out(160, 120);
    // The 800 × 600 result is scaled by 1/5 into 160 × 120, so (60, 60) comes from (300, 300) and
    // (10, 10) from (50, 50); Near allows for the scaling.
    mixer.CopyResultTo(out);
    EXPECT_TRUE(Near(out.Pixel(60, 60), Red, 8));
    EXPECT_TRUE(Near(out.Pixel(10, 10), White, 8));
    SaveOnFailure(c, "mixer-mix");
}

TEST_F(Mixer, WriteFrameRectChangesOnlyTheWindow) {
    WriteFrame(folder / "f.Ho", {1, 2, 3, 4}, 77, 0);
    WriteFrame(folder / "f.jpg", {1, 2, 3, 4}, 77, 0);
    const std::string before = ReadAll(folder / "f.Ho");
    // Only the first 16 bytes change: 100 and 200 fit one byte, while 300 and 400 are stored as 44
    // + 256 and 144 + 256.
    ASSERT_TRUE(TFormMixer::WriteFrameRect(folder / "f.Ho", {100, 200, 300, 400}));
    const std::string after = ReadAll(folder / "f.Ho");
    ASSERT_EQ(after.size(), before.size());
    const char window[16] = {100, 0, 0, 0, char(200), 0, 0, 0, 44, 1, 0, 0, char(144), 1, 0, 0};
    EXPECT_EQ(after.substr(0, 16), std::string(window, 16));
    EXPECT_EQ(after.substr(16), before.substr(16));

    const std::string jpg = ReadAll(folder / "f.jpg");
    // A name that is not a frame file is refused and left untouched, and a missing file is refused
    // too.
    EXPECT_FALSE(TFormMixer::WriteFrameRect(folder / "f.jpg", {100, 200, 300, 400}));
    EXPECT_EQ(ReadAll(folder / "f.jpg"), jpg);
    EXPECT_FALSE(TFormMixer::WriteFrameRect(folder / "missing.Ho", {100, 200, 300, 400}));
}

TEST_F(Mixer, WriteFrameRectReportsAFileItCannotWrite) {
    // A disk that fills up (this holds for the superuser too), and, where permissions bind, a
    // folder that cannot be written.
    struct TCase {
        std::string file;
        bool fullDisk;
    };
    std::vector<TCase> cases = {{folder / "full.Ho", true}};
    // Permission bits do not stop the superuser, so the locked folder is only tried for other
    // users.
    if (::geteuid() != 0) {
        std::filesystem::create_directories(folder / "locked");
        cases.push_back({folder / "locked/f.So", false});
    }
    for (const TCase& c : cases) {
        WriteFrame(c.file, {1, 2, 3, 4}, 77, 0);
        const std::string before = ReadAll(c.file);
        const auto folderOfFile = std::filesystem::path(c.file).parent_path();
        // The folder is left with read and search rights only.
        if (folderOfFile.filename() == "locked")
            std::filesystem::permissions(folderOfFile, std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::owner_exec);
        {
            std::optional<testsupport::TFullDisk> full;
            // The full disk lasts only for this block, so reading the file back afterwards is not
            // affected.
            if (c.fullDisk) full.emplace(16);
            EXPECT_FALSE(TFormMixer::WriteFrameRect(c.file, {5, 6, 7, 8})) << c.file;
        }
        // Rights are restored before the file is read back.
        std::filesystem::permissions(folderOfFile, std::filesystem::perms::owner_all);
        // A failed rewrite must leave the file as it was.
        EXPECT_EQ(ReadAll(c.file), before) << c.file;
    }
}

TEST_F(Mixer, PreviewOfAMaskFileSamplesTheMaskRows) {
    // Mask row r holds the value r (held at 255); the preview is 100 × 80.
    TFrameFile frame;
    frame.Window = {50, 60, 350, 260};
    for (int row = 0; row < 600; ++row)
        std::fill_n(frame.Mask.begin() + row * 800, 800, uint8_t(std::min(row, 255)));
    ASSERT_TRUE(TaloFrame::SaveFrameFile(folder / "m.So", frame));
    TBitmap preview(100, 80);
    // The returned size is that of the window, 300 × 200, not of the preview.
    EXPECT_EQ(TFormMixer::DrawFrameInto(preview, folder / "m.So", TFormMixer::fmMask),
              (ZonGraphic::TPictureSize{300, 200}));
    for (int row : {0, 1, 2, 10, 33, 34, 79}) {
        // Preview row k samples mask row 600 × k / 80: row 1 reads 7, row 33 reads 247 and row 34
        // reaches 255.
        const int m = std::min(600 * row / 80, 255); // rows 0, 7, 15, ...
        EXPECT_EQ(preview.Row(row)[30], m) << row;   // white darkened by m / 255
    }
    // A missing file returns a size of 0 × 0.
    EXPECT_EQ(TFormMixer::DrawFrameInto(preview, folder / "none.So", 0),
              (ZonGraphic::TPictureSize{0, 0}));
}

TEST_F(Mixer, PreviewOfAFrameFileDarkensItsPicture) {
    WriteFrame(folder / "f.Hfm", {0, 0, 800, 600}, 128, 0xC8C8C8);
    TBitmap preview(40, 30);
    TFormMixer::DrawFrameInto(preview, folder / "f.Hfm", TFormMixer::fmComplete);
    EXPECT_EQ(preview.Pixel(20, 15), 0x646464u); // 128 × 200 / 255 = 100.4
    ASSERT_TRUE(ZonFiles::SaveBmpFile(folder / "p.bmp", Solid(64, 48, Green)));
    // A bitmap drawn as a picture returns its own size.
    EXPECT_EQ(TFormMixer::DrawFrameInto(preview, folder / "p.bmp", TFormMixer::fmPicture),
              (ZonGraphic::TPictureSize{64, 48}));
    EXPECT_EQ(preview.Pixel(20, 15), Green);
}
