/*
 * Computes positions of the Sun, Moon and planets by summing truncated trigonometric series, and
 * moves them between ecliptic, equatorial and horizon frames. PlanetSeries and MoonSeries sum
 * amplitude times cosine terms from the series tables through SeriesCos, then add fixed
 * corrections. The Sun, Moon and light-time functions call them at the Julian centuries given by
 * JulianCenturies and rotate the result with EclipticToEquatorial. Sidereal time, built on
 * JulianDayFromCalendar, ties the equatorial frame to a site for the horizon and topocentric
 * functions.
 */
#include "astro/Ephemeris.h"

#include "astro/SeriesTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace astro {

namespace {

// Sidereal time keeps the fraction of the second: with whole seconds only, the Sun and the
// Moon would stand still through the hundredth-second steps of the transit search and then
// jump by up to 15 arc-seconds, about 10 ms of error on a transit timed to 0.01 s.
constexpr bool kSiderealUsesSubSeconds = true;

using orbit::kEarthFlatteningL;
using orbit::kEarthRadiusKmL;

// Offsets that bring the truncated VSOP87D planets to the modern precession and fitted
// positions: longitude and latitude in arc-seconds, radius in millionths of an AU
// (Mercury to Neptune).
constexpr long double kPlanetCorrections[7][3] = {
    {-0.08631L, 0.00039L, -0.00008L},  {-0.07447L, 0.00006L, 0.00017L},
    {-0.07135L, -0.00026L, -0.00176L}, {-0.20239L, 0.00273L, -0.00347L},
    {-0.25486L, 0.00276L, 0.42926L},   {0.24588L, 0.00345L, -14.46266L},
    {-0.95116L, 0.02481L, 58.30651L}};

// At 36525 days of 86400 s per century, a body at 1 AU is seen as it was 499 / 3155760000, about
// 1.6e-7 centuries, earlier.
constexpr long double kLightSecondsPerAu = 499.0L;
constexpr long double kSecondsPerJulianCentury = 3155760000.0L;

// 2 pi in two parts, so that a reduction by many turns adds no rounding of its own.
constexpr long double kTwoPiHigh = 6.283185307179586476925286766559L;
// High plus low gives 2 pi beyond long double's precision; subtracting the low part separately
// corrects the error of turns times the high part.
constexpr long double kTwoPiLow = -1.0033115225336665e-19L;
constexpr long double kInverseTwoPi = 1.0L / kTwoPiHigh;

// Cosine of a series argument (up to thousands of radians). The reduction is done in extended
// precision and the cosine of the reduced angle in double: its 1e-16 relative error is far
// below the series' own accuracy, and it is an order of magnitude faster than the extended
// cosine, which dominated the per-step cost of the searches.
inline long double SeriesCos(long double x)
{
    if (!(std::fabs(x) < 1e15L)) return std::cos(x); // NaN and absurd times stay on the slow path
    // Rounds to the nearest whole turn by adding 0.5, or -0.5 below zero, before the truncating
    // cast. For x = 7, 7 / 2 pi + 0.5 = 1.61 gives one turn and a reduced angle near 0.717; for x
    // = -7 it gives -1 turn and -0.717.
    const long double turns = (long double)(int64_t)(x * kInverseTwoPi + (x < 0 ? -0.5L : 0.5L));
    return std::cos(double((x - turns * kTwoPiHigh) - turns * kTwoPiLow));
}

// Rounding can push a computed sine a hair past 1 or -1, where asin would give NaN.
long double ClampUnit(long double x)
{
    return std::clamp(x, -1.0L, 1.0L);
}

long double Polynomial3(long double t, long double c0, long double c1, long double c2,
                        long double c3)
{
    return c0 + t * (c1 + t * (c2 + t * c3));
}

// Distance from the Earth's centre to the ellipsoid surface at a geodetic latitude. At the equator
// c = 1 and the result is the equatorial radius; at a pole c = 1 / (1 - f), s = 1 - f, and the
// result is R (1 - f).
long double EllipsoidRadiusKm(long double latitudeRad)
{
    const long double sinPhi = std::sin(latitudeRad);
    const long double c =
        1.0L / std::sqrt(1.0L + kEarthFlatteningL * (kEarthFlatteningL - 2.0L) * sinPhi * sinPhi);
    const long double s = (1.0L - kEarthFlatteningL) * (1.0L - kEarthFlatteningL) * c;
    const long double x = kEarthRadiusKmL * c * std::cos(latitudeRad);
    const long double z = kEarthRadiusKmL * s * sinPhi;
    return std::sqrt(x * x + z * z);
}

// Values below 24, negative ones included, pass unchanged: 50.5 becomes 2.5, but -3 stays -3.
long double SubtractWholeDays(long double hours)
{
    // Same result as repeatedly subtracting 24, without looping on huge or infinite values.
    if (hours >= 24.0L) hours -= 24.0L * std::floor(hours / 24.0L);
    return hours;
}

} // namespace

