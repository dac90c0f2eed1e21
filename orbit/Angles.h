// Angle helpers shared by the time, propagation and observer code.
#pragma once

#include <cmath>

namespace orbit {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = kPi * 2.0;

inline double DegreesToRadians(double degrees)
{
    return degrees * kPi / 180.0;
}
inline double RadiansToDegrees(double radians)
{
    return radians * 180.0 / kPi;
}

// x - y*floor(x/y); x unchanged when y is 0.
inline double Mod(double x, double y)
{
    if (y == 0.0) return x;
    return x - y * std::floor(x / y);
}

inline double WrapTwoPi(double x)
{
    return Mod(x, kTwoPi);
}
inline double WrapPlusMinusPi(double x)
{
    return Mod(x + kPi, kTwoPi) - kPi;
}

// Angle of (c, s) in [-pi/2, 3*pi/2); callers wrap as they need.
inline double QuadrantArcTangent(double s, double c)
{
    if (c == 0.0) return s > 0.0 ? kPi / 2.0 : 3.0 * kPi / 2.0;
    if (c > 0.0) return std::atan(s / c);
    return std::atan(s / c) + kPi;
}

} // namespace orbit
