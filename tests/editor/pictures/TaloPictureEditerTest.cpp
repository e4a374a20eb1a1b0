/*
 * Tests the picture editor: the pure transforms and crop mapping, the form's buttons, undo and
 * rubber-band crop, and how saving names, backs up and writes BMP files. Pictures are built from
 * small grids of packed colours and written by a hand-built BMP encoder, so each saved file can be
 * compared byte for byte with BmpBytes of the expected grid. Fixture tests drive a
 * TFormPictureEditer in a temporary folder with scripted prompts, while the naming tests call
 * TPictureEdit's Load, Transform and Save directly. The last test cuts saves short with a
 * file-size limit, in process or in a forked child, and checks the original survives.
 */
#include "TaloPictureEditer.h"

#include "BmpFile.h"
#include "FileDialogs.h"
#include "FlatJpeg.h"
#include "FullDisk.h"
#include "Paths.h"
#include "Prompt.h"
#include "TestApp.h"
#include "TestPictures.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace TaloPictureEdit;
using ZonFiles::TRect;

namespace {

using TGrid = std::vector<std::vector<uint32_t>>; // rows from the top, 0x00BBGGRR

// Stores each grid value as three bytes a pixel, blue, green, red, along the row from the top: a
// grid of {{0x0000FF}} puts 00 00 FF in the scan line. The grid must be non-empty and rectangular,
// since the width comes from its first row.
talo::TBitmap FromGrid(const TGrid& grid) {
    talo::TBitmap b(int(grid[0].size()), int(grid.size()));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            uint8_t* p = b.ScanLine(y) + 3 * x;
            const uint32_t c = grid[size_t(y)][size_t(x)];
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
        }
    return b;
}

// The tests compare the result with grids of 0x00BBGGRR values, so they rely on Pixel returning
// that same packing.
TGrid ToGrid(const talo::TBitmap& b) {
    TGrid grid(size_t(b.Height()), std::vector<uint32_t>(size_t(b.Width()), 0u));
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            grid[size_t(y)][size_t(x)] = b.Pixel(x, y);
    return grid;
}

