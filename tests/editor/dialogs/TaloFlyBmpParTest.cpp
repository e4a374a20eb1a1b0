/*
 * Drives the fly-picture dialog, TFormFlyBmpPar, through its mouse handlers, controls and click
 * methods, and checks the flight it edits. TFlySetting prepares the app, a software device with
 * the background picture turned off, and a small marked picture in a temporary folder. FlyDialog
 * builds the form on that device, loads a four-key-frame flight with a 9000 ms duration and shows
 * it, so visibility checks work. The tests read the results back through Fly(), the markers, the
 * time axis and saved preset files. FlyDispatcher instead opens the dialog through
 * TaloPropertys::EditItemProperties, with a scripted modal run that edits and then presses OK or
 * Cancel.
 */
#include "TaloFlyBmpPar.h"

#include "BmpFile.h"
#include "FakeVideoSource.h"
#include "FileDialogs.h"
#include "FlatJpeg.h"
#include "ItemTestHost.h"
#include "Paths.h"
#include "PeakMemory.h"
#include "PresetStrips.h"
#include "TaloAnimateFlyBmp.h"
#include "TaloAnimateFlyData.h"
#include "TaloAnimateText.h"
#include "TaloBaseInterfaceAnimate.h"
#include "TaloDialogForm.h"
#include "TaloFlyBmpPreset.h"
#include "TaloImage.h"
#include "TaloPropertys.h"
#include "TaloPublic.h"
#include "TestApp.h"
#include "TestBytes.h"
#include "TransitionPictures.h"
#include "ZonStream.h"

#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

using namespace transitionpictures;
using TaloAnimate::FlyKeyFrame;
using TaloAnimate::TTaloFlyBmpData;
using testbytes::SavedBytes;

namespace {

// Every field of the key frame is derived from x, pitch and scale, so two keys with different
// arguments differ everywhere. For example, Key(2500, -10.5f, 0.7f, 1.5f) gives PosY -3.5, PosZ
// 98.5, Yaw 0.35, Roll -0.7 and ScaleY 1.125.
FlyKeyFrame Key(uint32_t time, float x, float pitch = 0, float scale = 2) {
    FlyKeyFrame key;
    key.PosX = x, key.PosY = x / 3, key.PosZ = 100 + x / 7;
    key.Pitch = pitch, key.Yaw = pitch / 2, key.Roll = -pitch;
    key.ScaleX = scale, key.ScaleY = scale * 0.75f, key.ScaleZ = 1;
    key.KeyTime = time;
    return key;
}

// A flying picture of a marked picture with values no control rounds: fractional positions
// and angles, a key colour and both transitions.
TTaloFlyBmpData FlightOf(const std::string& picture) {
    TTaloFlyBmpData data;
    data.FlyFile = picture;
    // KeyTolerance 123 is what the transparency spin box must show.
    data.KeyTolerance = 123, data.KeyColor = 0x00345678;
    data.ComeExcFile = "来.Exc", data.GoExcFile = "去.Exc";
    data.ComeExchange.Family = 1, data.ComeExchange.Kind = 4;
    data.GoExchange.Family = 0, data.GoExchange.Kind = 1, data.GoExchange.Texture1 = "/t.bmp";
    data.ComeEnabled = 1, data.GoEnabled = 0;
    // The come and go times are whole seconds, so the speed bars show them exactly as 2 and 3, and
    // a byte-for-byte round trip is possible.
    data.ComeTime = 2000, data.GoTime = 3000, data.HoldTime = 4000;
    // The first key sits at 0 and the last at 9000, the duration the fixture hands to
    // SetFlyBmpData. The positions have fractions, so the X box shows -30 while the record keeps
    // -30.25.
    data.KeyFrames = {Key(0, -30.25f, 0.1f), Key(2500, -10.5f, 0.7f, 1.5f),
                      Key(6000, 12.125f, 1.3f, 2.5f), Key(9000, 30.75f, 2.2f)};
    return data;
}

// The software device at a frame size, the background plain, and a small marked picture.
struct TFlySetting {
    // EnsureApp must run before any widget or device is made. useBack has already captured the old
    // flag when this body runs, because members are initialised before the constructor body.
    TFlySetting() {
        testapp::EnsureApp();
        TaloPublic::UseBackPicture = false;
    }
    ~TFlySetting() { TaloPublic::UseBackPicture = useBack; }

