// Line and sphere geometry of the transit centre line. Positions are spherical
// (ra, dec, km) about the Earth's centre, as the ephemeris gives them.
#pragma once

#include "astro/Ephemeris.h"
#include "orbit/Constants.h"

namespace predict {

using orbit::kGroundSphereKm;

struct SphereHit {
    bool hit = false;
    astro::SphericalPosition point; // zero when there is no hit
    long double elevation = 0;      // angle of the ray above the sphere's horizontal, rad
};

// First point beyond P2 where the ray from P1 through P2 meets the sphere of radius R
// (R = 0 means 6370 km).
SphereHit LineHitsSphere(const astro::SphericalPosition& p1, const astro::SphericalPosition& p2,
                         long double radiusKm);
// The straight line from the Sun to the ground point is not blocked by the 6370 km sphere.
bool SunAboveHorizonAt(const astro::SphericalPosition& sun, const astro::SphericalPosition& ground);
// km along the 6370 km sphere; degrees in.
long double GroundDistance(long double lon1, long double lat1, long double lon2, long double lat2);
// km between two points at radii 6370 + h; degrees and km in.
long double SlantDistance(long double lon1, long double lat1, long double h1, long double lon2,
                          long double lat2, long double h2);

} // namespace predict