TEST(PictureTransform, KindsOneToFiveOnThreeByTwo) {
    const TGrid source = {{1, 2, 3}, {4, 5, 6}};
    // Clockwise turns the 3 × 2 source into 2 × 3: the new top row is the old left column read
    // upward, 4 then 1.
    const struct {
        TTransformKind kind;
        TGrid expected;
    } cases[] = {
        {tkRotateClockwise, {{4, 1}, {5, 2}, {6, 3}}},
        {tkRotateCounterClockwise, {{3, 6}, {2, 5}, {1, 4}}},
        {tkRotate180, {{6, 5, 4}, {3, 2, 1}}},
        {tkMirrorLeftRight, {{3, 2, 1}, {6, 5, 4}}},
        {tkFlipTopBottom, {{4, 5, 6}, {1, 2, 3}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToGrid(Transformed(FromGrid(source), c.kind)), c.expected) << c.kind;
    // The crop rectangle is Left, Top, Right, Bottom with the right and bottom edges excluded, as
    // the 2 × 2 result of columns 1 and 2 shows.
    EXPECT_EQ(ToGrid(Transformed(FromGrid(source), tkCrop, {1, 0, 3, 2})), (TGrid{{2, 3}, {5, 6}}));
}

TEST(PictureTransform, CropSelectionToPicturePixels) {
    const TRect display{50, 100, 350, 300}; // a 600 × 400 picture shown at half size
    const struct {
        const char* name;
        int fromX, fromY, toX, toY;
        std::optional<TRect> expected;
    } cases[] = {
        {"a drag", 100, 150, 250, 250, TRect{100, 100, 400, 300}},
        {"a reversed drag", 250, 250, 100, 150, TRect{100, 100, 400, 300}},
        {"up and to the right", 100, 250, 250, 150, TRect{100, 100, 400, 300}},
        {"to the far corner", 50, 100, 350, 300, TRect{0, 0, 600, 400}},
        {"truncated", 51, 101, 54, 104, TRect{2, 2, 8, 8}},
        {"a click", 200, 200, 200, 200, std::nullopt},
        {"under five pixels wide", 200, 150, 202, 250, std::nullopt},
        {"under five pixels high", 100, 200, 250, 202, std::nullopt},
    };
    // The display is 300 × 200 screen pixels for 600 × 400 picture pixels, a scale of 2. The drag
    // (100, 150) to (250, 250) is (50, 50) to (200, 150) inside it, doubled to {100, 100, 400,
    // 300}. The 3-pixel truncated drag still crops; a click and the 2-pixel drags give none.
    for (const auto& c : cases)
        EXPECT_EQ(CropOf(c.fromX, c.fromY, c.toX, c.toY, display, 600, 400), c.expected) << c.name;
}

// A 24-bit BMP file as the format defines it, built byte by byte.
std::string BmpBytes(const TGrid& grid) {
    const int w = int(grid[0].size()), h = int(grid.size());
    // Rows are padded to a multiple of four bytes: width 3 takes 9 bytes, padded to 12; width 101
    // takes 303, padded to 304.
    const int stride = (w * 3 + 3) / 4 * 4;
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += char((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) { out += char(v & 0xFF), out += char(v >> 8); };
    // File header: the magic, the total size of the 54 header bytes plus the rows, a reserved
    // zero, and the offset 54 where the pixels begin.
    out += "BM";
    u32(uint32_t(54 + stride * h));
    u32(0);
    u32(54);
    // Info header of 40 bytes: width, a positive height meaning rows are stored bottom-up, one
    // plane, 24 bits, no compression, the data size, then resolutions and colour counts left zero.
    u32(40);
    u32(uint32_t(w));
    u32(uint32_t(h));
    u16(1);
    u16(24);
    u32(0);
    u32(uint32_t(stride * h));
    u32(0), u32(0), u32(0), u32(0);
    // Rows are written bottom row first because the height is positive, each pixel as blue, green,
    // red, followed by zero padding up to the stride.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t c = grid[size_t(y)][size_t(x)];
            out += char(c >> 16), out += char(c >> 8), out += char(c);
        }
        out.append(size_t(stride - 3 * w), '\0');
    }
    return out;
}

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A picture with no black pixel, every pixel told apart by its place.
TGrid Distinct(int w, int h) {
    // Red is 1 + x, green 1 + y and blue 1: pixel (2, 3) is 0x010403. While x and y stay below
    // 255, no channel is zero or carries into the next.
    TGrid grid(size_t(h), std::vector<uint32_t>(size_t(w), 0u));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grid[size_t(y)][size_t(x)] = 0x010101 + uint32_t(x) + (uint32_t(y) << 8);
    return grid;
}

// Members are built in declaration order and destroyed in reverse. The folder, the prompts and
// their scope therefore exist before form and outlive it.
struct PictureEditer : ::testing::Test, testapp::TWithApp {
    testpictures::TTempFolder folder;
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts scoped{prompts};
    TFormPictureEditer form;

    std::string Write(const std::string& name, const TGrid& grid) {
        const std::string path = folder / name;
        std::ofstream(path, std::ios::binary) << BmpBytes(grid);
        return path;
    }
    // Snapshot of every file name in the folder with its contents, compared before and after an
    // action.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(folder / ""))
            files[entry.path().filename().string()] = FileText(entry.path().string());
        return files;
    }
};