    // Holds the value from before the constructor cleared it, so the destructor can restore it for
    // later tests.
    bool useBack = TaloPublic::UseBackPicture;
    TFrameSize frame{352, 288};
    testpictures::TTempFolder folder;
    // Relies on folder being declared above, because members are built in declaration order.
    std::string picture = WriteBmp(folder, "fly.bmp", MarkedPicture(picFirst, 64, 48));
    std::unique_ptr<TkvDx8> dx8 = MakeSoftwareDx8();
    // After the device, which installs prompts of its own while it is made.
    talo::TScriptedPrompts prompts;
    // Declared last, so it is destroyed first: the scoped installation ends before prompts and the
    // device go away.
    talo::TScopedPrompts installedPrompts{prompts};
};

// The dialog shown offscreen with a flight of four key frames.
struct FlyDialog : ::testing::Test, TFlySetting {
    // The bases have already made dx8 by this point, so the form can take the device. The form is
    // shown because several tests check isVisible, which is false for a widget that was never
    // shown.
    FlyDialog() {
        form = std::make_unique<TFormFlyBmpPar>(nullptr, dx8.get());
        given = FlightOf(picture);
        form->SetFlyBmpData(&given, 9000);
        form->show();
    }

    // The flight the form is editing. Tests compare against it rather than against given, which
    // the form only read from.
    TaloAnimate::TTaloFlyBmp& Fly() { return *form->Fly(); }
    TKeyFrameMarker& Marker(int index) { return *form->Markers()[size_t(index)]; }
    QPoint Centre(int index) { return Marker(index).geometry().center(); }
    // A drag of marker `index` by the mouse: down at its centre, moves to `to`, up there.
    void Drag(int index, QPoint to) {
        TKeyFrameMarker& marker = Marker(index);
        form->KeyFrameMouseDown(marker, Centre(index));
        form->KeyFrameMouseMove(marker, (Centre(index) + to) / 2);
        form->KeyFrameMouseMove(marker, to);
        form->KeyFrameMouseUp(marker);
    }
    // Key times in list order. Tests use the last one to follow the flight's length.
    std::vector<uint32_t> Times() {
        std::vector<uint32_t> times;
        for (const FlyKeyFrame& key : Fly().KeyFrames)
            times.push_back(key.KeyTime);
        return times;
    }

