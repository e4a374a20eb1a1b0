// Small pure helpers of the 3D and picture code: the angle of a vector, clamping, powers of two.
#pragma once

namespace ZonMath {

// Angle in [0, 2π) of the vector from (x2, y2) to (x1, y1), measured from the y axis; 0 when
// the two points are equal.
float VectorAngle(float x1, float y1, float x2, float y2);
// upper when value > upper, otherwise lower when value < lower, otherwise value.
float Clamp(float lower, float upper, float value);
// True for 2, 4, 8, ..., 65536.
bool IsPowerOfTwo(int value);
// The first of 1, 2, 4, ..., 32768 not below value; 0 above 32768.
int NextPowerOfTwo(int value);

} // namespace ZonMath
