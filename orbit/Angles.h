// Angle helpers shared by the time, propagation and observer code.
#pragma once

#include "orbit/Constants.h"

#include <cmath>
#include <concepts>

namespace orbit {

constexpr double DegreesToRadians(double degrees)
{
    return degrees * kPi / 180.0;
}
constexpr double RadiansToDegrees(double radians)
{
    return radians * 180.0 / kPi;
}

// x - y*floor(x/y); x unchanged when y is 0.
inline double Mod(double x, double y)
{
    if (y == 0.0) return x;
    return x - y * std::floor(x / y);
}

// The one angle normaliser: an angle in radians reduced to [0, 2 pi). The remainder is
// exact, so an angle already in range comes back unchanged; a tiny negative one, whose
// sum with 2 pi rounds up to 2 pi, gives 0.
template <std::floating_point T>
T NormalizeAngle(T angle)
{
    constexpr T twoPi = T(2) * std::numbers::pi_v<T>;
    T a = std::fmod(angle, twoPi);
    if (a < 0) {
        a += twoPi;
        if (a >= twoPi) a = 0;
    }
    return a;
}
// The same reduced to (-pi, pi], for differences of directions.
template <std::floating_point T>
T SignedAngle(T angle)
{
    constexpr T pi = std::numbers::pi_v<T>;
    T a = std::fmod(angle, T(2) * pi);
    if (a > pi)
        a -= T(2) * pi;
    else if (a <= -pi)
        a += T(2) * pi;
    return a;
}

// Angle of (c, s) in [-pi/2, 3*pi/2); callers wrap as they need.
inline double QuadrantArcTangent(double s, double c)
{
    if (c == 0.0) return s > 0.0 ? kPi / 2.0 : 3.0 * kPi / 2.0;
    if (c > 0.0) return std::atan(s / c);
    return std::atan(s / c) + kPi;
}

} // namespace orbit