    TTaloFlyBmpData given;
    std::unique_ptr<TFormFlyBmpPar> form;
};

// The shown values are the record's values, converted: 2000 and 3000 ms appear as bar positions 2
// and 3, HoldTime appears in ms, and the marker caption is the key's index.
TEST_F(FlyDialog, ShowsTheRecordAndHandsItBackByteForByte) {
    EXPECT_EQ(form->SpinEditTransparent->value(), 123);
    EXPECT_EQ(form->TrackBarFlyComeSpeed->value(), 2);
    EXPECT_EQ(form->TrackBarFlyGoSpeed->value(), 3);
    EXPECT_EQ(form->SpinEditFlySleep->value(), 4000);
    EXPECT_EQ(form->LabelEnd->text().toStdString(), "9000毫秒");
    EXPECT_EQ(form->Markers().size(), 4u);
    EXPECT_EQ(Marker(2).text().toStdString(), "2");
    EXPECT_EQ(form->Duration(), 9000u);
    // Looking at key frames changes nothing either (the play offset follows the key frame looked
    // at; the first one's is the record's).
    for (int i : {1, 3, 0})
        form->SelectKeyFrame(i);
    EXPECT_EQ(form->SpinEditX->value(), -30);
    // 0.1 rad times 180/π is about 5.73 degrees, which rounds to 6.
    EXPECT_EQ(form->SpinEditAx->value(), 6); // 0.1 rad
    // ScaleY is 2 × 0.75 = 1.5, shown as 150 percent.
    EXPECT_EQ(form->SpinEditSy->value(), 150);
    TTaloFlyBmpData back;
    form->GetFlyBmpData(&back);
    // The shown values are rounded (-30, 6°, 150). Identical saved bytes therefore prove that just
    // displaying them wrote nothing back into the record.
    EXPECT_EQ(SavedBytes(back), SavedBytes(given));
}

// The markers are 24 px wide, so a key's x is its marker's left edge, half a marker (12) left of
// the time's point on the axis. With 536 px, x runs from 12 to 548 for every duration tried.
TEST(FlyTimeAxis, AnXAndItsTimeGoBothWays) {
    for (uint32_t duration : {536u, 9000u, 10000u, 123457u}) {
        const TTimeAxis axis{24, 536, duration};
        EXPECT_EQ(axis.XOfTime(0), 12) << duration; // the marker's centre on the axis' start
        EXPECT_EQ(axis.XOfTime(duration), 24 + 536 - 12) << duration;
        // Every pixel in the range must map to a time and back to the same pixel, whatever the
        // duration.
        for (int x = axis.Left - 12; x <= axis.Left + axis.Width - 12; ++x)
            EXPECT_EQ(axis.XOfTime(axis.TimeOfX(x)), x) << duration << " ms, x " << x;
        // Times come back to within half a pixel's worth.
        for (uint32_t t = 0; t <= duration; t += duration / 97 + 1)
            EXPECT_LE(std::abs(axis.TimeOfX(axis.XOfTime(t)) - int64_t(t)),
                      int64_t(duration / 536 / 2 + 1))
                << duration << " ms, t " << t;
        // A key frame's time stays inside the flight.
        EXPECT_EQ(axis.KeyTimeOfX(-500), 0u);
        // KeyTimeOfX clamps to [0, duration], unlike TimeOfX, which the round trips above use.
        EXPECT_EQ(axis.KeyTimeOfX(5000), duration);
    }
}

// The end markers are pinned to the flight's start and end: dragged 120 px inwards they stay put
// but become selected, and pulled 100 px below the strip they are not deleted.
TEST_F(FlyDialog, TheFirstAndTheLastMarkerDoNotMove) {
    const std::vector<FlyKeyFrame> before = Fly().KeyFrames;
    for (int index : {0, 3}) {
        const QPoint at = Marker(index).pos();
        Drag(index, Centre(index) + QPoint(index == 0 ? 120 : -120, 0));
        EXPECT_EQ(Marker(index).pos(), at) << index;
        EXPECT_EQ(form->SelectedKeyFrame(), index);
    }
    // Nor do they leave when pulled off the strip.
    Drag(0, Centre(0) + QPoint(0, 100));
    EXPECT_EQ(Fly().KeyFrames, before);
}

// A dragged key keeps all its values but its time. The list stays sorted by time, so passing a
// neighbour changes the key's index, and the selection follows it.
TEST_F(FlyDialog, DraggingAMarkerAlongTheStripMovesOnlyItsTime) {
    const std::vector<FlyKeyFrame> before = Fly().KeyFrames;
    const TTimeAxis axis = form->Axis();
    // Key frame 1 (2500 ms) past key frame 2 (6000 ms): it becomes key frame 2.
    const int left = axis.XOfTime(7000);
    // The drag target is the marker centre, 12 px right of its x, so the marker's x lands on the
    // axis position for 7000 ms.
    Drag(1, QPoint(left + 12, Centre(1).y()));
    ASSERT_EQ(Fly().KeyFrameCount(), 4);
    FlyKeyFrame moved = before[1];
    // The expected time comes from the axis at that pixel rather than 7000 itself, because a drag
    // can only reach whole pixels.
    moved.KeyTime = axis.KeyTimeOfX(left);
    EXPECT_EQ(Fly().KeyFrames, (std::vector<FlyKeyFrame>{before[0], before[2], moved, before[3]}));
    EXPECT_EQ(form->SelectedKeyFrame(), 2);
    EXPECT_EQ(Marker(2).x(), left);
    // A click that does not move changes nothing.
    const std::vector<FlyKeyFrame> now = Fly().KeyFrames;
    // A press and release with no move in between must not nudge the time through pixel rounding.
    form->KeyFrameMouseDown(Marker(1), Centre(1));
    form->KeyFrameMouseUp(Marker(1));
    EXPECT_EQ(Fly().KeyFrames, now);
}

// Leaving the strip above or below deletes the key. The first pass removes the 2500 ms key, the
// second the 6000 ms key that then sits at index 1, leaving just the two pinned ends.
TEST_F(FlyDialog, DraggingAMarkerOffTheStripDeletesExactlyItsKeyFrame) {
    const std::vector<FlyKeyFrame> before = Fly().KeyFrames;
    const int below = form->PanelFlyStates->height() + 20;
    for (const int y : {below, -30}) {
        std::vector<FlyKeyFrame> expected = Fly().KeyFrames;
        expected.erase(expected.begin() + 1);
        Drag(1, QPoint(Centre(1).x() + 40, y));
        // The neighbours keep their values and times; the one after it is selected.
        EXPECT_EQ(Fly().KeyFrames, expected) << y;
        EXPECT_EQ(form->SelectedKeyFrame(), 1) << y;
        EXPECT_EQ(form->Markers().size(), expected.size());
    }
    EXPECT_EQ(Fly().KeyFrames, (std::vector<FlyKeyFrame>{before[0], before[3]}));
    // Pulled out and back in, a marker stays.
    form->AddKeyFrameAt(4000);
    const auto count = Fly().KeyFrameCount();
    TKeyFrameMarker& marker = Marker(1);
    const QPoint centre = Centre(1);
    form->KeyFrameMouseDown(marker, centre);
    form->KeyFrameMouseMove(marker, QPoint(centre.x(), below));
    form->KeyFrameMouseMove(marker, centre);
    form->KeyFrameMouseUp(marker);
    EXPECT_EQ(Fly().KeyFrameCount(), count);
}

// SetFlyBmpData is called again before each click to reset the flight to four keys, so each case
// adds a fifth key.
TEST_F(FlyDialog, AClickOnTheStripAddsAKeyFrameInsideTheFlight) {
    const struct {
        int x;
        uint32_t time;
        int index;
    } cases[] = {
        {2, 0, 1},       // left of the axis: at the start, after the first key frame
        {5000, 9000, 4}, // right of it: at the end
    };
    for (const auto& c : cases) {
        form->SetFlyBmpData(&given, 9000);
        form->PanelFlyStatesMouseDown(c.x);
        ASSERT_EQ(Fly().KeyFrameCount(), 5) << c.x;
        EXPECT_EQ(Fly().KeyFrames[size_t(c.index)].KeyTime, c.time) << c.x;
        EXPECT_EQ(form->SelectedKeyFrame(), c.index) << c.x;
    }
    // In between: the time of the click, with the values of the key frame before it.
    form->SetFlyBmpData(&given, 9000);
    const TTimeAxis axis = form->Axis();
    // The click lands 25 px right of the marker x for 4000 ms. The expected time is what the axis
    // gives back for 4000, rounded to a pixel. The values are copied from the 2500 ms key, and the
    // new key lands at index 2.
    form->PanelFlyStatesMouseDown(axis.XOfTime(4000) + 25);
    FlyKeyFrame added = given.KeyFrames[1];
    added.KeyTime = uint32_t(axis.TimeOfX(axis.XOfTime(4000)));
    EXPECT_EQ(Fly().KeyFrames[2], added);
    // Adding a key also opens the panel of key-frame parameters.
    EXPECT_TRUE(form->PanelStatePar->isVisible());
}

// Key 2 is selected and its pitch box is set to 45. The mode decides which keys take the shown
// values: itself; itself and the next; the previous and itself; itself onward; up to itself; or
// all keys. Each reached key takes all the shown, rounded values but keeps its own time.
TEST_F(FlyDialog, TheEditModesReachTheirKeyFramesAndKeepTheTimes) {
    given.KeyFrames = {Key(0, 1), Key(1000, 2), Key(2000, 3), Key(3000, 4), Key(9000, 5)};
    const struct {
        int mode;
        std::vector<int> reached;
    } cases[] = {
        {0, {2}}, {1, {2, 3}}, {2, {1, 2}}, {3, {2, 3, 4}}, {4, {0, 1, 2}}, {5, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        form->SetFlyBmpData(&given, 9000);
        form->SelectKeyFrame(2);
        form->ComboBoxEditMode->setCurrentIndex(c.mode);
        form->SpinEditAx->setValue(45);
        const std::string mode = form->ComboBoxEditMode->currentText().toStdString();
        FlyKeyFrame edited;
        // These are Key(2000, 3) as the boxes show it: PosZ is 100 + 3/7, about 100.43, shown as
        // 100.
        edited.PosX = 3, edited.PosY = 1, edited.PosZ = 100; // as shown: rounded
        // The 45° entered in the box is stored in radians, as a float.
        edited.Pitch = 45 * float(std::numbers::pi / 180), edited.Yaw = 0, edited.Roll = 0;
        edited.ScaleX = 2, edited.ScaleY = 1.5f, edited.ScaleZ = 1;
        for (int i = 0; i < 5; ++i) {
            const FlyKeyFrame& key = Fly().KeyFrames[size_t(i)];
            FlyKeyFrame expected = given.KeyFrames[size_t(i)];
            if (std::find(c.reached.begin(), c.reached.end(), i) != c.reached.end()) {
                const uint32_t time = expected.KeyTime;
                expected = edited;
                expected.KeyTime = time;
            }
            EXPECT_EQ(key, expected) << mode << ", key frame " << i;
        }
    }
    EXPECT_EQ(form->ComboBoxEditMode->itemText(5).toStdString(), "调整所有的关键帧");
}

// The file dialog opens on the current picture and its filter lists the accepted kinds. Choosing a
// new picture replaces only the file and the view; the phase times and the duration stay.
TEST_F(FlyDialog, ANewPictureKeepsThePhasesAtTheBarsInWholeSeconds) {
    const std::string second = WriteBmp(folder, "second.bmp", MarkedPicture(picSecond, 32, 32));
    talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& dialog) {
        EXPECT_NE(dialog.Filter.find("*.m1v;*.Bmp;*.Jpg)"), std::string::npos);
        EXPECT_EQ(dialog.Filter.find("miv"), std::string::npos);
        EXPECT_EQ(dialog.FileName, picture);
        dialog.FileName = second;
        return true;
    });
    form->BitBtnFlyBmpClick();
    EXPECT_EQ(Fly().FileName, second);
    EXPECT_EQ(Fly().ComeTime, 2000);
    EXPECT_EQ(Fly().GoTime, 3000);
    EXPECT_EQ(Fly().Duration, 9000u);
    EXPECT_EQ(form->ImageFly->Picture().size(), QSize(32, 32));
    // The bars change the flight's length, and the last key frame goes with it.
    form->TrackBarFlyGoSpeed->setValue(5);
    // GoTime goes from 3000 to 5000, so the flight grows by 2000 ms, from 9000 to 11000.
    EXPECT_EQ(Fly().Duration, 11000u);
    EXPECT_EQ(form->Duration(), 11000u);
    EXPECT_EQ(Times().back(), 11000u);
    EXPECT_EQ(form->LabelFlyGoSpeed->text().toStdString(), "5秒");
}