// Each coordinate owns six blocks, one per power t^k, whose start offsets sit at table[1 + 6 c +
// k]. Block k ends where block k + 1 starts, so coordinate 0 reads offsets table[1..7] and
// coordinate 1 reads table[7..13]. Terms are triples of amplitude, phase and frequency.
long double PlanetSeries(int body, int coordinate, long double T, int termCount)
{
    if (body < 0 || body > 7 || coordinate < 0 || coordinate > 2)
        throw std::invalid_argument("PlanetSeries: body or coordinate out of range");
    const long double* table = tables::kPlanetTables[body];
    const long double t = T / 10.0L; // Julian millennia
    const int first = 1 + 6 * coordinate;
    // The count of values, three per term, in the constant block; it sets the share kept of every
    // other block.
    const long double n0 = table[first + 1] - table[first];
    long double total = 0;
    long double tk = 1;
    for (int k = 0; k < 6; ++k, tk *= t) {
        const int start = int(table[first + k]);
        const int end = int(table[first + k + 1]);
        const int nk = end - start;
        if (nk == 0) continue;
        int bound = end;
        if (termCount >= 0 && n0 > 0) {
            // termCount terms of block 0 are scaled to each block by its size, counted in values,
            // and blocks past the first keep one extra term. With n0 = 300, nk = 60 and termCount
            // = 10, share is 6: block 0 keeps 30 values (10 terms), and a block of that size keeps
            // 9 values (3 terms).
            const long double share = std::floor(3.0L * termCount * nk / n0 + 0.5L);
            bound = int(std::min<long double>(share + start + (k > 0 ? 3 : 0), end));
        }
        long double sum = 0;
        for (int i = start; i < bound; i += 3)
            sum += table[i] * SeriesCos(table[i + 1] + table[i + 2] * t);
        total += sum * tk;
    }
    // A common divisor applied once, after all six blocks are summed.
    total /= table[0];

    // Earth gets polynomial corrections in t, in arc-seconds or in millionths of an AU for the
    // radius. Every other body gets its constant offsets from kPlanetCorrections, indexed body -
    // 1, plus -3 arc-seconds of longitude per millennium.
    if (body == kEarth) {
        if (coordinate == 0)
            total += Polynomial3(t, -0.0728L, -2.7702L, -1.1019L, -0.0996L) / kArcsecPerRadian;
        else if (coordinate == 1)
            total += Polynomial3(t, 0.0L, 0.0004L, 0.0004L, -0.0026L) / kArcsecPerRadian;
        else
            total += Polynomial3(t, -0.0020L, 0.0044L, 0.0213L, -0.0250L) * 1e-6L;
    } else {
        const long double corr = kPlanetCorrections[body - 1][coordinate];
        if (coordinate == 0)
            total += (-3.0L * t + corr) / kArcsecPerRadian;
        else if (coordinate == 1)
            total += corr / kArcsecPerRadian;
        else
            total += corr * 1e-6L;
    }
    return total;
}

