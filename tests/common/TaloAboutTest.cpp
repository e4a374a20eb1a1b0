/*
 * Tests the about box. They cover how its notice string splits into lines between braces, the
 * sweep mask cycle and the random slogan colours. With a fixed 8 × 2 white picture they also cover
 * the column sweep and slogan colour shift driven by Timer1, and the notice scrolling driven by
 * Timer2. A last test checks which clicks open the web site. PumpMessages is replaced so a sweep
 * runs without an event loop, and a scoped document opener records targets instead of opening
 * them.
 */
#include "TaloAbout.h"

#include "DocumentOpener.h"
#include "TaloPublic.h"
#include "TestApp.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Only text between a "{" and the next "}" becomes a line; text outside braces is skipped.
TEST(TaloAbout, NoticeLines) {
    using L = std::vector<std::string>;
    const struct {
        const char* text;
        L lines;
    } cases[] = {
        {"{one}{two}{three}{four}", L{"one", "two", "three", "four"}},
        {"{one}{}{three}", L{"one"}}, // an empty line ends the list
        {"{one}{two", L{"one"}},      // a line that is not closed
        {"}{one}", L{}},              // "}" before "{"
        {"text {a} more {b} end", L{"a", "b"}},
        {"", L{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaloAbout::SplitNoticeLines(c.text), c.lines) << c.text;
}

// The mask is picked by count mod 8, checked over two full cycles.
TEST(TaloAbout, MaskColourBySweepCount) {
    const uint32_t expected[] = {0xFFFFFF, 0x888888, 0xFFFF00, 0xFF00FF,
                                 0x00FFFF, 0xFF0000, 0x00FF00, 0x0000FF};
    for (int count = 0; count < 16; ++count)
        EXPECT_EQ(TaloAbout::SweepMaskColor(count), expected[count % 8]) << count;
}

TEST(TaloAbout, SloganColoursAreBright) {
    // A fixed seed makes the 200 draws repeat at each run; each colour needs full red, or no red
    // with full green.
    TaloPublic::RandSeed = 7;
    for (int i = 0; i < 200; ++i) {
        const uint32_t c = TaloAbout::RandomSloganColor();
        const uint32_t red = c & 0xFF, green = (c >> 8) & 0xFF;
        EXPECT_TRUE((red == 0 && green == 255) || (red == 255 && green == 0) || red == 255)
            << std::hex << c;
    }
}

struct AboutFixture : ::testing::Test {
    testapp::TWithApp app;
    TFormAbout box;
    AboutFixture() {
        // A small picture of its own, so the test does not depend on the program folder.
        box.Original = QImage(8, 2, QImage::Format_RGB888);
        box.Original.fill(QColor(0xFF, 0xFF, 0xFF));
        box.Picture = box.Original;
        // Cleared so nothing runs between swept columns.
        box.PumpMessages = {};
    }
    // Row 1 of the picture, where the sweep is checked.
    QColor At(int x) const { return box.Picture.pixelColor(x, 1); }
};

// White ANDed with 0x888888 gives 0x88 in each channel; stopping at column 3 leaves columns 0 to 2
// masked and column 4 white.
TEST_F(AboutFixture, AStoppedSweepGoesOnFromItsColumnWithTheSameMask) {
    int columns = 0;
    box.PumpMessages = [&] {
        if (++columns == 3) box.StopFlag = true; // OK pressed while column 3 is being swept
    };
    box.Timer1Timer();
    EXPECT_EQ(box.SweepCount, 1);
    EXPECT_EQ(box.MaskColor, 0x888888u);
    EXPECT_EQ(box.SweepColumn, 3);
    EXPECT_EQ(At(2), QColor(0x88, 0x88, 0x88));
    EXPECT_EQ(At(4), QColor(0xFF, 0xFF, 0xFF));
    box.PumpMessages = {};
    box.Timer1Timer();
    EXPECT_EQ(box.SweepCount, 1); // the same sweep, the same mask
    EXPECT_EQ(box.SweepColumn, 8);
    EXPECT_EQ(At(7), QColor(0x88, 0x88, 0x88));
    box.Timer1Timer(); // a new sweep with the next mask: 0xFFFF00 keeps green and blue
    EXPECT_EQ(box.SweepCount, 2);
    // The mask works on the original picture, not the masked one: 0x88 could never become 0xFF
    // otherwise.
    EXPECT_EQ(At(0), QColor(0x00, 0xFF, 0xFF));
}

// One tick shifts every slogan colour one label along: label k takes label k − 1's former colour.
TEST_F(AboutFixture, SloganColoursMoveOneStepAndTheTimerSpeedsUpTo50) {
    ASSERT_EQ(box.CharLabels.size(), 16u);
    std::vector<QColor> before;
    for (QLabel* l : box.CharLabels)
        before.push_back(l->palette().color(QPalette::WindowText));
    box.Timer1Timer();
    for (size_t k = 1; k < 16; ++k)
        EXPECT_EQ(box.CharLabels[k]->palette().color(QPalette::WindowText), before[k - 1]) << k;
    EXPECT_EQ(box.Timer1->interval(), 999);
    box.Timer1->setInterval(51);
    // Two ticks from 51 end at 50, so the interval stops going down there.
    box.Timer1Timer();
    box.Timer1Timer();
    EXPECT_EQ(box.Timer1->interval(), 50);
}

TEST_F(AboutFixture, NoticeScrollsOnlyWhenTheLinesDoNotFit) {
    box.SetNotice("{a}{b}{c}"); // 72 / 24 = 3 lines fit
    EXPECT_FALSE(box.Timer2->isActive());
    box.SetNotice("{a}{b}{c}{d}");
    EXPECT_TRUE(box.Timer2->isActive());
    box.Timer2Timer();
    EXPECT_EQ(box.ScrollOffset, 1);
    EXPECT_EQ(box.NoticeLabels[1]->y(), 24 - 1);
    box.ScrollOffset = 4 * 24;
    // From 96, past the fourth line, the offset resets to −72, putting the first line just below
    // the 72-high area.
    box.Timer2Timer(); // past the last line: the lines come in again from below
    EXPECT_EQ(box.ScrollOffset, -72);
    EXPECT_EQ(box.NoticeLabels[0]->y(), 72);
}

// The box's own notice has four lines, more than the three that fit, so it scrolls.
TEST_F(AboutFixture, TheBuiltInBoxScrollsItsFourNoticeLines) {
    EXPECT_EQ(box.NoticeLabels.size(), 4u);
    EXPECT_TRUE(box.Timer2->isActive());
    EXPECT_TRUE(box.Timer1->isActive());
    EXPECT_EQ(box.size(), QSize(436, 348));
}

// A click as the user makes it: pressed and released at the middle of a part of the box.
void Click(QWidget* part) {
    const QPointF at = QRectF(part->rect()).center();
    const QPointF global = part->mapToGlobal(at);
    // Press and release at the same point; on release no button is still held.
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(part, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(part, &release);
}

// OK closes the box and opens nothing; every place bound to the web site opens it once.
TEST(TaloAbout, OkOpensNothingAndTheWebPlacesOpenTheSiteOnce) {
    testapp::TWithApp app;
    const struct {
        const char* part;
        QWidget* (*of)(TFormAbout&);
        int openings;
        bool closes;
    } cases[] = {
        {"OK", [](TFormAbout& b) -> QWidget* { return b.PanelCancel; }, 0, true},
        {"web line", [](TFormAbout& b) -> QWidget* { return b.LabelHttp; }, 1, false},
        {"contact line", [](TFormAbout& b) -> QWidget* { return b.LabelEmail; }, 1, false},
        {"title picture", [](TFormAbout& b) -> QWidget* { return b.ImageCaption; }, 1, false},
        {"notice line", [](TFormAbout& b) -> QWidget* { return b.NoticeLabels[0]; }, 1, false},
        {"slogan character", [](TFormAbout& b) -> QWidget* { return b.CharLabels[3]; }, 1, false},
        {"version line", [](TFormAbout& b) -> QWidget* { return b.Label1; }, 1, false},
        {"the box", [](TFormAbout& b) -> QWidget* { return &b; }, 1, false},
    };
    // A fresh box and opener for each case, so openings are counted per click.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        std::vector<std::string> opened;
        const talo::TScopedDocumentOpener opener([&](const std::string& target) {
            opened.push_back(target);
            return true;
        });
        TFormAbout box;
        box.PumpMessages = {};
        box.show();
        Click(c.of(box));
        EXPECT_EQ(int(opened.size()), c.openings);
        for (const std::string& target : opened)
            EXPECT_EQ(target.rfind("https://", 0), 0u) << target;
        EXPECT_EQ(box.isVisible(), !c.closes);
        // OK accepts; other clicks leave the box open with the default Rejected result.
        EXPECT_EQ(box.result(), c.closes ? QDialog::Accepted : QDialog::Rejected);
    }
}

} // namespace
