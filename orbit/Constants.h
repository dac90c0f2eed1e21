// The numbers every floor shares: pi, angle units and the sizes of the Earth and the Sun.
// Each is defined here only; a value that differs elsewhere is a different quantity.
#pragma once

#include <numbers>

namespace orbit {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
// For the ephemeris, whose arithmetic is in extended precision.
inline constexpr long double kPiL = std::numbers::pi_v<long double>;
inline constexpr long double kTwoPiL = 2 * kPiL;

inline constexpr double kDegreesPerRadian = 57.29577951308232;
inline constexpr long double kArcsecPerRadian = 206264.80624709636L;

// IAU 1976, as the solar series are scaled.
inline constexpr double kAstronomicalUnitKm = 149597870.0;
inline constexpr double kSunRadiusKm = 695990.0;
inline constexpr double kMoonRadiusKm = 1738.0;

// The WGS-72 ellipsoid: the element sets are fitted with it, so SGP4, the site geometry and
// the ephemeris's site vectors all use it (the last in extended precision).
inline constexpr double kEarthRadiusKm = 6378.135;
inline constexpr double kEarthFlattening = 0.003352779454167505; // 1/298.26
inline constexpr long double kEarthRadiusKmL = 6378.135L;
inline constexpr long double kEarthFlatteningL = 0.003352779454167505L;
// The sphere of the ground distances and the centre-line hits (km along it).
inline constexpr double kGroundSphereKm = 6370.0;
// The radius of the Earth's shadow cylinder in the visibility test.
inline constexpr double kShadowRadiusKm = 6371.0;

static_assert(kDegreesPerRadian == 180.0 / kPi);
static_assert(double(kEarthRadiusKmL) == kEarthRadiusKm);
static_assert(double(kEarthFlatteningL) == kEarthFlattening);

} // namespace orbit
