#include "TaloFormProgram.h"

#include "BmpFile.h"
#include "Prompt.h"
#include "TaloImage.h"
#include "TaloPublic.h"
#include "TestApp.h"
#include "TestPictures.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(TileImage, RepeatsTheDesignedPictureFromTheTopLeft) {
    QImage tile(3, 2, QImage::Format_RGB888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            tile.setPixelColor(x, y, QColor(x * 100, y * 100, 0));
    const QImage tiled = TileImage(tile, 7, 5);
    ASSERT_EQ(tiled.size(), QSize(7, 5));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(tiled.pixelColor(x, y), tile.pixelColor(x % 3, y % 2)) << x << "," << y;
}

struct PanelFixture : ::testing::Test {
    PanelFixture() {
        TaloPublic::SetDefaults();
        TaloPublic::TempDirectory = folder / "temp";
        panel.resize(1024, 396);
        panel.BuildPanels();
    }
    QApplication& application = testapp::EnsureApp(); // before the panel
    testpictures::TTempFolder folder;
    talo::TScriptedPrompts prompts;
    talo::TScopedPrompts installedPrompts{prompts};
    TFormProgram panel;
};

TEST_F(PanelFixture, FrameFillsThePanelAndTheTimelineItsInside) {
    EXPECT_EQ(panel.ImageFRightTop->geometry(), QRect(1024 - 38, 1, 38, 17));
    EXPECT_EQ(panel.ImageFRight->geometry(), QRect(1024 - 28, 18, 28, 396 - 40 - 18));
    EXPECT_EQ(panel.ImageFRightBottom->geometry(), QRect(1024 - 38, 396 - 40, 38, 40));
    EXPECT_EQ(panel.ImageFLeftBottom->geometry(), QRect(1, 396 - 40, 56, 40));
    EXPECT_EQ(panel.ImageFTop->geometry(), QRect(57, 1, 1024 - 38 - 57, 17));
    EXPECT_EQ(panel.ImageFBottom->geometry(), QRect(57, 396 - 40, 1024 - 38 - 57, 40));
    const QRect inside(53, 15, (1024 - 28 + 1) - 53, (396 - 40 + 4) - 15);
    EXPECT_EQ(panel.PanelBase->geometry(), inside);
    EXPECT_EQ(panel.PanelRBase->geometry(), inside);
    ASSERT_NE(panel.Timeline, nullptr);
    EXPECT_EQ(panel.Timeline->ParentWidth, inside.width());
    EXPECT_TRUE(panel.TimerExchanging->isActive());
    // Program page pressed (the down button is disabled), photo page hidden.
    EXPECT_FALSE(panel.ImagePBProgram->isEnabled());
    EXPECT_TRUE(panel.ImagePBPhoto->isEnabled());
    EXPECT_FALSE(panel.PhotoPageShown());
}

TEST_F(PanelFixture, PagesSwitchAndShowProgramStripReturnsToTheTimeline) {
    panel.ImagePBProgramClick(panel.ImagePBPhoto);
    EXPECT_TRUE(panel.PhotoPageShown());
    EXPECT_FALSE(panel.ImagePBPhoto->isEnabled());
    EXPECT_TRUE(panel.ImagePBProgram->isEnabled());
    EXPECT_FALSE(panel.ShowProgramStrip()) << "an empty program is not modified";
    EXPECT_FALSE(panel.PhotoPageShown());
    EXPECT_FALSE(panel.ImagePBProgram->isEnabled());
    panel.Timeline->Modified = true;
    EXPECT_TRUE(panel.ShowProgramStrip());
}

TEST_F(PanelFixture, InactiveWhileARunHoldsTheTimerAndTheSelection) {
    const std::string picture = folder / "a.bmp";
    talo::TBitmap bitmap(40, 30);
    bitmap.Fill(0x808080);
    ZonFiles::SaveBmpFile(picture, bitmap);
    TaloPublic::AutoAddForm = false;
    panel.Timeline->AddToTrack1(0, picture);
    ASSERT_NE(panel.Timeline->Selected, nullptr);
    panel.SetActive(false);
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_FALSE(panel.TimerExchanging->isActive());
    EXPECT_EQ(panel.Timeline->Selected, nullptr);
    panel.SetActive(true);
    EXPECT_TRUE(panel.isEnabled());
    EXPECT_TRUE(panel.TimerExchanging->isActive());
}

TEST_F(PanelFixture, FailedSaveAndDamagedProjectAreReportedAndKeepTheProgram) {
    panel.Timeline->Modified = true;
    EXPECT_FALSE(panel.SaveProject(folder / "no/such/folder/x.kv4"));
    EXPECT_TRUE(panel.ShowProgramStrip()) << "still modified after a failed save";
    const std::string damaged = folder / "damaged.kv4";
    std::ofstream(damaged) << "not a project";
    EXPECT_FALSE(panel.LoadProject(damaged, true));
    EXPECT_TRUE(panel.ShowProgramStrip());
    EXPECT_FALSE(prompts.Requests().empty());
    panel.ClearProgram();
    EXPECT_TRUE(panel.Timeline->Track1().empty());
}

} // namespace
