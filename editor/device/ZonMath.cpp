/*
 * Small geometry and size helpers: the angle of a vector, clamping, and power-of-two tests and
 * rounding up.
 */
#include "ZonMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ZonMath {

float VectorAngle(float x1, float y1, float x2, float y2) {
    float dx = x1 - x2;
    float dy = y1 - y2;
    float r = std::hypot(dx, dy);
    if (r == 0) return 0;
    // The angle is measured from +y; the clamp keeps rounding from pushing acos outside [-1, 1].
    float a = std::acos(std::clamp(dy / r, -1.0f, 1.0f));
    // For example, dx 1, dy 0 gives π/2, and dx -1, dy 0 gives 3π/2.
    if (dx >= 0) return a;
    float angle = 2 * std::numbers::pi_v<float> - a;
    // 2π - a rounds to 2π itself for a tiny a; the result stays below 2π.
    return angle >= 2 * std::numbers::pi_v<float> ? 0 : angle;
}

float Clamp(float lower, float upper, float value) {
    if (value > upper) return upper;
    if (value < lower) return lower;
    return value;
}

bool IsPowerOfTwo(int value) {
    // Only 2 to 65536 count, so 1 returns false.
    for (int power = 2; power <= 65536; power *= 2)
        if (value == power) return true;
    return false;
}

int NextPowerOfTwo(int value) {
    // For example, 100 gives 128; values of 1 or less give 1, and values above 32768 give 0.
    for (int power = 1; power <= 32768; power *= 2)
        if (power >= value) return power;
    return 0;
}

} // namespace ZonMath