TEST_F(PictureEditer, ButtonStatesFollowLoadTransformUndoAndSave) {
    // One character for each button in the listed order: 1 for enabled, 0 for disabled.
    auto states = [&] {
        std::string s;
        for (QPushButton* b :
             {form.BitBtn90, form.BitBtn090, form.BitBtn180, form.BitBtnLeftRight,
              form.BitBtnUpDown, form.BitBtnUnDo, form.BitBtnSave, form.BitBtnSaveAs})
            s += b->isEnabled() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(form.windowTitle().toStdString(), "编辑图片");
    for (QPushButton* hidden :
         {form.BitBtnOpen, form.BitBtnSaveAs, form.BitBtnSave, form.BitBtn1, form.BitBtn2})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    EXPECT_EQ(states(), "00000000");
    // A missing file leaves every button off.
    form.LoadPicture(folder / "missing.bmp");
    EXPECT_EQ(states(), "00000000");
    form.LoadPicture(Write("a.bmp", Distinct(8, 6)));
    // After a load, only the five transforms are on; undo and both saves wait for a change.
    EXPECT_EQ(states(), "11111000");
    form.BitBtn90->click();
    EXPECT_EQ(states(), "11111111");
    form.BitBtnUnDo->click();
    // Undo turns itself off after one step, while save and save-as stay on.
    EXPECT_EQ(states(), "11111011");
    form.BitBtnSave->click();
    EXPECT_EQ(states(), "11111000");
}

TEST_F(PictureEditer, UndoAfterTwoTransformsReturnsToTheFirst) {
    form.LoadPicture(Write("a.bmp", {{1, 2, 3}, {4, 5, 6}}));
    form.BitBtnUnDo->click(); // disabled right after loading
    EXPECT_EQ(ToGrid(form.Edit.Working()), (TGrid{{1, 2, 3}, {4, 5, 6}}));
    form.BitBtnLeftRight->click();
    form.BitBtn90->click();
    form.BitBtnUnDo->click();
    // Undo returns to the mirrored picture from before the rotation, not to the loaded one.
    EXPECT_EQ(ToGrid(form.Edit.Working()), (TGrid{{3, 2, 1}, {6, 5, 4}}));
    EXPECT_FALSE(form.BitBtnUnDo->isEnabled());
    EXPECT_FALSE(form.Edit.Undo()) << "one level only";
}

TEST_F(PictureEditer, OddWidthsKeepTheirSizeAndGainNoBlack) {
    const TGrid picture = Distinct(101, 50);
    // Rows 101 pixels wide need one padding byte each, so stray padding or a black column would
    // show in the byte comparison.
    const std::string file = Write("wide.bmp", picture);
    form.LoadPicture(file);
    ASSERT_EQ(form.Edit.Working().Width(), 101);
    form.BitBtnLeftRight->click();
    form.BitBtnLeftRight->click(); // changed, and back to the same pixels
    // Two mirrors count as a change even though the pixels match the file, so OK writes over the
    // loaded BMP.
    form.BitBtnOkClick();
    EXPECT_TRUE(form.Accepted);
    EXPECT_EQ(form.LastSavedFile(), file);
    EXPECT_EQ(FileText(file), BmpBytes(picture));

    TFormPictureEditer again;
    again.LoadPicture(file);
    again.BitBtn90->click();
    again.BitBtnOkClick();
    // Clockwise sends (x, y) to row x, column 49 - y: the top left pixel lands at row 0, column
    // 49, and the result is 50 wide and 101 high.
    TGrid rotated(101, std::vector<uint32_t>(50, 0u));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 101; ++x)
            rotated[size_t(x)][size_t(49 - y)] = picture[size_t(y)][size_t(x)];
    EXPECT_EQ(FileText(file), BmpBytes(rotated));
    // The very first version stays the backup.
    EXPECT_EQ(FileText(BackupNameOf(file)), BmpBytes(picture));
}

