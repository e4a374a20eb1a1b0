/*
 * Exercises the properties dispatcher: placement helpers that keep a dialog's frame on a screen,
 * and EditItemProperties, which picks the dialog for a music, video, photo or transition item,
 * runs it through Services().RunModal and copies its values back only on OK. The Dispatcher
 * fixture replaces the modal run with a test-supplied drive callback. That callback edits the
 * form's widgets and clicks OK or Cancel, while the fixture records each EnableEditing call and
 * where the dialog stood. TTestItemHost counts ItemEdited calls, so each test can check that only
 * an accepted dialog that changed something counts as an edit. PhotoDispatcher adds pictures and
 * frame files written to a temporary folder.
 */
#include "TaloPropertys.h"

#include "BmpFile.h"
#include "ItemTestHost.h"
#include "RecordingDx8.h"
#include "TaloAnimateOkText.h"
#include "TaloBaseInterfaceMusic.h"
#include "TaloBaseInterfacePhoto.h"
#include "TaloExchanging.h"
#include "TaloFacePar.h"
#include "TaloFrameFile.h"
#include "TaloMixer.h"
#include "TaloMusicPar.h"
#include "TaloOkPar.h"
#include "TaloPhotoPar.h"
#include "TaloPreviewDialogs.h"
#include "TestBytes.h"
#include "TestPictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>

#include <filesystem>
#include <gtest/gtest.h>

using testbytes::SavedBytes;
namespace fs = std::filesystem;

namespace {

using TaloPropertys::Services;

// InsideArea clamps the frame's top-left into the area. The largest left is 1440 − 290 = 1150 and
// the largest top is 24 + 876 − 120 = 780, so any point past those lands on them. A point above or
// left of the area lands on its corner (0, 24).
TEST(PlaceDialog, InsideTheAreaWithItsFrame) {
    // A screen of 1440 × 900 whose top 24 rows are a panel; a framed dialog of 290 × 120.
    const QRect area(0, 24, 1440, 876);
    const QSize frame(290, 120);
    const struct {
        int x, y, left, top;
    } cases[] = {
        {100, 100, 100, 100},   // fits: where asked
        {1150, 780, 1150, 780}, // just fits
        {1300, 100, 1150, 100}, // past the right edge
        {100, 845, 100, 780},   // past the bottom
        {1439, 899, 1150, 780}, // the bottom right corner
        {-50, 0, 0, 24},        // left of the screen and on the panel
    };
    // The streamed x and y name the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(TaloPropertys::InsideArea({c.x, c.y}, frame, area), QPoint(c.left, c.top))
            << c.x << ", " << c.y;
    // Larger than the area: the caption and the top left corner stay on the screen.
    EXPECT_EQ(TaloPropertys::InsideArea({700, 500}, {1600, 1000}, area), QPoint(0, 24));
}

// Runs against the real primary screen, so the expected edges are computed from its available
// geometry rather than from fixed numbers.
TEST(PlaceDialog, ADialogAtTheScreensBottomRightCornerLiesInsideTheScreen) {
    testapp::EnsureApp();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The fixed 368 × 222 dialog must fit with room to spare, or no placement could keep it
    // inside.
    ASSERT_GT(screen.width(), 368);
    ASSERT_GT(screen.height(), 222);
    // ScreenArea picks the screen under a point; the bottom-right pixel must still count as the
    // primary screen's.
    EXPECT_EQ(TaloPropertys::ScreenArea(screen.bottomRight()), screen);
    const int right = screen.right(), bottom = screen.bottom();
    const struct {
        QPoint at;
        // An edge set to -1 is skipped in the loop below. Points asked near the right or bottom
        // must end with the frame flush against that edge.
        int left, top, right, bottom; // the frame's edges; -1: any
    } cases[] = {
        {screen.topLeft() + QPoint(100, 100), screen.left() + 100, screen.top() + 100, -1, -1},
        {screen.bottomRight(), -1, -1, right, bottom},
        {{screen.left() + 100, bottom}, screen.left() + 100, -1, -1, bottom},
        {{right, screen.top() + 100}, -1, screen.top() + 100, right, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << ", " << c.at.y());
        QDialog form;
        form.setFixedSize(368, 222);
        // PlaceDialog runs before show(), and frameGeometry() is read after show(), so the window
        // frame is part of the containment check.
        TaloPropertys::PlaceDialog(form, c.at.x(), c.at.y());
        form.show();
        const QRect frame = form.frameGeometry();
        EXPECT_TRUE(screen.contains(frame));
        // Placement may move the dialog but must keep its fixed size.
        EXPECT_EQ(form.size(), QSize(368, 222));
        for (const auto& [edge, expected] : {std::pair{frame.left(), c.left},
                                             {frame.top(), c.top},
                                             {frame.right(), c.right},
                                             {frame.bottom(), c.bottom}})
            if (expected >= 0) {
                EXPECT_EQ(edge, expected);
            }
    }
}

// The dispatcher with a recording device, a timeline stand-in that counts edits, and modal
// runs handed to the test's `drive`.
struct Dispatcher : ::testing::Test {
    // Every test sees a 1024 × 768 program screen, and the recording device is the global Dx8,
    // which EditItemProperties needs before it opens anything.
    void SetUp() override {
        TaloPublic::ScreenWidth = 1024, TaloPublic::ScreenHeight = 768;
        Dx8 = device.get();
        // Each EnableEditing call is appended, so one dialog shows up as false then true: editing
        // is switched off for the run and back on after it.
        Services().EnableEditing = [this](bool on) { editing.push_back(on); };
        // Replaces the modal loop: it counts the run, notes the position PlaceDialog gave the
        // dialog, and lets the test's drive decide the result.
        Services().RunModal = [this](QDialog& dialog) {
            ++dialogs;
            placedAt = dialog.pos();
            return drive(dialog);
        };
    }
    // Clearing Dx8 and the services keeps these hooks, which capture this fixture, from reaching
    // later tests.
    void TearDown() override {
        Dx8 = nullptr;
        Services() = {};
    }
    // OK (true) or Cancel (false) after `change`.
    template <class TDialog> void Drive(std::function<void(TDialog&)> change, bool ok) {
        // The reference dynamic_cast throws std::bad_cast if the dispatcher opened a different
        // dialog class than the test names.
        drive = [change, ok](QDialog& dialog) {
            auto& form = dynamic_cast<TDialog&>(dialog);
            if (change) change(form);
            (ok ? form.BitBtnOk : form.BitBtnCancel)->click();
            // The dispatcher sees OK only if the click actually left the dialog accepted.
            return form.result() == QDialog::Accepted;
        };
    }

