// The lyric model drawn on a picture: the sung colour lies left of the sung width, the unsung
// colour right of it, and a countdown dot sits above the lyric.
#include "TaloOkPainter.h"
#include "TaloOKTYPE.h"
#include "TestApp.h"
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace {

struct TColumns {
    int first = 1 << 30, last = -1;
    void Add(int x) {
        first = std::min(first, x);
        last = std::max(last, x);
    }
};

// Columns holding pixels near `color` (an RGB value of Qt).
TColumns ColumnsOf(const QImage& image, QRgb color) {
    TColumns columns;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(color)) < 40 && std::abs(qGreen(p) - qGreen(color)) < 40 &&
                std::abs(qBlue(p) - qBlue(color)) < 40)
                columns.Add(x);
        }
    return columns;
}

TEST(OkPainter, TheSungPartLiesLeftOfTheUnsungPart) {
    testapp::EnsureApp();
    TTaloOkDemoer model;
    model.SetLines({talo::Utf8ToGbkOnly("照在家乡照在边关")});
    model.LyricFont = {talo::Utf8ToGbkOnly("黑体"), 0xFF0000, 40, 0, 0, 0, 0}; // blue
    model.LowerSungColor = 0x0000FF;                                           // red
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::black);
    OkLine& line = model.LowerLines[0];
    line.Pos = 8; // four of the eight characters
    {
        TTaloOkPainter painter(image);
        const int sung = model.SungWidth(&line, painter, image.height());
        ASSERT_GT(sung, 0);
        model.DrawLine(&line, painter, image.width(), image.height(), sung);
    }
    const TColumns red = ColumnsOf(image, qRgb(255, 0, 0));
    const TColumns blue = ColumnsOf(image, qRgb(0, 0, 255));
    ASSERT_GE(red.last, 0);
    ASSERT_GE(blue.last, 0);
    EXPECT_LT(red.last, blue.first);
    EXPECT_GT(blue.last - blue.first, (red.last - red.first) / 2);
}

TEST(OkPainter, ACountdownDotSitsAboveTheLyric) {
    testapp::EnsureApp();
    TTaloOkDemoer model;
    model.SetLines({",照在家乡"});
    model.LyricFont.Size = 40;
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::black);
    model.UpperLines[0].Pos = -1;
    {
        TTaloOkPainter painter(image);
        model.DrawLine(&model.UpperLines[0], painter, image.width(), image.height(), 0);
    }
    const TColumns green = ColumnsOf(image, qRgb(0, 255, 0));
    EXPECT_GE(green.last, green.first);
    EXPECT_LT(green.last - green.first, 60);
}

} // namespace
