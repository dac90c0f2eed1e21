// Where the Sun or the Moon stands as the site sees it: the one answer every search uses,
// so that a transit, its centre line and its screening all judge the same body.
#pragma once

#include "astro/Ephemeris.h"
#include "orbit/Angles.h"
#include "predict/Events.h"

namespace predict {

// Terms of the solar and lunar series the searches sum.
inline constexpr int kSearchTermCount = 10;

// Bound on how fast the Sun or the Moon moves across the sky or changes altitude, seen from
// the ground: the Earth's rotation (0.00418 deg/s) plus the Moon's own motion and parallax
// (below 0.0002 deg/s), with room to spare. The screens of the fast searches rest on it.
inline constexpr double kBodyRateRadPerSec = orbit::DegreesToRadians(0.005);

struct BodyPlace {
    astro::SphericalPosition geocentric; // (ra, dec, km)
    // (ra, dec, km) from the site: the Moon topocentric (its parallax reaches a degree);
    // the Sun geocentric, its parallax (under 9 arc-seconds) being left out on purpose.
    astro::SphericalPosition seen;
    astro::SphericalPosition horizontal; // (azimuth from the south, altitude, km) of `seen`

    double NorthAzimuth() const { return double(horizontal.angle1 + astro::kPi); }
    double Altitude() const { return double(horizontal.angle2); }
};

// The body at its geocentric place (ra, dec, km), as the site sees it at a UTC instant.
BodyPlace PlaceFromSite(TransitBody body, const astro::SphericalPosition& geocentric,
                        const orbit::DateTime& utc, const astro::Site& site);
// The body's geocentric place (ra, dec, km) from the series.
astro::SphericalPosition BodyGeocentric(TransitBody body, const orbit::DateTime& utc);
// Both in one.
BodyPlace BodyFromSite(TransitBody body, const orbit::DateTime& utc, const astro::Site& site);

} // namespace predict
