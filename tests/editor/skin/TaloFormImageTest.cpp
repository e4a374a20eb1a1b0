#include "TaloFormImage.h"

#include "BmpFile.h"
#include "TaloPublic.h"
#include "TestApp.h"
#include "TestPictures.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

talo::TBitmap Solid(int w, int h, uint32_t color) {
    talo::TBitmap b(w, h);
    b.Fill(color);
    return b;
}

TEST(BlendRows, ChannelTable) {
    // Colours are 0x00BBGGRR; each case blends one pixel.
    const struct {
        uint32_t background, picture, key, expected;
        const char* what;
    } cases[] = {
        {0x405080, 0x808080, 0x808080, 0x405080, "picture equal to the key: unchanged"},
        {0x405080, 0x000000, 0x808080, 0x000000, "black picture paints black"},
        {0x405080, 0x000000, 0x800080, 0x005000, "a key channel of 0 keeps that channel"},
        {0x405080, 0xFFFFFF, 0x808080, 0x7F9FFF, "lighter picture lightens, held to 255"},
        {0x030303, 0x020202, 0x030303, 0x020202, "integer division: 3 x 2 / 3"},
        {0x010101, 0x010101, 0x030303, 0x000000, "integer division rounds down"},
    };
    for (const auto& c : cases) {
        talo::TBitmap bg = Solid(1, 1, c.background);
        BlendRows(bg, Solid(1, 1, c.picture), QPoint(0, 0), c.key);
        EXPECT_EQ(bg.Pixel(0, 0), c.expected) << c.what;
    }
}

// Marks every pixel of a 6 × 4 black background; the blend (a white picture over a grey key
// doubling) shows exactly which pixels were touched.
std::vector<std::string> Touched(QPoint place, int w, int h) {
    talo::TBitmap bg = Solid(6, 4, 0x101010);
    BlendRows(bg, Solid(w, h, 0x202020), place, 0x101010);
    std::vector<std::string> rows;
    for (int y = 0; y < bg.Height(); ++y) {
        std::string row;
        for (int x = 0; x < bg.Width(); ++x)
            row += bg.Pixel(x, y) == 0x101010 ? '.' : '#';
        rows.push_back(row);
    }
    return rows;
}

TEST(BlendRows, ClippedAtTheBitmapsEdges) {
    using R = std::vector<std::string>;
    EXPECT_EQ(Touched({1, 1}, 2, 2), (R{"......", ".##...", ".##...", "......"}));
    // Columns beyond either side are left out, the rest is blended.
    EXPECT_EQ(Touched({-1, 0}, 3, 2), (R{"##....", "##....", "......", "......"}));
    EXPECT_EQ(Touched({4, 2}, 5, 2), (R{"......", "......", "....##", "....##"}));
    // Rows run bottom-up and stop at the first one outside: above the top, the lower rows are
    // still blended; below the bottom, nothing is.
    EXPECT_EQ(Touched({0, -2}, 2, 4), (R{"##....", "##....", "......", "......"}));
    EXPECT_EQ(Touched({0, 2}, 2, 4), (R{"......", "......", "......", "......"}));
    // Wholly outside on either side: nothing.
    EXPECT_EQ(Touched({7, 0}, 3, 3), (R{"......", "......", "......", "......"}));
    EXPECT_EQ(Touched({-9, 0}, 3, 3), (R{"......", "......", "......", "......"}));
}

// A form with a painter on a plain grey background (no tile file).
struct SkinFixture : ::testing::Test {
    void SetUp() override {
        testapp::EnsureApp();
        savedFormColor = TaloPublic::FormColor;
        TaloPublic::FormColor = 0x606060;
        form.resize(200, 100);
        painter = std::make_unique<TTaloFormImage>(&form, 200, 100, "/nonexistent/skin.bmp");
        painter->PaintBackground();
    }
    void TearDown() override {
        painter.reset();
        TaloPublic::FormColor = savedFormColor;
    }
    // A 10 × 5 button strip: cell a filled with grey value (a + 1) × 40, key 0x808080 in the
    // bottom-left pixel.
    TTaloImage* Button(int x, int y) {
        auto* button = new TTaloImage(&form);
        button->setGeometry(x, y, 10, 5);
        QImage strip(10, 25, QImage::Format_RGB888);
        for (int cell = 0; cell < 5; ++cell) {
            const int v = (cell + 1) * 40;
            for (int yy = 0; yy < 5; ++yy)
                for (int xx = 0; xx < 10; ++xx)
                    strip.setPixelColor(xx, cell * 5 + yy, QColor(v, v, v));
        }
        strip.setPixelColor(0, 24, QColor(0x80, 0x80, 0x80));
        button->SetPicture(strip);
        return button;
    }
    // The grey value cell 0 of `button` shows at its centre.
    static int Shown(TTaloImage* button) { return qRed(button->Picture().pixel(5, 2)); }