// Three failure kinds are covered: a PNG, which is not an accepted kind; a JPEG name over text;
// and a missing file. prompts is reset each round, so each case must raise exactly one message
// naming the path.
TEST_F(FlyDialog, APictureThatCannotBeReadIsNamedOnceAndTheFlightKeepsItsOwn) {
    const std::string png = folder / "typed.png", broken = folder / "broken.jpg";
    testpictures::WriteWithQt(MarkedPicture(picSecond, 32, 32), png, "PNG");
    std::ofstream(broken) << "not a JPEG";
    const QSize shown = form->ImageFly->Picture().size();
    ASSERT_FALSE(shown.isEmpty());
    for (const std::string& unreadable : {png, broken, folder / "missing.bmp"}) {
        SCOPED_TRACE(unreadable);
        prompts = {};
        talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& dialog) {
            dialog.FileName = unreadable;
            return true;
        });
        form->BitBtnFlyBmpClick();
        EXPECT_EQ(prompts.Texts(),
                  std::vector<std::string>{TaloDialogForm::UnreadablePicture + unreadable});
        EXPECT_EQ(Fly().FileName, picture);
        EXPECT_EQ(form->ImageFly->Picture().size(), shown);
        EXPECT_EQ(Fly().Duration, 9000u);
    }
}

