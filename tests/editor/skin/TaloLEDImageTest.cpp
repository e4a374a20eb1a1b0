#include "TaloLEDImage.h"

#include "TestApp.h"

#include <gtest/gtest.h>

namespace {

// A digit strip whose digit d is filled with grey value d × 20 + 10, so a cell tells which
// digit was drawn into it.
QImage CodedDigits() {
    QImage strip(60, 13, QImage::Format_RGB888);
    for (int d = 0; d < 10; ++d)
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 6; ++x)
                strip.setPixelColor(d * 6 + x, y, QColor::fromRgb(d * 20 + 10, 0, 0));
    return strip;
}

struct LedFixture : ::testing::Test {
    void SetUp() override {
        testapp::EnsureApp();
        image.resize(84, 19);
        led = std::make_unique<TTaloLEDImage>(&image, CodedDigits());
    }
    // The digit shown at place x, or -1 when that cell was never drawn.
    int DigitAt(int x) const {
        const int red = qRed(image.Picture().pixel(x + 3, 9));
        return red == 0 ? -1 : (red - 10) / 20;
    }
    std::vector<int> Digits(std::initializer_list<int> places) const {
        std::vector<int> digits;
        for (int x : places)
            digits.push_back(DigitAt(x));
        return digits;
    }
    testapp::TWithApp app;
    TTaloImage image;
    std::unique_ptr<TTaloLEDImage> led;
};

TEST_F(LedFixture, ImageWithoutPictureGetsABlackFace) {
    EXPECT_EQ(image.Picture().size(), QSize(84, 19));
    EXPECT_EQ(DigitAt(2), -1);
}

TEST_F(LedFixture, TimeDigits) {
    const struct {
        int seconds;
        std::vector<int> digits;
    } cases[] = {
        {3725, {6, 2, 0, 5}}, // 62 minutes 5 seconds
        {6000, {0, 0, 0, 0}}, // minutes are shown modulo 100
        {5368, {8, 9, 2, 8}}, {59, {0, 0, 5, 9}}, {600, {1, 0, 0, 0}},
    };
    led->ShowTime(1111); // every place drawn once: 18:31
    for (const auto& c : cases) {
        led->ShowTime(c.seconds);
        EXPECT_EQ(Digits({49, 57, 68, 76}), c.digits) << c.seconds;
    }
}

TEST_F(LedFixture, FrameRateDigits) {
    led->ShowFps(888);
    EXPECT_EQ(Digits({2, 10, 18}), (std::vector<int>{8, 8, 8}));
    led->ShowFps(1234);
    EXPECT_EQ(Digits({2, 10, 18}), (std::vector<int>{2, 3, 4}));
    led->ShowFps(25);
    EXPECT_EQ(Digits({2, 10, 18}), (std::vector<int>{0, 2, 5}));
}

TEST_F(LedFixture, OnlyChangedDigitsAreDrawn) {
    led->ShowFps(123);
    // Paint over the tens place; showing the same tens digit must leave it alone.
    image.PictureRef().setPixelColor(13, 9, QColor(255, 255, 255));
    led->ShowFps(124);
    EXPECT_EQ(image.Picture().pixelColor(13, 9), QColor(255, 255, 255));
    EXPECT_EQ(DigitAt(18), 4);
    // Right after creation every place counts as 0, so 0 draws nothing.
    TTaloImage fresh;
    fresh.resize(84, 19);
    TTaloLEDImage freshLed(&fresh, CodedDigits());
    freshLed.ShowFps(0);
    freshLed.ShowTime(0);
    EXPECT_EQ(qRed(fresh.Picture().pixel(5, 9)), 0);
}

TEST_F(LedFixture, ShowLedTimeUsesThePublishedDisplay) {
    ShowLedTime(125000); // none published: nothing happens
    LedDisplay = led.get();
    ShowLedTime(125999); // 2:05
    LedDisplay = nullptr;
    EXPECT_EQ(Digits({49, 57, 68, 76}), (std::vector<int>{-1, 2, -1, 5})); // zeros never drawn
}

} // namespace