long double MoonSeries(int coordinate, long double T, int termCount)
{
    if (coordinate < 0 || coordinate > 2)
        throw std::invalid_argument("MoonSeries: coordinate out of range");
    const long double T2 = T * T;
    const long double T3 = T2 * T;
    const long double T4 = T3 * T;
    // Latitude and distance start from zero; only the longitude begins with the closed-form part.
    long double total = 0;
    if (coordinate == 0) {
        // Mean longitude of the Moon and general precession in closed form, arc-seconds.
        total = (3.81034409L + 8399.684730072L * T - 0.00003319L * T2 + 3.11e-8L * T3 -
                 2.033e-10L * T4) *
                    kArcsecPerRadian +
                5028.792262L * T + 1.1124406L * T2 + 0.00007699L * T3 - 0.000023479L * T4 -
                1.78e-8L * T4 * T;
        // Only beyond ten centuries after J2000 is a quadratic in the excess u added, in
        // arc-seconds. At T = 12, u = 2 adds -0.866 + 2.86 + 0.216 = 2.21.
        if (T > 10) {
            const long double u = T - 10;
            total += -0.866L + 1.43L * u + 0.054L * u * u;
        }
    }
    // A negative count gives m = 3, so bound = len. Any count of 1 or more gives m of at least 6,
    // so bound is clamped to len. Only a count of 0 truncates: no term of the k = 0 table and one
    // term each of the later tables.
    const int64_t m = termCount < 0 ? 3 : 6 * int64_t(termCount);
    const long double c2 = T2 * 1e-4L, c3 = T3 * 1e-8L, c4 = T4 * 1e-8L;
    long double tk = 1;
    for (int k = 0; k < 3; ++k, tk *= T) {
        const tables::MoonSubTable& sub = tables::kMoonTables[coordinate][k];
        const int64_t len = sub.length;
        const int64_t bound = std::min<int64_t>(m * len / 3 + (k > 0 ? 6 : 0), len);
        const long double* a = sub.terms;
        long double sum = 0;
        for (int64_t i = 0; i < bound; i += 6)
            sum += a[i] * SeriesCos(a[i + 1] + a[i + 2] * T + a[i + 3] * c2 + a[i + 4] * c3 +
                                    a[i + 5] * c4);
        total += sum * tk;
    }
    // Distance comes back in km as summed; the angles were in arc-seconds and become radians.
    return coordinate == 2 ? total : total / kArcsecPerRadian;
}

Cartesian SphericalToCartesian(const SphericalPosition& p)
{
    const long double cosLat = std::cos(p.angle2);
    return {p.distance * cosLat * std::cos(p.angle1), p.distance * cosLat * std::sin(p.angle1),
            p.distance * std::sin(p.angle2)};
}

SphericalPosition CartesianToSpherical(const Cartesian& c)
{
    const long double r = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
    if (r == 0) return {0, 0, 0};
    return {NormalizeAngle(std::atan2(c.y, c.x)), std::asin(ClampUnit(c.z / r)), r};
}

// Subtracting Q's Cartesian vector from P's gives P relative to Q, so both must share a frame and
// a distance unit.
SphericalPosition SphericalDifference(const SphericalPosition& p, const SphericalPosition& q)
{
    const Cartesian a = SphericalToCartesian(p);
    const Cartesian b = SphericalToCartesian(q);
    return CartesianToSpherical({a.x - b.x, a.y - b.y, a.z - b.z});
}

SphericalPosition EclipticToEquatorial(const SphericalPosition& e)
{
    const long double sinEps = std::sin(kObliquity), cosEps = std::cos(kObliquity);
    const long double sinLon = std::sin(e.angle1);
    // Rotation about the equinox axis by the obliquity; atan2 over cos(lon) puts the right
    // ascension in the right quadrant.
    const long double ra = NormalizeAngle(
        std::atan2(sinLon * cosEps - std::tan(e.angle2) * sinEps, std::cos(e.angle1)));
    const long double dec =
        std::asin(ClampUnit(cosEps * std::sin(e.angle2) + sinEps * std::cos(e.angle2) * sinLon));
    return {ra, dec, e.distance};
}