// 5760 × 4608 is 26,542,080 pixels, about 80 MB at three bytes a pixel. The rise in peak memory
// must stay under 32 MiB while the picture is checked and loaded.
TEST_F(FlyDialog, ALargePhotoIsCheckedAtTheSizeTheFlightReadsIt) {
    // Decoded whole, the photo holds 80 MB; the flight and the check that it can be read read it
    // no larger than the frame, and the view no larger than the editor's cap.
    const std::string photo = folder / "photo.jpg";
    ASSERT_TRUE(testpictures::WriteFlatJpeg(photo, 5760, 4608));
    talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& dialog) {
        dialog.FileName = photo;
        return true;
    });
    const testsupport::TPeakMemory peak;
    form->BitBtnFlyBmpClick();
    EXPECT_LE(peak.Rise(), int64_t(32) << 20);
    EXPECT_TRUE(prompts.Texts().empty());
    EXPECT_EQ(Fly().FileName, photo);
    EXPECT_FALSE(form->ImageFly->Picture().isNull());
}

// The file only has to exist. Its length comes from the fake clip factory, which lives for the
// whole test.
TEST_F(FlyDialog, AVideoLastsFromItsInToItsOutPoint) {
    // A clip of 8 s read by the fake reader.
    TFakeClipFactory clips;
    const std::string clip = folder / "clip.mpg";
    std::ofstream(clip) << "clip";
    talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& dialog) {
        dialog.FileName = clip;
        return true;
    });
    form->BitBtnFlyBmpClick();
    const uint32_t length = Fly().VideoLength;
    ASSERT_EQ(length, 8000u);
    // For a video, the video panel replaces the picture-lifetime panel.
    EXPECT_TRUE(form->PanelVideo->isVisible());
    EXPECT_FALSE(form->PanelPictureLife->isVisible());
    EXPECT_EQ(form->LabelVideoLife->text().toStdString(),
              "视频长度：" + std::to_string(length) + "毫秒");
    // The whole clip, its phases at the bars.
    EXPECT_EQ(Fly().VideoOut, int32_t(length));
    EXPECT_EQ(Fly().Duration, length);
    EXPECT_EQ(Fly().ComeTime, 2000);
    EXPECT_EQ(Times().back(), length);
    EXPECT_EQ(form->SpinEditVideoEnd->maximum(), int(length));
    // A later in-point shortens it, but never below a second.
    form->SpinEditVideoBegin->setValue(2000);
    EXPECT_EQ(Fly().Duration, length - 2000);
    EXPECT_EQ(Times().back(), length - 2000);
    form->SpinEditVideoBegin->setValue(int(length));
    EXPECT_EQ(Fly().Duration, 1000u);
    EXPECT_EQ(form->Duration(), 1000u);
}

