#include "TaloPublic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using TaloPublic::CellProgress;

// The sweep as it was first designed: the diagonal and centre patterns scaled by the column
// count alone.
float ColumnScaledSweep(int a, int b, float s, float t, int pattern, int r, int c) {
    s = std::max(1.0f, std::min(s, float(a * b)));
    float u = 0;
    switch (pattern) {
    case 4:
        u = t * (a + s) - (a + r - c) / 2.0f;
        break;
    case 5:
        u = t * (a + s) - (b + a - c - r) / 2.0f;
        break;
    case 6:
        u = t * (a + s) - (r + c) / 2.0f;
        break;
    case 7:
        u = t * (a + s) - (b + c - r) / 2.0f;
        break;
    case 8:
        u = t * (s + a / 2) -
            (((a - std::abs(2 * c - a)) / 2) + ((b - std::abs(2 * r - b)) / 2)) / 2.0f;
        break;
    default:
        u = t * (s + a / 2) - ((std::abs(2 * c - a) / 2) + (std::abs(2 * r - b) / 2)) / 2.0f;
        break;
    }
    if (!(u >= 0)) u = 0;
    return 1 - std::min(u, s) / s;
}

TEST(CellProgress, RowSweepOnTheDefaultGrid) {
    // Pattern 2 on 20 × 15 with spread 1 at 0.5: u = 0.5 × 301 − place.
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 20; ++c) {
            const int place = c + 20 * r;
            const float expected = place < 150 ? 0.0f : place == 150 ? 0.5f : 1.0f;
            EXPECT_FLOAT_EQ(CellProgress(20, 15, 1, 0.5f, 2, r, c), expected) << place;
        }
}

TEST(CellProgress, OrderOfTheLinearSweeps) {
    // At a progress where exactly one cell is half-way, that cell is the sweep's place 7.
    const struct {
        int pattern, row, column;
    } cases[] = {
        {0, 2, 2}, // columns from the last, each from the bottom: 7 = 2 + 5 × (3 − 2)
        {1, 2, 1}, // columns from the first: 7 = 2 + 5 × 1
        {2, 1, 3}, // rows from the bottom: 7 = 3 + 4 × 1
        {3, 3, 0}, // rows from the top, each from the last column: 20 − 1 − 7 = 0 + 4 × 3
    };
    const int a = 4, b = 5; // 20 cells
    const float t = 7.5f / 21;
    for (const auto& c : cases)
        EXPECT_NEAR(CellProgress(a, b, 1, t, c.pattern, c.row, c.column), 0.5f, 1e-5f)
            << "pattern " << c.pattern;
}

TEST(CellProgress, AllTogetherAndSpreadLimits) {
    for (float t : {0.0f, 0.25f, 0.8f, 1.0f})
        EXPECT_FLOAT_EQ(CellProgress(7, 3, 5, t, 13, 2, 6), 1 - t);
    // A spread below 1 counts as 1, above the cell count as the cell count.
    EXPECT_EQ(CellProgress(4, 4, 0, 0.5f, 2, 1, 1), CellProgress(4, 4, 1, 0.5f, 2, 1, 1));
    EXPECT_EQ(CellProgress(4, 4, 99, 0.5f, 2, 1, 1), CellProgress(4, 4, 16, 0.5f, 2, 1, 1));
    // A progress that is not a number leaves every cell whole.
    EXPECT_EQ(CellProgress(4, 4, 2, std::nanf(""), 2, 1, 1), 1.0f);
}

TEST(CellProgress, RandomPatternsShareOneOrderFromTheTable) {
    TaloPublic::FillRandomTable(1234);
    int differing = 0;
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 20; ++c) {
            const float v = CellProgress(20, 15, 30, 0.4f, 10, r, c);
            EXPECT_EQ(CellProgress(20, 15, 30, 0.4f, 11, r, c), v);
            EXPECT_EQ(CellProgress(20, 15, 30, 0.4f, 12, r, c), v);
            // The place comes from float 17 of record column × 65 + row.
            const float q = TaloPublic::RandomTable(c * 65 + r)[17];
            const float u = std::max(0.0f, 0.4f * 330 - 300 * q);
            EXPECT_NEAR(v, 1 - std::min(u, 30.0f) / 30, 1e-4f);
            differing += v != CellProgress(20, 15, 30, 0.4f, 10, 0, 0);
        }
    EXPECT_GT(differing, 100); // a real order, not one value for all
}

TEST(CellProgress, EveryCellWholeAtZeroAndGoneAtOne) {
    TaloPublic::FillRandomTable(99);
    const struct {
        int columns, rows;
    } grids[] = {{20, 15}, {1, 1}, {3, 30}, {40, 30}, {2, 9}, {21, 16}, {1, 30}};
    for (const auto& g : grids)
        for (int pattern = 0; pattern <= 13; ++pattern)
            for (float spread : {1.0f, 4.0f, 1200.0f})
                for (int r = 0; r < g.rows; ++r)
                    for (int c = 0; c < g.columns; ++c) {
                        const auto where = ::testing::Message()
                                           << g.columns << "x" << g.rows << " pattern " << pattern
                                           << " spread " << spread << " cell " << r << "," << c;
                        ASSERT_EQ(CellProgress(g.columns, g.rows, spread, 0, pattern, r, c), 1.0f)
                            << where;
                        ASSERT_EQ(CellProgress(g.columns, g.rows, spread, 1, pattern, r, c), 0.0f)
                            << where;
                    }
}

TEST(CellProgress, SweepsThatAlreadyFinishedKeepTheirTiming) {
    // Grids with at least as many columns as rows finished before the scale was raised: every
    // value is unchanged there.
    const struct { int columns, rows; } grids[] = {{20, 15}, {40, 30}, {8, 8}, {9, 2}};
    for (const auto& g : grids)
        for (int pattern = 4; pattern <= 9; ++pattern)
            for (float t : {0.1f, 0.37f, 0.5f, 0.93f})
                for (int r = 0; r < g.rows; ++r)
                    for (int c = 0; c < g.columns; ++c)
                        ASSERT_FLOAT_EQ(CellProgress(g.columns, g.rows, 3, t, pattern, r, c),
                                        ColumnScaledSweep(g.columns, g.rows, 3, t, pattern, r, c))
                            << g.columns << "x" << g.rows << " pattern " << pattern << " t " << t;
}

} // namespace