TEST_F(PictureEditer, CropByTheRubberBand) {
    // 200 × 100 shown about twice as large: a picture pixel is about 2 screen pixels.
    form.LoadPicture(Write("band.bmp", Distinct(200, 100)));
    const TRect d = form.DisplayRect;
    ASSERT_GT(d.Width(), 300);
    // Pressing in the middle and releasing above and left of the picture gives a reversed band
    // past the edge, which ends at the picture's top left corner.
    form.ImageEditerMouseDown(d.Left + d.Width() / 2, d.Top + d.Height() / 2);
    form.ImageEditerMouseMove(d.Left + d.Width() / 4, d.Top);
    EXPECT_TRUE(form.ImageEditer->Band.has_value());
    form.ImageEditerMouseUp(d.Left - 50, d.Top - 50); // reversed, and beyond the picture
    EXPECT_FALSE(form.ImageEditer->Band.has_value());
    // From the top left corner to the middle.
    EXPECT_NEAR(form.Edit.Working().Width(), 100, 1);
    EXPECT_NEAR(form.Edit.Working().Height(), 50, 1);
    EXPECT_EQ(form.Edit.Working().Pixel(0, 0), Distinct(200, 100)[0][0]);
    EXPECT_TRUE(form.BitBtnUnDo->isEnabled());

    // A click crops nothing.
    const TGrid before = ToGrid(form.Edit.Working());
    // The click uses the display rectangle read before the crop; only the unchanged picture is
    // checked.
    form.ImageEditerMouseDown(d.Left + 10, d.Top + 10);
    form.ImageEditerMouseUp(d.Left + 10, d.Top + 10);
    EXPECT_EQ(ToGrid(form.Edit.Working()), before);
}

TEST_F(PictureEditer, SavedNamesNeverReplaceAnotherFile) {
    const TGrid original = Distinct(7, 5), other = {{9, 9}, {9, 9}};
    const struct {
        const char* name;
        const char* source;
        std::vector<const char*> existing; // other files already there
        int saves;
        const char* saved;
        const char* backup; // "" for none
    } cases[] = {
        {"a JPEG gets a BMP beside it", "x.jpg", {}, 1, "x.bmp", ""},
        {"an unrelated BMP of that name stays", "x.jpg", {"x.bmp"}, 1, "x(2).bmp", ""},
        {"the first free number",
         "x.jpg",
         {"x.bmp", "x(2).bmp", "x.bmp备份.bmp"},
         1,
         "x(3).bmp",
         ""},
        {"a BMP keeps its first version", "y.bmp", {}, 2, "y.bmp", "y.bmp备份.bmp"},
        {"an existing backup is never replaced", "y.bmp", {"y.bmp备份.bmp"}, 1, "y.bmp", ""},
    };
    // Each case gets its own folder. The files already there hold the 2 × 2 other picture, so any
    // overwrite shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testpictures::TTempFolder here;
        const std::string source = here / c.source;
        if (std::string(c.source).ends_with(".jpg"))
            testpictures::WriteWithQt(FromGrid(original).ToImage(), source, "JPG");
        else
            std::ofstream(source, std::ios::binary) << BmpBytes(original);
        for (const char* name : c.existing)
            std::ofstream(here / name, std::ios::binary) << BmpBytes(other);
        const std::string sourceBytes = FileText(source);

        TPictureEdit edit;
        ASSERT_TRUE(edit.Load(source));
        TGrid expected;
        // Each pass turns the picture another half turn and saves under the loaded name; Save
        // returns where it wrote. With two saves of y.bmp, the backup must still hold the bytes
        // from before the first save.
        for (int i = 0; i < c.saves; ++i) {
            edit.Transform(tkRotate180);
            expected = ToGrid(edit.Working());
            EXPECT_EQ(edit.Save(edit.LoadedFile), here / c.saved);
        }
        EXPECT_EQ(FileText(here / c.saved), BmpBytes(expected));
        for (const char* name : c.existing)
            EXPECT_EQ(FileText(here / name), BmpBytes(other)) << name;
        // An empty backup name means the case checks none; a backup that was already there is
        // checked by the loop above.
        if (*c.backup) {
            EXPECT_EQ(FileText(here / c.backup), sourceBytes);
        }
        // When the edit went to another name, the source file must be untouched.
        if (std::string(c.saved) != c.source) {
            EXPECT_EQ(FileText(source), sourceBytes);
        }
    }
}