// Pressing on the picture, moving and releasing each set KeyColor from the pixel under the
// pointer. The release at the bottom right leaves the red there.
TEST_F(FlyDialog, APixelOfThePictureBecomesTheKeyColour) {
    // The marked picture's top left quarter is yellow, the rest red.
    form->ImageFlyMouseDown(QPoint(2, 2));
    EXPECT_EQ(Fly().KeyColor, 0x0000FFFF);
    form->ImageFlyMouseMove(QPoint(form->ImageFly->width() - 2, form->ImageFly->height() - 2));
    form->ImageFlyMouseUp(QPoint(form->ImageFly->width() - 2, form->ImageFly->height() - 2));
    EXPECT_EQ(Fly().KeyColor, 0x000000DC);
    // After the button is up, moving picks nothing.
    form->ImageFlyMouseMove(QPoint(2, 2));
    EXPECT_EQ(Fly().KeyColor, 0x000000DC);
}

// The preset's parts after its head: the strip, then for a ".Fni" the flight.
struct TSavedPreset {
    // Read from the same stream the flight's header and flight come from.
    TaloPublic::TTaloAnimatePar par;
    int16_t frames = 0;
    talo::TBitmap strip;
    bool hasFlight = false;
    TTaloFlyBmpData flight;
    bool atEnd = false;
};

// Reads the preset's fields in file order. A flight is only looked for when bytes remain after the
// strip. The && chain stops at the first failure, so LoadFromStream runs only after the header is
// read and TaloPublic::SavedFilePath equals this path. atEnd fails on a short read and on leftover
// bytes alike.
TSavedPreset ReadPreset(const std::string& path) {
    TSavedPreset preset;
    ZonFiles::TStreamReader in(path);
    EXPECT_TRUE(in.ok()) << path;
    preset.par.LoadFromStream(in);
    preset.frames = ZonFiles::ReadInt16(in);
    EXPECT_TRUE(ZonFiles::ReadBmp(in, preset.strip)) << path;
    if (in.Position() < in.Size()) {
        preset.hasFlight = TaloAnimate::ReadCreativeHeader(in, path) &&
                           TaloPublic::SavedFilePath == path && preset.flight.LoadFromStream(in);
    }
    preset.atEnd = in.ok() && in.Position() == in.Size();
    return preset;
}

// Drawn at one moment, the frames would all be alike; a flight changes nearly every frame (a
// transition may still hide the picture in the first ones).
void ExpectFramesDiffer(const talo::TBitmap& strip, const std::string& name) {
    const QImage image = strip.ToImage();
    ASSERT_EQ(image.size(), QSize(80, 1800)) << name;
    int changes = 0;
    for (int i = 1; i < TTaloPropertyDemoer::PresetFrameCount; ++i)
        changes += presetstrips::Difference(image, i, image.copy(0, (i - 1) * 60, 80, 60)) > 0.5;
    EXPECT_GE(changes, 20) << name;
}

