/*
 * Tests the timeline ruler and track helpers. They cover the scale chosen for each ruler unit,
 * label times and text, track bands and hit-testing, scroll clamping and thumb mapping, and
 * drawing of ticks, labels and titles into QImages. TRulerScale::Current and the drawing functions
 * read TaloPublic globals such as RulerUnit, so tests set those globals before calling them. The
 * drawing tests call testapp::EnsureApp first so Qt painting has an application.
 */
#include "TaloProgramRuler.h"

#include "TaloPublic.h"
#include "TaloPublicResources.h"
#include "TestApp.h"

#include <gtest/gtest.h>

namespace {

// At frame rate 25, each row's label spacing is pixels per tick times ticks per label: unit 4
// gives 10 × 6 = 60, and unit 5 gives 6 × 10 = 60.
TEST(RulerScale, ByRulerUnit) {
    const struct {
        int unit, p, seconds, ticks, spacing;
    } cases[] = {
        {1, 10, 1, 10, 100}, {2, 20, 1, 10, 200}, {4, 10, 10, 6, 60},
        {5, 6, 60, 10, 60},  {3, 25, 1, 10, 250},
    };
    for (const auto& c : cases) {
        const TRulerScale s = TRulerScale::For(c.unit, 25);
        EXPECT_EQ(s.PixelsPerTick, c.p) << c.unit;
        EXPECT_EQ(s.SecondsPerTick, c.seconds) << c.unit;
        EXPECT_EQ(s.TicksPerLabel, c.ticks) << c.unit;
        EXPECT_EQ(s.LabelSpacing, c.spacing) << c.unit;
    }
}

// Every label names the time of the pixel it stands at, whatever page the image shows.
TEST(RulerScale, LabelsMatchTheTimeScaleAcrossPages) {
    for (int unit : {1, 2, 3, 4, 5}) {
        // Current() reads this global, so it must be set before the scale is taken.
        TaloPublic::RulerUnit = static_cast<int16_t>(unit);
        TaloPublic::AviFrameRate = 25;
        const TRulerScale s = TRulerScale::Current();
        for (int offset : {0, 799, 800, 5000, 123456}) {
            // The ruler image is 1600 px, twice the 800 visible, so its left edge must lie at or
            // before the offset and still reach past offset + 800.
            const int left = RulerImageLeft(offset, 800, s);
            EXPECT_LE(left, offset);
            EXPECT_GT(left + 1600, offset + 800) << "the image covers the visible part";
            for (int c = 0; c < 3; ++c) {
                const int x = left + c * s.LabelSpacing;
                // Label c sits at left + c × LabelSpacing, and its seconds must match the
                // milliseconds UnitsToMs gives for that pixel.
                EXPECT_EQ(RulerLabelSeconds(s, left, c) * 1000, TaloPublic::UnitsToMs(x))
                    << "unit " << unit << " offset " << offset;
            }
        }
    }
    // RulerUnit is shared by later tests, so it is put back to 1.
    TaloPublic::RulerUnit = 1;
}

TEST(RulerScale, LabelText) {
    const TRulerScale minutes = TRulerScale::For(4, 25);
    // Label 1 at the minute scale is 60 s, written as minutes and seconds, "1：0\"".
    EXPECT_EQ(RulerLabelText(RulerLabelSeconds(minutes, 0, 0)), "0：0\"");
    EXPECT_EQ(RulerLabelText(RulerLabelSeconds(minutes, 0, 1)), "1：0\"");
    const TRulerScale seconds = TRulerScale::For(1, 25);
    EXPECT_EQ(RulerLabelText(RulerLabelSeconds(seconds, 0, 1)), "0：10\"");
    // At unit 1 a label is 100 px = 10 s, so left 800 plus 3 labels is 1100 px = 110 s, shown as
    // "1：50\"".
    EXPECT_EQ(RulerLabelText(RulerLabelSeconds(seconds, 800, 3)), "1：50\"");
}

TEST(TrackGeometry, BandsAndHits) {
    // Hits run upward from track 1 at Track1Top to the bottom. Row 0 and row 200, the surface
    // height, give 0.
    const TTrackGeometry g = TTrackGeometry::For(200, 12);
    EXPECT_EQ(g.Track1Top, 138);
    EXPECT_EQ(g.Track2Top, 118);
    EXPECT_EQ(g.Track3Top, 98);
    EXPECT_EQ(g.Track4Height, 78);
    const struct {
        int y, track;
    } cases[] = {
        {0, 0},   {1, 5},   {19, 5},  {20, 4},  {97, 4},  {98, 3},
        {117, 3}, {118, 2}, {137, 2}, {138, 1}, {199, 1}, {200, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(g.HitTrack(c.y), c.track) << c.y;
}

TEST(TimelineScroll, ThumbFollowsTheOffset) {
    // The fields are content width, visible width, bar width and thumb width. The offset clamps to
    // [0, 8000 − 800], and the thumb maps that range onto [0, 800 − 42].
    const TTimelineScroll s{8000, 800, 800, 42}; // ten screens wide
    EXPECT_EQ(s.Clamp(-5), 0);
    EXPECT_EQ(s.Clamp(9000), 7200);
    EXPECT_EQ(s.ThumbLeftFor(s.Clamp(9000)), 758) << "the thumb ends at the right of the bar";
    EXPECT_EQ(s.ThumbLeftFor(0), 0);
    EXPECT_EQ(s.OffsetForThumb(758), 7200);
    EXPECT_EQ(s.OffsetForThumb(2000), 7200);
    EXPECT_EQ(s.OffsetForThumb(-3), 0);
    // Content no wider than the view leaves nothing to scroll, so every thumb position gives
    // offset 0.
    const TTimelineScroll narrow{800, 800, 800, 42};
    EXPECT_EQ(narrow.ThumbLeftFor(0), 0);
    EXPECT_EQ(narrow.OffsetForThumb(100), 0);
}

TEST(TimelineScroll, KeepsAPointInsideTheVisiblePart) {
    const TTimelineScroll s{8000, 800, 800, 42};
    // The visible part is [offset + 50, offset + 750]. For 1020 the offset becomes 1020 − 50 =
    // 970, and for 1790 it becomes 1790 − 750 = 1040. For 7990 the result is clamped to 7200.
    EXPECT_EQ(s.OffsetToShow(1000, 1400, 50), 1000);
    EXPECT_EQ(s.OffsetToShow(1000, 1020, 50), 970);
    EXPECT_EQ(s.OffsetToShow(1000, 1790, 50), 1040);
    EXPECT_EQ(s.OffsetToShow(1000, 7990, 50), 7200);
}

TEST(RulerDrawing, TicksTitlesAndLabelsDrawIntoTheImage) {
    testapp::EnsureApp();
    TaloPublic::RulerUnit = 1;
    // The test expects 0x0000FF to draw as QColor(255, 0, 0), so the lowest byte is read as red.
    TaloPublic::RulerColor = 0x0000FF;
    TaloPublic::DrawRulerLine = false;
    TaloPublic::FormColor = 0xC0C0C0;
    const TTrackGeometry g = TTrackGeometry::For(200, 12);
    QImage image(400, 200, QImage::Format_RGB888);
    image.fill(Qt::white);
    DrawRulerTicks(image, TRulerScale::Current(), g);
    // Row 15 is reached only by major ticks, so a minor tick at x 110 leaves it white.
    EXPECT_EQ(image.pixelColor(100, 15), QColor(255, 0, 0)) << "a major tick";
    EXPECT_EQ(image.pixelColor(110, 5), QColor(255, 0, 0)) << "a minor tick";
    EXPECT_EQ(image.pixelColor(110, 15), QColor(Qt::white)) << "minor ticks are short";
    // Labels are redrawn over this untouched copy, so each call starts from the ticks alone.
    const QImage background = image.copy();
    DrawRulerLabels(image, background, TRulerScale::Current(), 0);
    EXPECT_NE(image.copy(0, 10, 400, 11), background.copy(0, 10, 400, 11));
    // Rows 0–9 must match the background even after drawing at another offset.
    DrawRulerLabels(image, background, TRulerScale::Current(), 800);
    EXPECT_EQ(image.copy(0, 0, 400, 10), background.copy(0, 0, 400, 10))
        << "labels stay in their strip";
}

// Each title's cells (GDI heights: the whole cell) stay inside the band it is written into.
TEST(RulerDrawing, TrackTitlesStayInsideTheirBands) {
    testapp::EnsureApp();
    TaloPublic::FormColor = 0xC0C0C0;
    for (int height : {200, 260}) {
        const TTrackGeometry g = TTrackGeometry::For(height, 12);
        QImage image(600, height, QImage::Format_RGB888);
        image.fill(Qt::white);
        DrawTrackTitles(image, g);
        const struct {
            // Band 1 starts at 22, below the ruler strip. The bottom band lies under Track1Top and
            // spans PhotoHeight.
            int top, bottom; // rows [top, bottom) a title may touch
        } bands[] = {{22, g.Track3Top},
                     {g.Track3Top + 2, g.Track2Top},
                     {g.Track2Top + 1, g.Track1Top},
                     {g.Track1Top + 2, g.Track1Top + TTrackGeometry::PhotoHeight}};
        int inked = 0;
        for (int y = 0; y < height; ++y) {
            bool allowed = false;
            for (const auto& band : bands)
                allowed |= y >= band.top && y < band.bottom;
            for (int x = 0; x < image.width(); ++x) {
                const bool ink = image.pixelColor(x, y) != QColor(Qt::white);
                inked += ink;
                if (ink && !allowed) {
                    ADD_FAILURE() << "row " << y << " of " << height;
                    // The image is saved to show the stray ink, and the test stops at the first
                    // row outside the bands.
                    image.save(QString("failed-TrackTitles-%1.png").arg(height));
                    return;
                }
            }
        }
        // More than 1000 inked pixels are required, so a blank drawing cannot pass the band check.
        EXPECT_GT(inked, 1000) << height;
    }
}

} // namespace
