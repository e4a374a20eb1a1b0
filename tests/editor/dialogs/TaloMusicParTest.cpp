/*
 * Checks the music and photo parameter dialogs. The music dialog takes its values in the order
 * left, right, styles, fade-out, fade-in, and returns them as left, fade-out, fade-in, right. Its
 * volume and fade bars run inverted, so a higher value sits higher on the bar. PhotoDialog answers
 * the open dialog with a chosen file, records the filter it was shown, and collects prompts, so
 * each test can check which files are taken and which are refused with a message.
 */
#include "TaloMusicPar.h"
#include "TaloPhotoPar.h"

#include "FileDialogs.h"
#include "Prompt.h"
#include "TaloDialogForm.h"
#include "TestApp.h"
#include "TestPictures.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <fstream>
#include <gtest/gtest.h>

namespace {

struct MusicDialog : ::testing::Test {
    testapp::TWithApp app;
    TFormMusicPar form;
};

// A volume bar's position is 255 minus the value: 255 → 0, 127 → 128, 5 → 250. A fade bar's
// position is 15 minus the fade: 15 → 0, 5 → 10.
TEST_F(MusicDialog, HigherValuesSitHigherOnTheBars) {
    struct {
        int value, volumePosition, fadePosition;
    } cases[] = {{255, 0, 0}, {127, 128, 0}, {5, 250, 10}};
    for (const auto& c : cases) {
        form.SetValues(c.value, c.value, nullptr, std::min(c.value, 15), std::min(c.value, 15));
        EXPECT_EQ(form.TrackBarLeft->value(), c.volumePosition) << c.value;
        EXPECT_EQ(form.TrackBarRight->value(), c.volumePosition) << c.value;
        EXPECT_EQ(form.TrackBarStepCome->value(), c.fadePosition) << c.value;
        EXPECT_EQ(form.TrackBarStepGo->value(), c.fadePosition) << c.value;
        // The top of a vertical bar is its minimum.
        EXPECT_TRUE(form.TrackBarLeft->invertedAppearance());
    }
}

// Each label says its value from the start, whether or not the item's values move a bar.
TEST_F(MusicDialog, LabelsShowTheirValuesAtOnce) {
    // A new dialog already shows the full-volume caption, before SetValues is called.
    EXPECT_EQ(form.LabelLeft->text(), QString::fromUtf8("左道音量：255")) << "a new dialog";
    const struct {
        int left, right, fadeOut, fadeIn;
        const char *leftText, *rightText, *fadeInText, *fadeOutText;
    } cases[] = {
        // A karaoke item's values: every bar stays where it was.
        {255, 255, 15, 15, "左道音量：255", "右道音量：255", "淡入时间：15秒", "淡出时间：15秒"},
        {127, 0, 3, 0, "左道音量：127", "右道音量：0", "淡入时间：0秒", "淡出时间：3秒"},
        {127, 0, 3, 0, "左道音量：127", "右道音量：0", "淡入时间：0秒", "淡出时间：3秒"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leftText);
        form.SetValues(c.left, c.right, nullptr, c.fadeOut, c.fadeIn);
        EXPECT_EQ(form.LabelLeft->text(), QString::fromUtf8(c.leftText));
        EXPECT_EQ(form.LabelRight->text(), QString::fromUtf8(c.rightText));
        EXPECT_EQ(form.LabelStepCome->text(), QString::fromUtf8(c.fadeInText));
        EXPECT_EQ(form.LabelStepGo->text(), QString::fromUtf8(c.fadeOutText));
        // Sized to the whole text, so none of it is cut.
        EXPECT_GE(form.LabelLeft->width(),
                  form.LabelLeft->fontMetrics().horizontalAdvance(form.LabelLeft->text()));
    }
    // Bar position 128 is volume 255 − 128 = 127, and moving the bar alone updates the caption.
    form.TrackBarRight->setValue(128);
    EXPECT_EQ(form.LabelRight->text(), QString::fromUtf8("右道音量：127")) << "a bar moved";
}

TEST_F(MusicDialog, ValuesGoInAndComeOutInTheirOwnOrders) {
    // In: left, right, styles, fade-out, fade-in. Out: left, fade-out, fade-in, right.
    form.SetValues(200, 100, nullptr, 3, 7);
    int a = 0, b = 0, c = 0, d = 0;
    form.GetValues(nullptr, a, b, c, d);
    EXPECT_EQ(a, 200);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 7);
    EXPECT_EQ(d, 100);
    // Fade-out 3 puts the go bar at 15 − 3 = 12, and fade-in 7 puts the come bar at 8.
    EXPECT_EQ(form.TrackBarStepGo->value(), 12);
    EXPECT_EQ(form.TrackBarStepCome->value(), 8);
}