    TTestItemHost host;
    // Owned here and handed to the global Dx8 in SetUp.
    std::unique_ptr<TkvDx8> device = MakeRecordingDx8();
    std::vector<bool> editing;
    // Set by Drive before each EditItemProperties call and called once per modal run.
    std::function<bool(QDialog&)> drive;
    int dialogs = 0;
    QPoint placedAt;
};

// The three ways each dialog test runs: OK after edits, OK with nothing touched, and Cancel after
// edits.
enum TOutcome { okChanged, okUnchanged, cancelled };

TEST_F(Dispatcher, MusicItemTakesVolumesAndFadesOnlyOnOk) {
    for (TOutcome outcome : {okChanged, okUnchanged, cancelled}) {
        // A fresh item on each pass keeps one outcome's edits from reaching the next.
        TTaloIMusic item(&host);
        item.LeftVolume = 255, item.RightVolume = 127, item.FadeIn = 5, item.FadeOut = 3;
        // Reset so Edited counts only this pass's ItemEdited calls.
        host.Edited = 0;
        Drive<TFormMusicPar>(
            [outcome](TFormMusicPar& form) {
                // For a plain music item the karaoke button is hidden and the keep-audio box is
                // not part of the form.
                EXPECT_FALSE(form.BitBtnKalaOk->isVisible());
                EXPECT_FALSE(form.CheckBoxWithAudio->isVisibleTo(&form));
                int l, o, i, r;
                // GetValues hands back left volume, fade out, fade in and right volume in that
                // order, here 255, 3, 5 and 127 as set above.
                form.GetValues(nullptr, l, o, i, r);
                EXPECT_EQ(std::vector<int>({l, o, i, r}), std::vector<int>({255, 3, 5, 127}));
                if (outcome == okUnchanged) return;
                // Only the left volume and fade-out sliders move, which checks that untouched
                // sliders leave their fields alone.
                form.TrackBarLeft->setValue(55);   // 200
                form.TrackBarStepGo->setValue(15); // 0
            },
            outcome != cancelled);
        // The asked point 10, 20 goes to the placement, and placedAt checks it below.
        const bool changed = TaloPropertys::EditItemProperties(&item, 10, 20);
        EXPECT_EQ(changed, outcome == okChanged);
        EXPECT_EQ(item.LeftVolume, outcome == okChanged ? 200 : 255) << outcome;
        EXPECT_EQ(item.FadeOut, outcome == okChanged ? 0 : 3) << outcome;
        EXPECT_EQ(item.RightVolume, 127);
        EXPECT_EQ(item.FadeIn, 5);
        // Only a changed item is an edit of the program (which re-measures and marks it modified).
        EXPECT_EQ(host.Edited, outcome == okChanged ? 1 : 0) << outcome;
    }
    EXPECT_EQ(dialogs, 3);
    // Two entries per run: all three runs re-enable editing, the cancelled one included.
    EXPECT_EQ(editing, std::vector<bool>({false, true, false, true, false, true}));
    // placedAt comes from the last run, which opened at the asked point unchanged.
    EXPECT_EQ(placedAt, QPoint(10, 20));
}

// The dialog gets its own copy of the item's karaoke styles in form.OkType, and edits there reach
// the item only when the music dialog is accepted.
TEST_F(Dispatcher, KaraokeStylesReachTheDialogAndComeBack) {
    TTaloIMusic item(&host);
    item.OkType.emplace(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    item.OkType->Styles[TaloAnimate::okTitle]->EdgeLeft = 9;
    // Snapshot compared with both the dialog's copy and the item after the cancel.
    const TaloAnimate::TTaloOkType before = *item.OkType;
    Drive<TFormMusicPar>(
        [&](TFormMusicPar& form) {
            EXPECT_TRUE(form.OkType == before);
            form.OkType.Styles[TaloAnimate::okTitle]->EdgeLeft = 2;
        },
        false);
    // Cancel after a style change returns false and leaves the item's styles equal to the
    // snapshot.
    EXPECT_FALSE(TaloPropertys::EditItemProperties(&item, 0, 0));
    EXPECT_TRUE(*item.OkType == before);
    Drive<TFormMusicPar>(
        [&](TFormMusicPar& form) { form.OkType.Styles[TaloAnimate::okTitle]->EdgeLeft = 2; }, true);
    EXPECT_TRUE(TaloPropertys::EditItemProperties(&item, 0, 0));
    EXPECT_EQ(item.OkType->Styles[TaloAnimate::okTitle]->EdgeLeft, 2);
    // Only the accepted run counted as an edit.
    EXPECT_EQ(host.Edited, 1);
}

// run sets the item's file, opens the music dialog, presses the karaoke button when it is visible,
// and drives the style dialog through RunOkPar. It returns true only if the button was visible and
// the style dialog was published with preview text.
TEST_F(Dispatcher, KaraokeButtonOpensTheStyleDialogForLyricItems) {
    TTaloIMusic item(&host);
    item.OkType.emplace(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    const TaloAnimate::TTaloOkType before = *item.OkType;
    // Style dialog OK (true) or Cancel after a change; then music dialog OK or Cancel.
    auto run = [&](const std::string& file, bool styleOk, bool musicOk) {
        item.FileName = file;
        bool visible = false, published = false;
        Drive<TFormMusicPar>(
            [&](TFormMusicPar& form) {
                // isVisibleTo is checked against the form, which need not be on screen under the
                // driven modal run.
                visible = form.BitBtnKalaOk->isVisibleTo(&form);
                // RunOkPar replaces the style dialog's own modal run, as RunModal does for the
                // music dialog.
                form.RunOkPar = [&](TFormOkPar& styles) {
                    // Published for the idle pass, with the sample lines to preview.
                    published = FormOkPar == &styles && styles.OkTexture() &&
                                !styles.OkTexture()->Lines[TaloAnimate::olUpper].Text.empty();
                    EXPECT_TRUE(styles.OkType == before);
                    // Selecting the lower-line tab makes the word-space slider edit that style,
                    // and 20 is read back from Styles[okLower] at the end.
                    styles.TabSet1->setCurrentIndex(TaloAnimate::okLower);
                    styles.TrackBarWordSpace->setValue(20);
                    (styleOk ? styles.BitBtnOK : styles.BitBtnCancel)->click();
                    return styles.result() == QDialog::Accepted;
                };
                if (visible) form.BitBtnKalaOk->click();
            },
            musicOk);
        TaloPropertys::EditItemProperties(&item, 0, 0);
        // Once the music dialog closes, the global FormOkPar must be cleared again, whatever the
        // outcome.
        EXPECT_EQ(FormOkPar, nullptr);
        return visible && published;
    };
    // A .mp3 item has no karaoke button, so run returns false and nothing changes.
    EXPECT_FALSE(run("/music/song.mp3", true, true));
    // The extension test ignores case: .Vok, .VOK and .vok all show the button. Here the style
    // dialog is cancelled, so accepting the music dialog still keeps the old styles.
    EXPECT_TRUE(run("/music/song.Vok", false, true));
    EXPECT_TRUE(*item.OkType == before);
    // Style OK followed by a music Cancel also discards the change.
    EXPECT_TRUE(run("/music/song.VOK", true, false));
    EXPECT_TRUE(*item.OkType == before);
    // Only two OKs store the word space, and only that run counts as an edit.
    EXPECT_TRUE(run("/music/song.vok", true, true));
    EXPECT_EQ(item.OkType->Styles[TaloAnimate::okLower]->WordSpace, 20);
    EXPECT_EQ(host.Edited, 1);
}

// A .Vok item that starts with no OkType. run builds a new item each time and returns whether it
// changed, together with the styles it ended with.
TEST_F(Dispatcher, ALyricItemWithoutStylesKeepsTheStylesItsStyleDialogSet) {
    // Style dialog OK (true) or Cancel after a change; then music dialog OK or Cancel.
    auto run = [&](bool styleOk, bool musicOk) {
        TTaloIMusic item(&host);
        item.FileName = "/music/song.Vok";
        Drive<TFormMusicPar>(
            [&](TFormMusicPar& form) {
                form.RunOkPar = [&](TFormOkPar& styles) {
                    styles.TabSet1->setCurrentIndex(TaloAnimate::okLower);
                    styles.TrackBarWordSpace->setValue(20);
                    (styleOk ? styles.BitBtnOK : styles.BitBtnCancel)->click();
                    return styles.result() == QDialog::Accepted;
                };
                form.BitBtnKalaOk->click();
            },
            musicOk);
        const bool changed = TaloPropertys::EditItemProperties(&item, 0, 0);
        return std::pair{changed, item.OkType};
    };
    // Cancelling either dialog leaves the item unchanged and still without styles.
    for (auto [styleOk, musicOk] : {std::pair{false, true}, {true, false}}) {
        const auto [changed, styles] = run(styleOk, musicOk);
        EXPECT_FALSE(changed) << styleOk << musicOk;
        EXPECT_FALSE(styles.has_value()) << styleOk << musicOk;
    }
    // With both dialogs accepted, the item gains the styles the style dialog produced, the
    // lower-line word space included.
    const auto [changed, styles] = run(true, true);
    EXPECT_TRUE(changed);
    ASSERT_TRUE(styles.has_value());
    EXPECT_EQ(styles->Styles[TaloAnimate::okLower]->WordSpace, 20);
}

// A video photo item also uses the music dialog. Its keep-audio box is shown and maps to KeepAudio
// as 0 or 1.
TEST_F(Dispatcher, VideoItemTakesItsSoundAndKeepAudio) {
    for (TOutcome outcome : {okChanged, okUnchanged, cancelled}) {
        TTaloIPhoto item(&host);
        item.Kind = TTaloIPhoto::kindVideo;
        item.LeftVolume = 128, item.RightVolume = 100, item.FadeIn = 4, item.FadeOut = 6;
        item.KeepAudio = 0;
        host.Edited = 0;
        Drive<TFormMusicPar>(
            [outcome](TFormMusicPar& form) {
                EXPECT_TRUE(form.CheckBoxWithAudio->isVisibleTo(&form));
                EXPECT_FALSE(form.CheckBoxWithAudio->isChecked());
                if (outcome == okUnchanged) return;
                form.CheckBoxWithAudio->setChecked(true);
                // Slider position 0 yields right volume 255; the modal test below maps the left
                // slider the same way.
                form.TrackBarRight->setValue(0); // 255
            },
            outcome != cancelled);
        // The return value goes unchecked here, because the fields and Edited carry the outcome.
        TaloPropertys::EditItemProperties(&item, 0, 0);
        EXPECT_EQ(item.KeepAudio, outcome == okChanged ? 1 : 0) << outcome;
        EXPECT_EQ(item.RightVolume, outcome == okChanged ? 255 : 100) << outcome;
        EXPECT_EQ(item.LeftVolume, 128);
        EXPECT_EQ(item.FadeIn, 4);
        EXPECT_EQ(item.FadeOut, 6);
        EXPECT_EQ(host.Edited, outcome == okChanged ? 1 : 0) << outcome;
    }
}

// Picture items: a photo, a plain frame picture with a mask of its own, and a frame file.
struct PhotoDispatcher : Dispatcher {
    // Builds a 400 × 300 photo and two 80 × 60 pictures in a temp folder. It also writes a
    // mask-only frame file and a frame file with its own picture, both sharing one window.
    void SetUp() override {
        Dispatcher::SetUp();
        // The composed item picture is 352 × 288, so its centre is (176, 144), the pixel the
        // picture tests sample.
        TaloPublic::AviFrameWidth = 352, TaloPublic::AviFrameHeight = 288;
        TaloPublic::AutoAddForm = false;
        TaloPublic::TempDirectory = folder / "temp";
        // Points the global FormMixer at the fixture's mixer; TearDown clears it before the mixer
        // is destroyed.
        FormMixer = &mixer;
        photo = folder / "photo.bmp";
        framePicture = folder / "frame.bmp";
        otherPicture = folder / "other.bmp";
        mask = folder / "mask.Ho";
        frameFile = folder / "wide.Hfm";
        talo::TBitmap blue(400, 300), green(80, 60);
        blue.Fill(0xFF0000);
        green.Fill(0x00FF00);
        ASSERT_TRUE(ZonFiles::SaveBmpFile(photo, blue));
        ASSERT_TRUE(ZonFiles::SaveBmpFile(framePicture, green));
        ASSERT_TRUE(ZonFiles::SaveBmpFile(otherPicture, green));
        TaloFrame::TFrameFile frame;
        frame.Window = {100, 100, 700, 500};
        std::fill(frame.Mask.begin(), frame.Mask.end(), 255); // frame picture everywhere
        ASSERT_TRUE(TaloFrame::SaveFrameFile(mask, frame));
        // The same frame is saved again with a picture, so frameFile holds picture and mask, while
        // mask holds only the mask.
        frame.Picture = green;
        ASSERT_TRUE(TaloFrame::SaveFrameFile(frameFile, frame));
    }
    void TearDown() override {
        FormMixer = nullptr;
        Dispatcher::TearDown();
    }
    // Makes a photo framed by framePicture through mask and refreshes it so its Picture is
    // composed. Edited is then reset so that only the dialog's effect is counted.
    std::unique_ptr<TTaloIPhoto> FramedItem() {
        auto item = std::make_unique<TTaloIPhoto>(&host);
        item->SetFile(photo);
        item->FrameFile = framePicture, item->MaskFile = mask;
        item->Refresh();
        host.Edited = 0;
        return item;
    }
    testpictures::TTempFolder folder;
    TFormMixer mixer;
    std::string photo, framePicture, otherPicture, mask, frameFile;
};

// Naming a frame file in the frame field sets FrameFile and MaskFile together. A plain picture
// replaces only FrameFile, and unchecking the frame box clears both.
TEST_F(PhotoDispatcher, FrameFieldChangesFrameAndMaskOnlyAsItSays) {
    struct {
        const char* name;
        std::function<void(TFormPhotoPar&)> change;
        bool ok;
        std::string frame, mask;
    } cases[] = {
        {"OK unchanged keeps the pair", {}, true, framePicture, mask},
        {"a frame file is frame and mask",
         [&](TFormPhotoPar& f) { f.EditPicture->setText(QString::fromStdString(frameFile)); }, true,
         frameFile, frameFile},
        {"another picture keeps the mask",
         [&](TFormPhotoPar& f) { f.EditPicture->setText(QString::fromStdString(otherPicture)); },
         true, otherPicture, mask},
        {"no frame", [](TFormPhotoPar& f) { f.CheckBoxWithForm->setChecked(false); }, true, "", ""},
        {"cancel",
         [&](TFormPhotoPar& f) {
             f.EditPicture->setText(QString::fromStdString(frameFile));
             f.CheckBoxWithForm->setChecked(false);
         },
         false, framePicture, mask},
    };
    for (const auto& c : cases) {
        auto item = FramedItem();
        Drive<TFormPhotoPar>(
            [&](TFormPhotoPar& form) {
                // The dialog opens with the item's photo and frame picture in its fields.
                EXPECT_EQ(form.EditPhoto->text().toStdString(), item->FileName);
                EXPECT_EQ(form.EditPicture->text().toStdString(), framePicture);
                if (c.change) c.change(form);
            },
            c.ok);
        TaloPropertys::EditItemProperties(item.get(), 0, 0);
        EXPECT_EQ(item->FrameFile, c.frame) << c.name;
        EXPECT_EQ(item->MaskFile, c.mask) << c.name;
        // An edit is expected exactly when the pair differs from the one FramedItem set; OK with
        // nothing changed is not an edit.
        const bool changed = c.frame != framePicture || c.mask != mask;
        EXPECT_EQ(host.Edited, changed ? 1 : 0) << c.name;
    }
}

// With the frame turned off, the item's picture is composed from the photo alone. The centre pixel
// changes from the frame picture's fill to the photo's.
TEST_F(PhotoDispatcher, NoFrameComposesThePictureAlone) {
    auto item = FramedItem();
    // The mask shows the frame picture everywhere: the composed picture is green.
    EXPECT_TRUE(testpictures::Near(item->Picture.Pixel(176, 144), 0x00FF00, 24));
    Drive<TFormPhotoPar>([](TFormPhotoPar& f) { f.CheckBoxWithForm->setChecked(false); }, true);
    TaloPropertys::EditItemProperties(item.get(), 0, 0);
    // Near allows each channel to differ by up to 24.
    EXPECT_TRUE(testpictures::Near(item->Picture.Pixel(176, 144), 0xFF0000, 24));
}

// A new photo field replaces the file, keeps the frame and mask, and counts as an edit.
TEST_F(PhotoDispatcher, ANewPictureFieldSetsTheFile) {
    auto item = FramedItem();
    Drive<TFormPhotoPar>(
        [&](TFormPhotoPar& f) { f.EditPhoto->setText(QString::fromStdString(otherPicture)); },
        true);
    EXPECT_TRUE(TaloPropertys::EditItemProperties(item.get(), 0, 0));
    EXPECT_EQ(item->FileName, otherPicture);
    EXPECT_EQ(item->MaskFile, mask);
    EXPECT_EQ(host.Edited, 1);
}

// Names made on disk by a GBK system: the fields show them as the browser does, and an
// unchanged field gives the item back the name's own bytes.
TEST_F(PhotoDispatcher, GbkNamesAreShownDecodedAndKeptAsTheirBytes) {
    const std::string song = "\xB8\xE8\xC7\xFA"; // "歌曲" in GBK: not UTF-8
    // The paths are built from raw bytes, so the files on disk carry a name that is not UTF-8.
    const std::string gbkPhoto = folder / (song + ".bmp");
    const std::string gbkFrame = folder / (song + ".Hfm");
    fs::copy_file(photo, gbkPhoto);
    fs::copy_file(frameFile, gbkFrame);
    auto item = std::make_unique<TTaloIPhoto>(&host);
    item->SetFile(gbkPhoto);
    // One frame file serves as both frame and mask.
    item->FrameFile = item->MaskFile = gbkFrame;
    item->Refresh();
    host.Edited = 0;
    Drive<TFormPhotoPar>(
        [&](TFormPhotoPar& form) {
            // The fields show the name decoded to Unicode, while the item keeps the raw bytes.
            EXPECT_EQ(form.EditPhoto->text(), QString::fromStdString(folder / "歌曲.bmp"));
            EXPECT_EQ(form.EditPicture->text(), QString::fromStdString(folder / "歌曲.Hfm"));
        },
        true);
    TaloPropertys::EditItemProperties(item.get(), 0, 0);
    // OK with the fields untouched must hand back the original bytes, not a re-encoded name, so
    // nothing counts as changed.
    EXPECT_EQ(item->FileName, gbkPhoto);
    EXPECT_EQ(item->FrameFile, gbkFrame);
    EXPECT_EQ(item->MaskFile, gbkFrame);
    EXPECT_EQ(host.Edited, 0);
}

// A landscape frame named together with a portrait picture stays the item's frame, and the item's
// picture and its thumbnail on the timeline show the new picture in it.
TEST_F(PhotoDispatcher, AFrameNamedWithANewPortraitPictureIsKept) {
    // star is a frame with a picture and a default mask. otherPortraitFrame is the same frame with
    // its mask filled, and during the edit it is the only entry in the portrait frame list.
    const std::string portrait = folder / "portrait.bmp", star = folder / "star.Hfm";
    const std::string otherPortraitFrame = folder / "soft.Sfm";
    talo::TBitmap red(300, 400);
    red.Fill(0x0000FF);
    ASSERT_TRUE(ZonFiles::SaveBmpFile(portrait, red));
    TaloFrame::TFrameFile frame; // the photo shows everywhere in it
    frame.Picture = talo::TBitmap(80, 60);
    ASSERT_TRUE(TaloFrame::SaveFrameFile(star, frame));
    std::fill(frame.Mask.begin(), frame.Mask.end(), 255); // its frame picture everywhere
    ASSERT_TRUE(TaloFrame::SaveFrameFile(otherPortraitFrame, frame));
    // The global list is saved and restored around the edit, so later tests see the original.
    const auto portraitFrames = TaloPublic::FrameListS;
    TaloPublic::FrameListS = {otherPortraitFrame};

    auto item = FramedItem();
    // A 140 × 48 timeline box, shown so its thumbnail Bitmap is drawn; the thumbnail's centre is
    // (70, 24).
    item->SetWidth(140);
    item->SetHeight(48);
    item->Show();
    Drive<TFormPhotoPar>(
        [&](TFormPhotoPar& f) {
            f.EditPhoto->setText(QString::fromStdString(portrait));
            f.EditPicture->setText(QString::fromStdString(star));
        },
        true);
    TaloPropertys::EditItemProperties(item.get(), 0, 0);
    TaloPublic::FrameListS = portraitFrames;
    EXPECT_EQ(item->FileName, portrait);
    EXPECT_EQ(item->FrameFile, star);
    EXPECT_EQ(item->MaskFile, star);
    // Both the composed picture and the thumbnail show the portrait's fill at their centres, so
    // star's mask lets the new picture through.
    EXPECT_TRUE(testpictures::Near(item->Picture.Pixel(176, 144), 0x0000FF, 24));
    EXPECT_TRUE(testpictures::Near(item->Bitmap.Pixel(70, 24), 0x0000FF, 24));
    testpictures::SaveOnFailure(item->Bitmap, "framed-portrait-item");
}

// Transition dialog edits go to a working copy of the exchange parameter and reach the item only
// on OK, which the item's saved bytes confirm.
TEST_F(Dispatcher, TransitionItemTakesTheParameterOnlyOnOk) {
    // A preset under the program folder; the test needs this file to exist.
    const std::string preset = std::string(TALO_PROGRAM_DIR) + "专场特技/淡入淡出/交叉淡化.Exc";
    for (TOutcome outcome : {okChanged, okUnchanged, cancelled}) {
        TTaloIExchange item(&host);
        item.SetFile(preset);
        // SetFile must have loaded a parameter from the preset, or there is nothing to edit.
        ASSERT_NE(item.GetParameter(), nullptr);
        const TaloPublic::TTaloExchangeParameter before = *item.GetParameter();
        // The saved bytes and strip picture are taken before the dialog runs, so any change,
        // wanted or not, shows up.
        const std::vector<uint8_t> bytes = SavedBytes(item);
        const talo::TBitmap strip = item.Strip->Strip;
        host.Edited = 0;
        Drive<TFormFacePar>(
            [&](TFormFacePar& form) {
                // While the dialog runs, the global FormFacePar points to it.
                EXPECT_EQ(FormFacePar, &form) << "the idle pass previews the dialog";
                EXPECT_EQ(form.Working(), before);
                if (outcome == okUnchanged) return;
                // Spin value 6 becomes Family and the fourth orientation button (index 3) becomes
                // Pattern, while Kind stays as it was.
                form.SpinEditExchangeType->setValue(6);
                form.OrientationButtons[3]->click();
            },
            outcome != cancelled);
        EXPECT_EQ(TaloPropertys::EditItemProperties(&item, 30, 40), outcome == okChanged);
        EXPECT_EQ(FormFacePar, nullptr) << "freed after use";
        if (outcome == okChanged) {
            EXPECT_NE(SavedBytes(item), bytes);
            EXPECT_EQ(item.GetParameter()->Family, 6);
            EXPECT_EQ(item.GetParameter()->Pattern, 3);
            EXPECT_EQ(item.GetParameter()->Kind, before.Kind);
        } else {
            // An unchanged OK and a Cancel both leave the saved record byte for byte.
            EXPECT_EQ(SavedBytes(item), bytes) << outcome;
        }
        // The strip stays the preset's.
        EXPECT_TRUE(item.Strip->Strip == strip);
        EXPECT_EQ(host.Edited, outcome == okChanged ? 1 : 0) << outcome;
    }
    // The last run was placed at the asked 30, 40.
    EXPECT_EQ(placedAt, QPoint(30, 40));
}

// Each guard makes EditItemProperties return false before any dialog opens or editing is switched
// off. The guards are a transition with no file and so no parameter, a null item, no Dx8 device,
// and no EnableEditing hook.
TEST_F(Dispatcher, NothingOpensWithoutDeviceWindowOrRow) {
    TTaloIMusic music(&host);
    TTaloIExchange transition(&host);
    // A driver that would accept is installed, so a dialog opened by mistake would show up in
    // dialogs.
    Drive<TFormMusicPar>({}, true);
    // A transition without a parameter has nothing to edit.
    EXPECT_FALSE(TaloPropertys::EditItemProperties(&transition, 0, 0));
    EXPECT_FALSE(TaloPropertys::EditItemProperties(nullptr, 0, 0));
    Dx8 = nullptr;
    EXPECT_FALSE(TaloPropertys::EditItemProperties(&music, 0, 0));
    // The device is restored, so the next call fails only because EnableEditing is missing.
    Dx8 = device.get();
    Services().EnableEditing = nullptr;
    EXPECT_FALSE(TaloPropertys::EditItemProperties(&music, 0, 0));
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(editing.empty());
}

// With RunModal cleared, the dispatcher runs the dialog itself. A zero-delay timer fires inside
// that modal loop and finds the visible music form among the top-level widgets. It then checks
// that the form is the active modal widget and presses OK.
TEST_F(Dispatcher, TheDialogRunsModallyUntilOk) {
    Services().RunModal = nullptr;
    TTaloIMusic item(&host);
    item.LeftVolume = 10;
    bool wasModal = false;
    QTimer::singleShot(0, [&] {
        TFormMusicPar* form = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* music = dynamic_cast<TFormMusicPar*>(widget); music && music->isVisible())
                form = music;
        ASSERT_NE(form, nullptr);
        wasModal = form->isModal() && QApplication::activeModalWidget() == form;
        // Slider position 0 yields left volume 255, which is checked at the end.
        form->TrackBarLeft->setValue(0);
        form->BitBtnOk->click();
    });
    EXPECT_TRUE(TaloPropertys::EditItemProperties(&item, 0, 0));
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(item.LeftVolume, 255);
}

} // namespace