TEST_F(PictureEditer, NamesAtTheFolderLimitSave) {
    // A name as long as the folder takes leaves no room for "备份.bmp" or "(2)": those names are
    // fitted, the user's own name is kept whole.
    testpictures::TTempFolder here;
    // named builds a name of exactly the folder's limit, so the .bmp and .jpg names share one
    // stem.
    const size_t limit = talo::NameLimitBeside(here / "x");
    const auto named = [&](const std::string& extension) {
        return here / (std::string(limit - extension.size(), 'p') + extension);
    };
    const TGrid original = Distinct(7, 5), other = {{9, 9}, {9, 9}};
    const std::string bmp = named(".bmp"), jpg = named(".jpg");
    std::ofstream(bmp, std::ios::binary) << BmpBytes(original);
    testpictures::WriteWithQt(FromGrid(original).ToImage(), jpg, "JPG");

    TPictureEdit edit;
    ASSERT_TRUE(edit.Load(bmp));
    for (int i = 0; i < 2; ++i) {
        edit.Transform(tkRotate180);
        ASSERT_EQ(edit.Save(bmp), bmp) << "save " << i + 1;
    }
    EXPECT_EQ(FileText(bmp), BmpBytes(ToGrid(edit.Working())));
    const std::string backup = BackupNameOf(bmp);
    // size() counts the bytes of the name, which must stay within the limit.
    EXPECT_LE(fs::path(backup).filename().string().size(), limit);
    EXPECT_TRUE(backup.ends_with("备份.bmp")) << backup;
    EXPECT_EQ(FileText(backup), BmpBytes(original));

    // The JPEG's BMP name is the BMP above: the numbered name is fitted.
    ASSERT_TRUE(edit.Load(jpg));
    edit.Transform(tkRotate180);
    const std::string saved = edit.Save(jpg);
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(saved, bmp);
    EXPECT_TRUE(saved.ends_with("(2).bmp")) << saved;
    EXPECT_EQ(FileText(saved), BmpBytes(ToGrid(edit.Working())));
    EXPECT_EQ(std::distance(fs::directory_iterator(here / ""), fs::directory_iterator()), 4)
        << "the picture, its backup, the JPEG and its BMP; no temporary left";
}

