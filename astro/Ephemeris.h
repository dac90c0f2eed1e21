// Sun, Moon and planets from truncated published series, and the coordinate toolbox of the
// event searches and charts. All arithmetic is in extended precision (long double).
//
// Time arguments are UTC instants used directly as dynamical time (no Delta-T). Angles are
// radians and distances AU (Sun, planets) or km (Moon, site, station) unless a name says
// otherwise. No nutation, aberration or refraction is applied anywhere.
#pragma once

#include "orbit/Angles.h"
#include "orbit/DateTime.h"

namespace astro {

// This library's arithmetic is in extended precision.
inline constexpr long double kPi = orbit::kPiL;
inline constexpr long double kTwoPi = orbit::kTwoPiL;
using orbit::kArcsecPerRadian;
// Fixed obliquity of the ecliptic (23.4392911 deg), used for every rotation.
inline constexpr long double kObliquity = 0.4090928022830742L;

// Two angles and a distance: ecliptic (lon, lat, r), equatorial (ra, dec, r) or horizontal
// (azimuth, altitude, r), depending on the operation that made it.
struct SphericalPosition {
    long double angle1 = 0;
    long double angle2 = 0;
    long double distance = 0;
};

struct Cartesian {
    long double x = 0;
    long double y = 0;
    long double z = 0;
};

// The observation site, passed to every site-dependent operation.
struct Site {
    double longitudeDeg = 0; // east positive
    double latitudeDeg = 0;  // geodetic, north positive
    double altitudeKm = 0;
};

enum Body { kEarth = 0, kMercury, kVenus, kMars, kJupiter, kSaturn, kUranus, kNeptune };

using orbit::NormalizeAngle;

// Heliocentric VSOP87D coordinate of a body (0 Earth ... 7 Neptune), coordinate 0 longitude
// (rad, not reduced), 1 latitude (rad), 2 radius (AU); T in Julian centuries from J2000;
// termCount < 0 sums every kept term, otherwise the leading share of each block.
long double PlanetSeries(int body, int coordinate, long double T, int termCount);

// Geocentric lunar coordinate of date: 0 longitude (rad, not reduced), 1 latitude (rad),
// 2 distance (km). The full table is summed for every count of 1 or more and for negative
// counts.
long double MoonSeries(int coordinate, long double T, int termCount);

Cartesian SphericalToCartesian(const SphericalPosition& p);
// Longitude in [0, 2 pi); the origin gives (0, 0, 0).
SphericalPosition CartesianToSpherical(const Cartesian& c);
// Position of P seen from Q.
SphericalPosition SphericalDifference(const SphericalPosition& p, const SphericalPosition& q);
SphericalPosition EclipticToEquatorial(const SphericalPosition& ecliptic);

// Julian calendar before 1582-10-15, Gregorian from then on; day may carry a fraction.
long double JulianDayFromCalendar(int year, int month, long double day);
// Greenwich mean sidereal time in hours, [0, 24), for a UT day with fraction.
long double GreenwichSiderealHours(int year, int month, long double day);
// Local mean sidereal time in hours at a UTC instant; a western longitude can give a
// negative value, which callers use unchanged.
long double LocalSiderealHours(const orbit::DateTime& utc, double longitudeDeg);
// The same for a date value (days since 1899-12-30) that holds UTC; NaN outside the
// calendar.
long double LocalSiderealHours(double utcDateValue, double longitudeDeg);

// (azimuth from south through west in (-pi, pi], altitude, r). Add pi for a north azimuth.
SphericalPosition HorizontalFromEquatorial(long double siderealHours, long double latitudeDeg,
                                           const SphericalPosition& equatorial);

// Geocentric (ra, dec, AU).
SphericalPosition SunEquatorial(const orbit::DateTime& utc, int termCount);
SphericalPosition SunEquatorial(long double T, int termCount);
// Geocentric (ra, dec, km).
SphericalPosition MoonEquatorial(const orbit::DateTime& utc, int termCount);
// (ra, dec, km) seen from the site.
SphericalPosition MoonTopocentric(const orbit::DateTime& utc, int termCount, const Site& site);

// A point at a geodetic latitude and height as (ra, dec, km from the Earth's centre) at a
// local sidereal time; the geodetic latitude stands in for the declination.
SphericalPosition SiteVector(long double latitudeDeg, long double siderealHours,
                             long double heightKm);

// (azimuth from south, altitude, distance) of an equatorial position for the site.
SphericalPosition BodyHorizontal(const orbit::DateTime& utc, const SphericalPosition& equatorial,
                                 const Site& site);

// Heliocentric (lon in [0, 2 pi), lat, AU) at the light-retarded time.
SphericalPosition PlanetLightTime(int body, long double T, int termCount);

// Distance of C from the line through A and B (from A when A and B coincide).
long double DistanceToLine(const Cartesian& a, const Cartesian& b, const Cartesian& c);
long double PointDistance(const Cartesian& a, const Cartesian& b);
Cartesian PointOnLine(const Cartesian& p, const Cartesian& direction, long double scale);

// Julian centuries from J2000 of a UTC instant.
long double JulianCenturies(const orbit::DateTime& utc);

} // namespace astro