    testapp::TWithApp app;
    QWidget form;
    std::unique_ptr<TTaloFormImage> painter;
    ZonFiles::TColor savedFormColor = 0;
};

TEST_F(SkinFixture, SetSizeRoundsTheWidthAndIgnoresTheSameSize) {
    painter->SetSize(401, 50);
    EXPECT_EQ(painter->Width, 404);
    EXPECT_EQ(painter->Bitmap.Width(), 404);
    EXPECT_EQ(painter->Background->width(), 404);
    painter->PaintBackground();
    painter->Bitmap.Fill(0x123456);
    painter->SetSize(401, 50); // same size: the composed bitmap stays
    painter->SetSize(404, 50);
    EXPECT_EQ(painter->Bitmap.Pixel(403, 49), 0x123456u);
}

TEST_F(SkinFixture, NoTileGivesTheFormColour) {
    EXPECT_TRUE(painter->Tile.isNull());
    EXPECT_EQ(painter->Bitmap.Pixel(0, 0), 0x606060u);
    painter->Flush();
    EXPECT_EQ(painter->Background->Picture().pixelColor(199, 99), QColor(0x60, 0x60, 0x60));
}

TEST_F(SkinFixture, TileIsAlignedToTheWindow) {
    testpictures::TTempFolder folder;
    const std::string tileFile = folder / "tile.bmp";
    talo::TBitmap tile(4, 4);
    tile.Fill(0x000000);
    tile.ScanLine(0)[0] = 0xFF; // one blue pixel at the tile's top left
    ASSERT_TRUE(ZonFiles::SaveBmpFile(tileFile, tile));
    QWidget window;
    QWidget* panel = new QWidget(&window);
    panel->setGeometry(3, 2, 20, 20);
    TTaloFormImage skin(panel, 20, 20, tileFile);
    skin.PaintBackground();
    // The panel lies at (3, 2) in the window, so the tile's corner falls at (1, 2), (5, 2)...
    EXPECT_EQ(skin.Bitmap.Pixel(1, 2), 0xFF0000u);
    EXPECT_EQ(skin.Bitmap.Pixel(5, 6), 0xFF0000u);
    EXPECT_EQ(skin.Bitmap.Pixel(0, 0), 0u);
}