// A phone's 64 MP photo is edited whole, a 200 MP one at the largest scale that fits; the
// photo itself is never replaced by the smaller picture: the edit is saved as a BMP beside it.
TEST_F(PictureEditer, LargePhotosAreEditedAndThePhotoIsKept) {
    // 9248 × 6936 is about 64 million pixels, edited at full size.
    ASSERT_TRUE(testpictures::WriteFlatJpeg(folder / "phone64.jpg", 9248, 6936));
    // Only its first rows of blocks are written (the rest decodes grey): quick to make.
    std::ofstream(folder / "photo200.jpg", std::ios::binary)
        << testpictures::WithStoredSize(testpictures::FlatJpegBytes(16320, 1024), 16320, 12240);
    const struct {
        const char* name;
        int width, height; // as edited
    } cases[] = {
        {"phone64.jpg", 9248, 6936},
        {"photo200.jpg", 8160, 6120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string photo = folder / c.name;
        const std::string bytes = FileText(photo);
        TFormPictureEditer editer;
        ASSERT_TRUE(editer.LoadPicture(photo));
        EXPECT_EQ(editer.Edit.Working().Width(), c.width);
        EXPECT_EQ(editer.Edit.Working().Height(), c.height);
        EXPECT_TRUE(editer.BitBtn90->isEnabled());
        editer.BitBtn90->click();
        // A clockwise turn sends (x, y) to (height - 1 - y, x), so (10, 100) goes to (height -
        // 101, 10); the tolerance of 24 allows for JPEG loss.
        EXPECT_EQ(editer.Edit.Working().Width(), c.height);
        // The red pixel (10, 100) of the top left quarter turned to the top right.
        EXPECT_TRUE(testpictures::Near(editer.Edit.Working().Pixel(c.height - 101, 10),
                                       testpictures::Red, 24));
        // Cropping to 40 × 30 keeps the BMP written on OK small.
        editer.Edit.Transform(tkCrop, {0, 0, 40, 30});
        editer.BitBtnOkClick();
        EXPECT_TRUE(editer.Accepted);
        // The saved name is the photo's, with its last four characters, .jpg, replaced by .bmp.
        EXPECT_EQ(editer.LastSavedFile(), photo.substr(0, photo.size() - 4) + ".bmp");
        EXPECT_EQ(FileText(photo), bytes) << "the photo is untouched";
    }
    EXPECT_TRUE(prompts.Texts().empty());
}

TEST_F(PictureEditer, APictureThatCannotBeReadIsToldAndNotShown) {
    const std::string damaged = folder / "damaged.jpg";
    std::ofstream(damaged, std::ios::binary) << "\xFF\xD8\xFF\xE0 not a picture";
    const std::string missing = folder / "missing.jpg";
    EXPECT_FALSE(form.LoadPicture(damaged));
    EXPECT_FALSE(form.LoadPicture(missing));
    // One prompt for each failed load, in order.
    EXPECT_EQ(prompts.Texts(),
              (std::vector<std::string>{"不能读取图象文件：" + damaged, missing + " 文件不存在"}));
    EXPECT_TRUE(form.Edit.Working().Empty());
    EXPECT_FALSE(form.BitBtn90->isEnabled());
    // Opening through EditPictureFile prompts once more and returns an empty name.
    EXPECT_EQ(EditPictureFile(damaged), "") << "no empty editor is opened";
    EXPECT_EQ(prompts.Texts().size(), 3u);
}

TEST_F(PictureEditer, OkWithoutAChangeWritesNothing) {
    const std::string file = Write("a.bmp", Distinct(8, 6));
    const auto before = Files();
    form.LoadPicture(file);
    form.BitBtnOkClick();
    EXPECT_TRUE(form.Accepted);
    EXPECT_FALSE(form.Modified());
    // Names and contents are unchanged: neither the picture nor a backup was written.
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(form.LastSavedFile(), "");
}

TEST_F(PictureEditer, AskSaveAnswers) {
    form.LoadPicture(Write("a.bmp", Distinct(8, 6)));
    EXPECT_TRUE(form.AskSave()) << "nothing changed";
    EXPECT_TRUE(prompts.Requests().empty());
    form.BitBtn180->click();

    std::string chosen;
    // The hook expects a BMP save dialog. It cancels while chosen is empty and otherwise answers
    // with chosen.
    talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& dialog) {
        EXPECT_TRUE(dialog.Save);
        EXPECT_EQ(dialog.Filter, "Bitmaps (*.bmp)|*.bmp");
        if (chosen.empty()) return false;
        dialog.FileName = chosen;
        return true;
    });
    // Each answer is queued before the AskSave it serves: Cancel keeps editing, No discards, and
    // Yes saves unless the dialog is cancelled.
    prompts.Answer(talo::TPromptAnswer::Cancel);
    EXPECT_FALSE(form.AskSave());
    prompts.Answer(talo::TPromptAnswer::No);
    EXPECT_TRUE(form.AskSave());
    prompts.Answer(talo::TPromptAnswer::Yes); // the save dialog is cancelled
    EXPECT_FALSE(form.AskSave());
    chosen = folder / "turned.bmp";
    prompts.Answer(talo::TPromptAnswer::Yes);
    EXPECT_TRUE(form.AskSave());
    EXPECT_EQ(FileText(chosen), BmpBytes(ToGrid(form.Edit.Working())));
    // The unchanged call asked nothing, so the four requests match the four answers.
    ASSERT_EQ(prompts.Requests().size(), 4u);
    EXPECT_EQ(prompts.Requests()[0].Text, "更该过的图片还没有存盘，现在要保存吗？");
    EXPECT_EQ(prompts.Requests()[0].Buttons, talo::TPromptButtons::YesNoCancel);
}