TEST_F(FlyDialog, SavesTheFlightAsFniAndTheStripAloneAsAni) {
    TaloPublic::TTaloAnimatePar par;
    par.DecorationType = 36, par.Life = 9000, par.DefaultCount = 1, par.DefaultLife = 9000;
    form->AnimatePar = &par;
    std::string chosen;
    talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& dialog) {
        EXPECT_TRUE(dialog.Save);
        EXPECT_EQ(dialog.DefaultExt, "Fni");
        dialog.FileName = chosen;
        return true;
    });
    TTaloFlyBmpData flight;
    // Taken before the saves, so each saved flight must match what the dialog held before saving.
    form->GetFlyBmpData(&flight);
    for (const char* name : {"飞.Fni", "飞.fni", "飞.ani", "飞.ANI"}) {
        chosen = folder / name;
        form->BitBtnSaveClick();
        const TSavedPreset saved = ReadPreset(chosen);
        // The names use only all-lower or all-upper extensions, so these two suffixes cover every
        // strip-only case.
        const bool stripOnly =
            std::string(name).ends_with("ani") || std::string(name).ends_with("ANI");
        EXPECT_EQ(saved.par, par) << name;
        EXPECT_EQ(saved.frames, 30) << name;
        EXPECT_EQ(saved.hasFlight, !stripOnly) << name;
        if (!stripOnly) {
            EXPECT_EQ(SavedBytes(saved.flight), SavedBytes(flight)) << name;
        }
        EXPECT_TRUE(saved.atEnd) << name;
        // Each frame shows its own moment of the flight.
        ExpectFramesDiffer(saved.strip, name);
    }
    // The preview time is the last frame's.
    EXPECT_EQ(form->PreviewTime(), TaloFlyBmpPreset::FrameTime(29, 9000));
    // Saving renders the strip and leaves the preview at the 30th frame's time, with no demo
    // running.
    EXPECT_FALSE(form->DemoRunning());
}

// RenderPreview returns true only when something changed since the last frame, or while the demo
// runs.
TEST_F(FlyDialog, ThePreviewDrawsAfterAChangeOrWhileTheDemoRuns) {
    // Nothing is selected: no frame.
    EXPECT_FALSE(form->RenderPreview());
    form->SelectKeyFrame(1);
    EXPECT_TRUE(form->RenderPreview());
    EXPECT_FALSE(form->RenderPreview()); // nothing changed since
    // Past the come transition, the plane shows the picture.
    const QImage shown = dx8->Device->FrameImage();
    // Pixels are sampled every fourth row and column. One pixel of the picture's colour is enough
    // to show the plane is drawn past the come transition.
    int red = 0;
    for (int y = 0; y < shown.height(); y += 4)
        for (int x = 0; x < shown.width(); x += 4)
            red += IsFirst(shown.pixel(x, y));
    EXPECT_GT(red, 0);
    // The button's caption toggles between 停止 and 演示 with the demo state.
    form->BitBtnDemoClick();
    EXPECT_EQ(form->BitBtnDemo->text().toStdString(), "停止");
    EXPECT_TRUE(form->RenderPreview());
    EXPECT_TRUE(form->RenderPreview());
    form->BitBtnDemoClick();
    EXPECT_EQ(form->BitBtnDemo->text().toStdString(), "演示");
}

// FormFlyBmpPar is a global pointer: set while the form lives, null once it is destroyed.
TEST_F(FlyDialog, TheFormIsThePreviewWhileItExists) {
    EXPECT_EQ(FormFlyBmpPar, form.get());
    form.reset();
    EXPECT_EQ(FormFlyBmpPar, nullptr);
}

// The shipped preset flies a picture of the program folder with come and go transitions.
TEST(FlyBmpPresets, TheShippedPresetFliesAPictureOfTheProgramFolder) {
    testapp::EnsureApp();
    const std::string folder = std::string(TALO_PROGRAM_DIR) + "前景装饰/";
    int presets = 0;
    // Only .Fni files are read. Every shipped one must parse to its end, fly a file that exists
    // (in any letter case) with both transitions, have at least two keys spanning some time, and
    // draw differing frames.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".Fni") continue;
        ++presets;
        const std::string path = entry.path().string();
        const TSavedPreset saved = ReadPreset(path);
        EXPECT_EQ(saved.par.DecorationType, 36) << path;
        EXPECT_EQ(saved.frames, 30) << path;
        ASSERT_TRUE(saved.hasFlight) << path;
        EXPECT_TRUE(saved.atEnd) << path;
        EXPECT_TRUE(talo::FileExistsAnyCase(saved.flight.FlyFile)) << saved.flight.FlyFile;
        EXPECT_TRUE(saved.flight.ComeEnabled && saved.flight.GoEnabled) << path;
        EXPECT_GE(saved.flight.KeyFrames.size(), 2u) << path;
        EXPECT_GT(saved.flight.KeyFrameSpan(), 0) << path;
        ExpectFramesDiffer(saved.strip, path);
    }
    // Guards against a folder with no presets, which would pass every check inside the loop
    // without testing anything.
    EXPECT_GE(presets, 1);
}