long double JulianDayFromCalendar(int year, int month, long double day)
{
    int y = year, m = month;
    // January and February count as months 13 and 14 of the previous year, so the leap day falls
    // at the end of the counted year.
    if (m < 3) {
        y -= 1;
        m += 12;
    }
    long long b = 0;
    // 588829 encodes 1582-10-15, the first Gregorian day.
    if (std::trunc(day) + 31.0L * month + 372.0L * year >= 588829.0L) {
        const long long a = y / 100;
        b = 2 - a + a / 4;
    }
    // For 2000-01-01 at noon (day 1.5): y = 1999, m = 13, b = -13, floor(365.25 * 6715) = 2452653
    // and floor(30.6001 * 14) = 428. That gives 1.5 + 2452653 + 428 - 13 - 1524.5 = 2451545, the
    // J2000 value used below.
    return day + std::floor(365.25L * (y + 4716)) + std::floor(30.6001L * (m + 1)) + b - 1524.5L;
}

long double GreenwichSiderealHours(int year, int month, long double day)
{
    const long double whole = std::trunc(day);
    // t0 is counted from the day's 0h UT, where theta0 gives sidereal time in degrees; the day's
    // fraction is then advanced at the sidereal rate.
    const long double t0 = (JulianDayFromCalendar(year, month, whole) - 2451545.0L) / 36525.0L;
    const long double theta0 =
        100.46061837L + 36000.770053608L * t0 + 0.000387933L * t0 * t0 - t0 * t0 * t0 / 38710000.0L;
    long double hours = (day - whole) * 24.0L * 1.00273790935L + theta0 / 15.0L;
    hours = std::fmod(hours, 24.0L);
    // fmod keeps the sign, so a negative result is lifted by 24. A tiny negative value that rounds
    // to exactly 24 is set to 0, keeping the range [0, 24).
    if (hours < 0) {
        hours += 24.0L;
        if (hours >= 24.0L) hours = 0;
    }
    return hours;
}

long double LocalSiderealHours(const orbit::DateTime& ut, double longitudeDeg)
{
    int y, m, d;
    ut.FromTicks(y, m, d);
    const long double second =
        ut.Second() + (kSiderealUsesSubSeconds ? ut.Microsecond() / 1e6L : 0.0L);
    const long double day = d + ut.Hour() / 24.0L + ut.Minute() / 1440.0L + second / 86400.0L;
    return SubtractWholeDays(longitudeDeg / 15.0L + GreenwichSiderealHours(y, m, day));
}

long double LocalSiderealHours(double utcDateValue, double longitudeDeg)
{
    const long double v = utcDateValue;
    // Day 0 of the date value is 1899-12-30; its valid range is that of DateTime.
    static const int64_t kDayZero = orbit::DateTime::AbsoluteDays(1899, 12, 30);
    static const int64_t kLastDay = orbit::DateTime::AbsoluteDays(9999, 12, 31);
    if (!std::isfinite(v)) return std::numeric_limits<long double>::quiet_NaN();
    const long double whole = std::trunc(v);
    const long double absDay = whole + kDayZero;
    // The range check comes before a DateTime is built, so only days inside its calendar reach it;
    // any other day gives NaN.
    if (absDay < 0 || absDay > kLastDay) return std::numeric_limits<long double>::quiet_NaN();
    int y, m, d;
    orbit::DateTime(int64_t(absDay) * orbit::TicksPerDay).FromTicks(y, m, d);
    // Before day 0 the value keeps the time of day as the fraction's magnitude.
    const long double fraction = std::fabs(v - whole);
    // For v = -1.25: whole = -1, so the day is 1899-12-29, and the fraction 0.25 adds 6 h.
    return SubtractWholeDays(longitudeDeg / 15.0L + GreenwichSiderealHours(y, m, d + fraction));
}

SphericalPosition HorizontalFromEquatorial(long double siderealHours, long double latitudeDeg,
                                           const SphericalPosition& eq)
{
    // Hour angle: local sidereal time in radians (24 h = 2 pi) minus the right ascension.
    const long double h = siderealHours * kTwoPi / 24.0L - eq.angle1;
    const long double phi = latitudeDeg * kPi / 180.0L;
    const long double az =
        std::atan2(std::sin(h), std::sin(phi) * std::cos(h) - std::cos(phi) * std::tan(eq.angle2));
    const long double alt = std::asin(ClampUnit(std::cos(h) * std::cos(phi) * std::cos(eq.angle2) +
                                                std::sin(phi) * std::sin(eq.angle2)));
    return {az, alt, eq.distance};
}