// A save cut off at any byte, by a full disk or by the program being killed there, and then a
// save with room: the photo as it was first loaded is never gone from both the picture and its
// backup, and no temporary file stays behind.
TEST(PictureSave, TheOriginalSurvivesASaveCutOffAnywhere) {
    // 300 × 1 turned upright takes 1 × 300: the edited BMP is larger than the original, so a
    // limit between the two sizes lets the backup through and stops the picture.
    const std::string original = BmpBytes(Distinct(300, 1));
    const std::string rotated = BmpBytes(Distinct(1, 300)); // only its size matters
    // The original is 54 + 900 = 954 bytes; the upright picture has rows of 3 bytes padded to 4,
    // so 54 + 1200 = 1254.
    ASSERT_LT(original.size(), rotated.size());
    enum TCut { FullDisk, Killed };
    // A limit of 0 stops the first byte. 500 falls inside the 954-byte backup. 954 + 100 = 1054
    // lets the backup through and stops the 1254-byte picture.
    const struct {
        const char* name;
        TCut cut;
        rlim_t limit;
        std::string earlierBackup; // left by an earlier save; none when empty and not `haveBackup`
        bool haveBackup;
    } cases[] = {
        {"a full disk at once", FullDisk, 0, "", false},
        {"a full disk in the backup", FullDisk, 500, "", false},
        {"a full disk in the picture", FullDisk, rlim_t(original.size()) + 100, "", false},
        {"killed at the backup's first byte", Killed, 0, "", false},
        {"killed in the backup", Killed, 500, "", false},
        {"killed in the picture", Killed, rlim_t(original.size()) + 100, "", false},
        {"an earlier backup cut short", FullDisk, RLIM_INFINITY, original.substr(0, 400), true},
        {"an earlier empty backup", FullDisk, RLIM_INFINITY, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testpictures::TTempFolder here;
        const std::string picture = here / "photo.bmp", backup = BackupNameOf(picture);
        std::ofstream(picture, std::ios::binary) << original;
        if (c.haveBackup) std::ofstream(backup, std::ios::binary) << c.earlierBackup;
        TPictureEdit edit;
        ASSERT_TRUE(edit.Load(picture));
        edit.Transform(tkRotateClockwise);

        if (c.cut == FullDisk) {
            testsupport::TFullDisk full(c.limit);
            // Save's result is not checked; only what is left on disk matters.
            edit.Save(picture);
        } else {
            // The kill case saves in a forked child, so the signal ends the child and not the
            // test.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The kernel's default for a file grown past the limit is to end the process.
                const rlimit noCore{0, 0}, limit{c.limit, RLIM_INFINITY};
                setrlimit(RLIMIT_CORE, &noCore);
                std::signal(SIGXFSZ, SIG_DFL);
                setrlimit(RLIMIT_FSIZE, &limit);
                // If the save never reaches the limit, _exit ends the child normally, running no
                // destructors or exit handlers, and the status assertion below fails.
                edit.Save(picture);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ);
        }
        // Depending on where the cut fell, either the picture or the backup holds the original.
        const bool kept = FileText(picture) == original || FileText(backup) == original;
        EXPECT_TRUE(kept) << "after the cut-off save";

        // In the kill case the child saved from its own copy, so the parent's edit is still
        // unsaved; with no limit, the save must complete under the same name.
        EXPECT_EQ(edit.Save(picture), picture);
        EXPECT_EQ(FileText(picture), BmpBytes(ToGrid(edit.Working())));
        // The backup must hold the whole original, including where an earlier backup was short or
        // empty.
        EXPECT_EQ(FileText(backup), original);
        // Only the picture and its backup remain, with no temporary file left.
        EXPECT_EQ(std::distance(fs::directory_iterator(here / ""), fs::directory_iterator()), 2);
    }
}

} // namespace
