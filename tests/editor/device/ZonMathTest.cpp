/*
 * Table tests for ZonMath. VectorAngle must always give a finite angle in [0, 2π). Clamp checks
 * the upper bound before the lower one. NextPowerOfTwo and IsPowerOfTwo are checked at their
 * edges.
 */
#include "ZonMath.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace ZonMath;

// The angle is that of the vector from the second point to the first, turning from +y toward +x:
// (0,1) is 0 and (1,0) is π/2.
TEST(ZonMath, VectorAngle) {
    constexpr float pi = std::numbers::pi_v<float>;
    const struct {
        float x1, y1, x2, y2, angle;
    } cases[] = {
        {0, 1, 0, 0, 0},           {1, 0, 0, 0, pi / 2}, {-1, 0, 0, 0, 3 * pi / 2},
        {0, -1, 0, 0, pi},         {5, 5, 4, 4, pi / 4}, {3, 3, 3, 3, 0}, // equal points
        {1e-30f, 0, 0, 0, pi / 2}, {-1e-7f, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        float angle = VectorAngle(c.x1, c.y1, c.x2, c.y2);
        EXPECT_FALSE(std::isnan(angle));
        EXPECT_GE(angle, 0.0f);
        EXPECT_LT(angle, 2 * pi);
        EXPECT_NEAR(angle, c.angle, 1e-5) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST(ZonMath, ClampTestsUpperFirst) {
    // The cases read as (low, high, value). Low 1 is above high 0, so the value 2 is caught first
    // by the upper test and gives 0, not 1.
    EXPECT_EQ(Clamp(1, 0, 2), 0);
    EXPECT_EQ(Clamp(0, 1, 2), 1);
    EXPECT_EQ(Clamp(0, 1, -2), 0);
    EXPECT_EQ(Clamp(0, 1, 0.5f), 0.5f);
}

TEST(ZonMath, PowersOfTwo) {
    const struct {
        int value, next;
        bool power;
    } cases[] = {
        {0, 1, false},     {1, 1, false},     {2, 2, true},       {3, 4, false},
        {288, 512, false}, {352, 512, false}, {512, 512, true},   {32768, 32768, true},
        {32769, 0, false}, {65536, 0, true},  {131072, 0, false}, {-4, 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NextPowerOfTwo(c.value), c.next) << c.value;
        EXPECT_EQ(IsPowerOfTwo(c.value), c.power) << c.value;
    }
}