TEST_F(SkinFixture, MakeButtonComposesEachStateOverTheBackground) {
    TTaloImage* button = Button(20, 10);
    painter->MakeButton(button);
    // Normal look: cell 2 (grey 120) over the 0x60 background with key 0x80: 96 × 120 / 128.
    EXPECT_EQ(Shown(button), 96 * 120 / 128);
    // The background itself is unchanged under the button.
    EXPECT_EQ(painter->Bitmap.Pixel(25, 12), 0x606060u);
    TTaloFormImage::SetButtonState(button, bsHot);
    EXPECT_EQ(Shown(button), 96 * 160 / 128);
    TTaloFormImage::SetButtonState(button, bsPressed);
    EXPECT_EQ(Shown(button), std::min(255, 96 * 200 / 128));
    TTaloFormImage::SetEnabled(button, false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(Shown(button), 96 * 80 / 128);
    // A state below hot follows the enabled flag.
    TTaloFormImage::SetButtonState(button, bsNormal);
    EXPECT_EQ(Shown(button), 96 * 80 / 128);
    TTaloFormImage::SetEnabled(button, true);
    TTaloFormImage::SetButtonState(button, bsDisabled);
    EXPECT_EQ(Shown(button), 96 * 120 / 128);
}

TEST_F(SkinFixture, HotAndPressedLooksFollowTheMouse) {
    TTaloImage* a = Button(0, 0);
    TTaloImage* b = Button(20, 0);
    painter->MakeButton(a);
    painter->MakeButton(b);
    painter->ButtonMouseMove(*a);
    EXPECT_EQ(TTaloFormImage::HotControl(), a);
    EXPECT_EQ(Shown(a), 96 * 160 / 128);
    painter->ButtonMouseMove(*b); // the first returns to normal
    EXPECT_EQ(Shown(a), 96 * 120 / 128);
    EXPECT_EQ(Shown(b), 96 * 160 / 128);
    painter->BackgroundMouseMove();
    EXPECT_EQ(Shown(b), 96 * 120 / 128);
    EXPECT_EQ(TTaloFormImage::HotControl(), painter->Background.data());
    painter->ButtonMouseDown(*a);
    EXPECT_EQ(Shown(a), std::min(255, 96 * 200 / 128));
    painter->ButtonMouseUp(*a);
    EXPECT_EQ(Shown(a), 96 * 120 / 128);
    EXPECT_EQ(TTaloFormImage::HotControl(), nullptr);
}

TEST_F(SkinFixture, SetDownIsARadioGroup) {
    TTaloImage* first = Button(0, 0);
    TTaloImage* second = Button(20, 0);
    painter->MakeButton(first);
    painter->MakeButton(second);
    painter->SetDown(first, true);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_EQ(Shown(first), std::min(255, 96 * 200 / 128));
    painter->SetDown(second, true);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_EQ(Shown(first), 96 * 120 / 128);
    EXPECT_FALSE(second->isEnabled());
    EXPECT_EQ(painter->DownButton, second);
    // The down button takes no hot look.
    painter->ButtonMouseMove(*second);
    EXPECT_EQ(Shown(second), std::min(255, 96 * 200 / 128));
}

TEST_F(SkinFixture, BlendImageAndCopyBack) {
    auto* decoration = new TTaloImage(&form);
    decoration->setGeometry(190, 90, 20, 20); // reaches past the right and bottom edges
    QImage black(20, 20, QImage::Format_RGB888);
    black.fill(Qt::black);
    black.setPixelColor(0, 19, QColor(0x80, 0x80, 0x80));
    decoration->SetPicture(black);
    const talo::TBitmap before = painter->Bitmap;
    // The bottom row lies outside, so nothing at all is blended.
    painter->BlendImage(decoration);
    EXPECT_EQ(painter->Bitmap, before);
    decoration->setGeometry(190, 80, 20, 20);
    painter->BlendAndCopyBack(decoration);
    EXPECT_EQ(painter->Bitmap, before); // the background stays
    EXPECT_EQ(decoration->Picture().pixelColor(5, 5), QColor(0, 0, 0));
    painter->BlendImage(decoration);
    EXPECT_EQ(painter->Bitmap.Pixel(195, 85), 0u);
    EXPECT_EQ(painter->Bitmap.Pixel(189, 85), 0x606060u);
    // Controls given as none are ignored.
    painter->BlendImage(nullptr);
    painter->MakeButton(nullptr);
    TTaloFormImage::SetButtonState(nullptr, bsHot);
    painter->SetDown(nullptr, true);
}

// A stand-in for a timeline item being dragged.
struct TFakeItem : QObject, TTaloRecyclable {
    bool recyclable = true;
    int recycled = 0;
    bool CanRecycle() const override { return recyclable; }
    void Recycle() override { ++recycled; }
};

TEST_F(SkinFixture, RecycleBinTakesOnlyRecyclables) {
    TTaloImage* bin = Button(50, 50);
    painter->MakeButton(bin);
    painter->InstallRecycleBin(bin);
    EXPECT_TRUE(bin->acceptDrops());
    TFakeItem item;
    QObject stranger;
    EXPECT_TRUE(painter->RecycleDragOver(*bin, &item));
    EXPECT_EQ(Shown(bin), 96 * 160 / 128); // hot while something hovers
    EXPECT_FALSE(painter->RecycleDragOver(*bin, &stranger));
    EXPECT_FALSE(painter->RecycleDragOver(*bin, nullptr));
    item.recyclable = false; // the timeline without a picked track
    EXPECT_FALSE(painter->RecycleDragOver(*bin, &item));
    EXPECT_FALSE(painter->RecycleDragDrop(*bin, &item));
    EXPECT_EQ(item.recycled, 0);
    item.recyclable = true;
    EXPECT_TRUE(painter->RecycleDragDrop(*bin, &item));
    EXPECT_EQ(item.recycled, 1);
    EXPECT_EQ(Shown(bin), 96 * 120 / 128);
}

} // namespace