// The styles passed in are copied into form.OkType. GetValues writes them back into the caller's
// object, so the edge change made before opening comes back out.
TEST_F(MusicDialog, StylesAreCopiedBothWays) {
    TaloAnimate::TTaloOkType styles(TaloAnimate::TTaloOkType::TSource::BuiltIn);
    TaloAnimate::TTaloOkType changed = styles;
    changed.Styles[TaloAnimate::okTitle]->EdgeLeft += 7;
    form.SetValues(1, 2, &changed, 3, 4);
    EXPECT_TRUE(form.OkType == changed);
    int a, b, c, d;
    form.GetValues(&styles, a, b, c, d);
    EXPECT_TRUE(styles == changed);
}

// The Ok flag follows the button pressed. The dialog is shown again before the second click so it
// can close again.
TEST_F(MusicDialog, OkAndCancelSetTheFlagAndClose) {
    form.show();
    form.BitBtnOk->click();
    EXPECT_TRUE(form.Ok);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    form.show();
    form.BitBtnCancel->click();
    EXPECT_FALSE(form.Ok);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

struct PhotoDialog : ::testing::Test {
    testapp::TWithApp app;
    // "打开" answered with `file`.
    void Open(const std::string& file) {
        talo::TScopedFileDialogs dialogs([&](TFileDialogSpec& dialog) {
            filter = dialog.Filter;
            dialog.FileName = file;
            return true;
        });
        form.BitBtnOpen->click();
    }
    TFormPhotoPar form;
    std::string filter;
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts installedPrompts{prompts};
};

// Each row expects the photo and frame from the last accepted row. A .sfm or .HFM file is taken as
// a frame by its extension, even though it holds text. The .jpeg, .gif, .Ho and .png files and the
// BMP-named text are refused with one message each, and nothing changes.
TEST_F(PhotoDialog, OpenRoutesPicturesAndFramesByTheirKind) {
    testpictures::TTempFolder temp("photo-dialog");
    const std::string x = temp.Prefix();
    const QImage picture = testpictures::Quadrants(8, 6);
    for (const auto& [name, format] :
         {std::pair{"new.JPG", "JPG"}, {"new.Bmp", "BMP"}, {"c.jpeg", "JPG"}, {"f.png", "PNG"}})
        testpictures::WriteWithQt(picture, x + name, format);
    for (const char* name : {"tall.sfm", "wide.HFM", "d.gif", "e.Ho", "broken.bmp"})
        std::ofstream(x + name) << "not a picture";

    form.SetValues("/p/a.bmp", "/f/b.Hfm", "/f/b.Hfm");
    struct {
        std::string file, photo, frame;
        bool unreadable; // told so, and nothing changes
    } cases[] = {
        {x + "new.JPG", x + "new.JPG", "/f/b.Hfm", false},
        {x + "new.Bmp", x + "new.Bmp", "/f/b.Hfm", false},
        {x + "tall.sfm", x + "new.Bmp", x + "tall.sfm", false},
        {x + "wide.HFM", x + "new.Bmp", x + "wide.HFM", false},
        {x + "c.jpeg", x + "new.Bmp", x + "wide.HFM", true},
        {x + "d.gif", x + "new.Bmp", x + "wide.HFM", true},
        {x + "e.Ho", x + "new.Bmp", x + "wide.HFM", true},
        {x + "f.png", x + "new.Bmp", x + "wide.HFM", true},
        {x + "broken.bmp", x + "new.Bmp", x + "wide.HFM", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        prompts = {};
        Open(c.file);
        EXPECT_EQ(form.EditPhoto->text().toStdString(), c.photo);
        EXPECT_EQ(form.EditPicture->text().toStdString(), c.frame);
        EXPECT_EQ(
            prompts.Texts(),
            c.unreadable
                ? std::vector<std::string>{std::string(TaloDialogForm::UnreadablePicture) + c.file}
                : std::vector<std::string>{});
    }
    EXPECT_EQ(filter, TaloPhotoParText::OpenFilter);
}

// With the frame box checked, OK keeps the frame path. With it unchecked, the frame field is set
// to 没有边框.
TEST_F(PhotoDialog, OkWithoutFrameBoxAsksForNoFrame) {
    form.SetValues("/p/a.bmp", "/f/b.Hfm", "/f/b.Hfm");
    form.show();
    form.BitBtnOk->click();
    EXPECT_EQ(form.EditPicture->text().toStdString(), "/f/b.Hfm");
    form.CheckBoxWithForm->setChecked(false);
    form.show();
    form.BitBtnOk->click();
    EXPECT_TRUE(form.Ok);
    EXPECT_EQ(form.EditPicture->text(), QString::fromUtf8("没有边框"));
}

} // namespace