// ---- The item dialog dispatcher ----

struct FlyDispatcher : ::testing::Test, TFlySetting {
    // RunModal shows the dialog, records the AnimatePar it was given, applies change, and presses
    // OK or Cancel depending on ok. It returns whether the dialog was accepted, which is what
    // EditItemProperties sees. TearDown resets these services and Dx8 so they do not leak into
    // later tests.
    void SetUp() override {
        TaloPublic::ScreenWidth = 1024, TaloPublic::ScreenHeight = 768;
        Dx8 = dx8.get();
        TaloPropertys::Services().EnableEditing = [](bool) {};
        TaloPropertys::Services().RunModal = [this](QDialog& dialog) {
            auto& form = dynamic_cast<TFormFlyBmpPar&>(dialog);
            form.show();
            seenPar = form.AnimatePar;
            if (change) change(form);
            (ok ? form.BitBtnOk : form.BitBtnCancel)->click();
            return form.result() == QDialog::Accepted;
        };
        item.AnimatePar->DecorationType = 36;
        item.FlyBmpData = FlightOf(picture);
        // The item's length matches the flight's last key time, 9000.
        item.SetLength(9000);
    }
    void TearDown() override {
        Dx8 = nullptr;
        TaloPropertys::Services() = {};
    }

    TTestItemHost host;
    TTaloIAnimate item{&host};
    std::function<void(TFormFlyBmpPar&)> change;
    bool ok = true;
    TaloPublic::TTaloAnimatePar* seenPar = nullptr;
};

// An OK with nothing changed returns false and leaves the record's bytes, the length and
// host.Edited as they were. The dialog must still have been given the item's own parameters.
TEST_F(FlyDispatcher, OkWithoutChangesKeepsTheRecordAndCancelKeepsAChange) {
    const std::vector<uint8_t> before = SavedBytes(*item.FlyBmpData);
    item.LeftHandle = item.RightHandle = 1;
    EXPECT_FALSE(TaloPropertys::EditItemProperties(&item, 10, 10));
    EXPECT_EQ(SavedBytes(*item.FlyBmpData), before);
    EXPECT_EQ(item.Length, 9000);
    EXPECT_EQ(seenPar, &*item.AnimatePar);
    EXPECT_EQ(item.LeftHandle + item.RightHandle, 0); // only moved from now on
    EXPECT_EQ(host.Edited, 0);

    change = [](TFormFlyBmpPar& form) { form.TrackBarFlyComeSpeed->setValue(6); };
    // A change followed by Cancel is dropped: the bytes and the length stay those from before.
    ok = false;
    EXPECT_FALSE(TaloPropertys::EditItemProperties(&item, 10, 10));
    EXPECT_EQ(SavedBytes(*item.FlyBmpData), before);
    EXPECT_EQ(item.Length, 9000);
}

// A come time of 6000 instead of 2000 adds 4000 ms. Both the last key and the item's length become
// 13000, and the host is told once.
TEST_F(FlyDispatcher, OkTakesTheFlightAndItsLength) {
    change = [](TFormFlyBmpPar& form) {
        form.TrackBarFlyComeSpeed->setValue(6);
        form.SelectKeyFrame(1);
        form.SpinEditY->setValue(-20);
    };
    EXPECT_TRUE(TaloPropertys::EditItemProperties(&item, 10, 10));
    EXPECT_EQ(item.FlyBmpData->ComeTime, 6000);
    EXPECT_EQ(item.FlyBmpData->KeyFrames[1].PosY, -20);
    EXPECT_EQ(item.FlyBmpData->KeyFrames.back().KeyTime, 13000u);
    EXPECT_EQ(item.Length, 13000);
    EXPECT_EQ(host.Edited, 1);
}

// An item without a flight gets a default two-key flight on OK. Its last key time is the item's
// 12000 ms length.
TEST_F(FlyDispatcher, AnItemWithoutAFlightGetsOneOnOk) {
    item.FlyBmpData.reset();
    item.SetLength(12000);
    EXPECT_TRUE(TaloPropertys::EditItemProperties(&item, 10, 10));
    ASSERT_TRUE(item.FlyBmpData);
    EXPECT_EQ(item.FlyBmpData->KeyFrames.size(), 2u);
    EXPECT_EQ(item.FlyBmpData->KeyFrames.back().KeyTime, 12000u);
    EXPECT_EQ(item.Length, 12000);
}

} // namespace