long double JulianCenturies(const orbit::DateTime& utc)
{
    static const int64_t kJ2000Ticks = orbit::DateTime(2000, 1, 1, 12).Ticks();
    return (long double)(utc.Ticks() - kJ2000Ticks) / ((long double)orbit::TicksPerDay * 36525.0L);
}

SphericalPosition SunEquatorial(long double T, int termCount)
{
    const SphericalPosition earth{NormalizeAngle(PlanetSeries(kEarth, 0, T, termCount)),
                                  PlanetSeries(kEarth, 1, T, termCount),
                                  PlanetSeries(kEarth, 2, T, termCount)};
    // The Sun's geocentric position is the origin seen from the Earth's heliocentric position,
    // rotated to equatorial, with its distance still in AU.
    return EclipticToEquatorial(SphericalDifference({0, 0, 0}, earth));
}

SphericalPosition SunEquatorial(const orbit::DateTime& utc, int termCount)
{
    return SunEquatorial(JulianCenturies(utc), termCount);
}

SphericalPosition MoonEquatorial(const orbit::DateTime& utc, int termCount)
{
    const long double T = JulianCenturies(utc);
    return EclipticToEquatorial({NormalizeAngle(MoonSeries(0, T, termCount)),
                                 MoonSeries(1, T, termCount), MoonSeries(2, T, termCount)});
}

SphericalPosition SiteVector(long double latitudeDeg, long double siderealHours,
                             long double heightKm)
{
    const long double phi = latitudeDeg * kPi / 180.0L;
    return {siderealHours * kPi / 12.0L, phi, EllipsoidRadiusKm(phi) + heightKm};
}

SphericalPosition MoonTopocentric(const orbit::DateTime& utc, int termCount, const Site& site)
{
    const SphericalPosition moon = MoonEquatorial(utc, termCount);
    const long double theta = LocalSiderealHours(utc, site.longitudeDeg);
    // Moon and site are both equatorial with distances in km, so their difference is the Moon seen
    // from the site.
    return SphericalDifference(moon, SiteVector(site.latitudeDeg, theta, site.altitudeKm));
}

SphericalPosition BodyHorizontal(const orbit::DateTime& utc, const SphericalPosition& equatorial,
                                 const Site& site)
{
    return HorizontalFromEquatorial(LocalSiderealHours(utc, site.longitudeDeg), site.latitudeDeg,
                                    equatorial);
}

SphericalPosition PlanetLightTime(int body, long double T, int termCount)
{
    // One light-time step: the radius at T sets the delay, and all three coordinates are evaluated
    // again at the earlier time.
    const long double r = PlanetSeries(body, 2, T, termCount);
    const long double retarded = T - r * kLightSecondsPerAu / kSecondsPerJulianCentury;
    return {NormalizeAngle(PlanetSeries(body, 0, retarded, termCount)),
            PlanetSeries(body, 1, retarded, termCount), PlanetSeries(body, 2, retarded, termCount)};
}

long double PointDistance(const Cartesian& a, const Cartesian& b)
{
    const long double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

long double DistanceToLine(const Cartesian& a, const Cartesian& b, const Cartesian& c)
{
    const long double len = PointDistance(a, b);
    if (len == 0) return PointDistance(a, c);
    // u is the unit vector along AB; the length of u x (C - A) is the perpendicular distance of C.
    const long double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len, uz = (b.z - a.z) / len;
    const long double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const long double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    return std::sqrt(cx * cx + cy * cy + cz * cz);
}

Cartesian PointOnLine(const Cartesian& p, const Cartesian& d, long double scale)
{
    return {p.x + scale * d.x, p.y + scale * d.y, p.z + scale * d.z};
}

} // namespace astro
