#include "predict/PlanetApproaches.h"

#include "orbit/Angles.h"
#include "orbit/Constants.h"
#include "predict/BodyPlace.h"
#include "predict/PassSearch.h"
#include "predict/TwoCores.h"

#include <algorithm>
#include <cmath>

namespace predict {

using orbit::DateTime;

namespace {

constexpr const char* kNames[] = {"mercury", "venus", "mars", "jupiter", "saturn"};

// Equatorial radii (km), IAU WGCCRE report 2015 (Archinal et al., Celest. Mech. Dyn. Astr.
// 130:22, 2018).
constexpr double kEquatorialRadiusKm[] = {2440.53, 6051.8, 3396.19, 71492.0, 60268.0};

// Saturn's north pole (J2000 right ascension and declination, same report); precession
// moves it by a fraction of a degree over the program's years, nothing for the rings'
// brightness.
constexpr double kSaturnPoleRaDeg = 40.589, kSaturnPoleDecDeg = 83.537;

constexpr double kDeg = 0.017453292519943295;

bool IsPlanet(int body)
{
    return body >= kFirstPlanet && body <= kLastPlanet;
}

astro::Cartesian Unit(const astro::SphericalPosition& p)
{
    return astro::SphericalToCartesian({p.angle1, p.angle2, 1.0L});
}

// Geocentric equatorial (ra, dec, AU) and the distances the magnitude needs.
struct Geocentric {
    astro::SphericalPosition equatorial;
    double r = 0, sunDistance = 0;
};

Geocentric PlanetGeocentric(int body, const DateTime& utc)
{
    const long double T = astro::JulianCenturies(utc);
    const astro::SphericalPosition earth{astro::PlanetSeries(astro::kEarth, 0, T, -1),
                                         astro::PlanetSeries(astro::kEarth, 1, T, -1),
                                         astro::PlanetSeries(astro::kEarth, 2, T, -1)};
    const astro::SphericalPosition helio = astro::PlanetLightTime(body, T, -1);
    const astro::SphericalPosition ecliptic = astro::SphericalDifference(helio, earth);
    return {astro::EclipticToEquatorial(ecliptic), double(helio.distance), double(earth.distance)};
}

// The place seen from the site at its local sidereal time (ra, dec, km).
astro::SphericalPosition Topocentric(const astro::SphericalPosition& geocentricAu,
                                     const astro::Site& site, long double siderealHours)
{
    const astro::SphericalPosition km{geocentricAu.angle1, geocentricAu.angle2,
                                      geocentricAu.distance * orbit::kAstronomicalUnitKm};
    return astro::SphericalDifference(
        km, astro::SiteVector(site.latitudeDeg, siderealHours, site.altitudeKm));
}

void Horizontal(const astro::SphericalPosition& seen, const astro::Site& site,
                long double siderealHours, double& azimuth, double& altitude)
{
    const astro::SphericalPosition h =
        astro::HorizontalFromEquatorial(siderealHours, site.latitudeDeg, seen);
    azimuth = double(astro::NormalizeAngle(h.angle1 + astro::kPi));
    altitude = double(h.angle2);
}

double SaturnRingSinLatitude(const astro::SphericalPosition& geocentricEquatorial)
{
    const astro::Cartesian pole =
        astro::SphericalToCartesian({kSaturnPoleRaDeg * kDeg, kSaturnPoleDecDeg * kDeg, 1.0L});
    const astro::Cartesian toPlanet = Unit(geocentricEquatorial);
    return std::fabs(double(pole.x * toPlanet.x + pole.y * toPlanet.y + pole.z * toPlanet.z));
}

struct Measured {
    double separationDeg = 180;
    orbit::LookAngle look;
    PlanetPlace planet;
};

Measured MeasureAt(const SearchContext& c, int body, const DateTime& t)
{
    Measured m;
    m.look = c.Look(t);
    m.planet = PlanetFromSite(body, t, c.site);
    m.separationDeg =
        SkySeparationDeg(m.planet.azimuth, m.planet.altitude, m.look.azimuth, m.look.elevation);
    return m;
}

DateTime RoundToHundredth(const DateTime& t)
{
    constexpr int64_t hundredth = orbit::TicksPerSecond / 100;
    const int64_t ticks = t.Ticks();
    const int64_t down = ticks - ((ticks % hundredth) + hundredth) % hundredth;
    return DateTime(ticks - down >= hundredth / 2 ? down + hundredth : down);
}

// The instant between a and b where the separation crosses the disc's edge (inside at
// `in`, outside at `out`), by halving to a millisecond.
DateTime EdgeCrossing(const SearchContext& c, int body, DateTime in, DateTime out)
{
    while (std::llabs(out.Ticks() - in.Ticks()) > orbit::TicksPerSecond / 1000) {
        const DateTime mid((in.Ticks() + out.Ticks()) / 2);
        const Measured m = MeasureAt(c, body, mid);
        (m.separationDeg < m.planet.radiusDeg ? in : out) = mid;
    }
    return DateTime((in.Ticks() + out.Ticks()) / 2);
}

// The closest approach between a and b (the separation has one minimum there), by golden
// section to a millisecond; then the row, or false when it does not count.
bool Refine(const SearchContext& c, int body, double withinDeg, DateTime a, DateTime b,
            PlanetApproach& out)
{
    constexpr double kGolden = 0.6180339887498949;
    double lo = 0, hi = (b - a).TotalSeconds();
    double x1 = hi - kGolden * (hi - lo), x2 = lo + kGolden * (hi - lo);
    double f1 = MeasureAt(c, body, a.AddSeconds(x1)).separationDeg;
    double f2 = MeasureAt(c, body, a.AddSeconds(x2)).separationDeg;
    while (hi - lo > 0.001) {
        if (f1 <= f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - kGolden * (hi - lo);
            f1 = MeasureAt(c, body, a.AddSeconds(x1)).separationDeg;
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + kGolden * (hi - lo);
            f2 = MeasureAt(c, body, a.AddSeconds(x2)).separationDeg;
        }
    }
    // Every figure of the row is taken at the instant the row shows.
    const DateTime t = RoundToHundredth(a.AddSeconds((lo + hi) / 2));
    const Measured m = MeasureAt(c, body, t);
    if (m.separationDeg > withinDeg) return false;
    if (!(m.planet.altitude >= kTenDegrees)) return false;
    const double sunAltitudeDeg =
        orbit::RadiansToDegrees(BodyFromSite(TransitBody::Sun, t, c.site).Altitude());
    if (!(sunAltitudeDeg < DarkEnoughSunAltitudeDeg(body))) return false;

    out = PlanetApproach{};
    out.body = body;
    out.time = t;
    out.separationDeg = m.separationDeg;
    out.stationAzimuthDeg = orbit::RadiansToDegrees(m.look.azimuth);
    out.stationAltitudeDeg = orbit::RadiansToDegrees(m.look.elevation);
    out.stationRangeKm = m.look.range;
    out.bodyAzimuthDeg = orbit::RadiansToDegrees(m.planet.azimuth);
    out.bodyAltitudeDeg = orbit::RadiansToDegrees(m.planet.altitude);
    out.bodyRadiusArcsec = m.planet.radiusDeg * 3600.0;
    out.bodyMagnitude = m.planet.magnitude;
    out.sunAltitudeDeg = sunAltitudeDeg;
    if (m.separationDeg < m.planet.radiusDeg) {
        // A disc under a minute of arc is crossed in well under a second: the edges lie
        // within a second of the middle.
        const DateTime exact = a.AddSeconds((lo + hi) / 2);
        out.transit = true;
        out.start = RoundToHundredth(EdgeCrossing(c, body, exact, exact.AddSeconds(-1.0)));
        out.end = RoundToHundredth(EdgeCrossing(c, body, exact, exact.AddSeconds(1.0)));
    }
    return true;
}

// A planet's place over one pass: its topocentric (ra, dec) at the pass's ends, between
// which it is interpolated (it moves well under an arc-second from the line in a pass).
struct PassPlanet {
    int body = 0;
    astro::SphericalPosition first, last;
    double previous = 180, beforePrevious = 180; // separations of the last two steps
};

constexpr int kMaxPerPass = 16;

void ScanPass(const SearchContext& c, const PassEvent& pass, std::span<const int> bodies,
              double withinDeg, DateTime from, DateTime until, std::vector<PlanetApproach>& found)
{
    const DateTime rise = std::max(pass.rise, from), set = std::min(pass.set, until);
    if (!(rise < set)) return;
    PassPlanet planets[kLastPlanet - kFirstPlanet + 1];
    int count = 0;
    const double seconds = (set - rise).TotalSeconds();
    const long double lstRise = astro::LocalSiderealHours(rise, c.site.longitudeDeg);
    const long double lstSet = astro::LocalSiderealHours(set, c.site.longitudeDeg);
    // The Sun and the planets move under 0.3 degrees a minute in altitude; a pass lasts
    // under a quarter of an hour.
    const double margin = 0.3 * (seconds / 60.0 + 1.0);
    const double sunLow =
        std::min(orbit::RadiansToDegrees(BodyFromSite(TransitBody::Sun, rise, c.site).Altitude()),
                 orbit::RadiansToDegrees(BodyFromSite(TransitBody::Sun, set, c.site).Altitude()));
    for (int body : bodies) {
        if (sunLow - margin >= DarkEnoughSunAltitudeDeg(body)) continue;
        PassPlanet p;
        p.body = body;
        p.first = Topocentric(PlanetGeocentric(body, rise).equatorial, c.site, lstRise);
        p.last = Topocentric(PlanetGeocentric(body, set).equatorial, c.site, lstSet);
        double az = 0, alt1 = 0, alt2 = 0;
        Horizontal(p.first, c.site, lstRise, az, alt1);
        Horizontal(p.last, c.site, lstSet, az, alt2);
        if (orbit::RadiansToDegrees(std::max(alt1, alt2)) + margin < 10.0) continue;
        planets[count++] = p;
    }
    if (count == 0) return;

    const orbit::Duration second(orbit::TicksPerSecond);
    double prevAz = 0, prevEl = 0, lastStep = 0;
    int samples = 0;
    for (DateTime t = rise; t <= set; t = t + second) {
        const orbit::LookAngle look = c.Look(t);
        const double f = (t - rise).TotalSeconds() / seconds;
        const long double lst = astro::LocalSiderealHours(t, c.site.longitudeDeg);
        const double step =
            samples > 0 ? SkySeparationDeg(prevAz, prevEl, look.azimuth, look.elevation) : 0.0;
        for (int i = 0; i < count; ++i) {
            PassPlanet& p = planets[i];
            const long double dRa = orbit::SignedAngle(p.last.angle1 - p.first.angle1);
            const astro::SphericalPosition seen{
                p.first.angle1 + f * dRa, p.first.angle2 + f * (p.last.angle2 - p.first.angle2),
                p.first.distance};
            double az = 0, alt = 0;
            Horizontal(seen, c.site, lst, az, alt);
            const double sep = SkySeparationDeg(az, alt, look.azimuth, look.elevation);
            // A minimum at the last step: the true one lies within a step of it, and
            // between two samples on a nearly straight path it is at most half a step
            // nearer than the nearer sample.
            if (samples >= 2 && p.previous <= sep && p.previous < p.beforePrevious &&
                p.previous < withinDeg + std::max(lastStep, step) + 0.01 &&
                found.size() < found.capacity()) {
                PlanetApproach row;
                if (Refine(c, p.body, withinDeg, t - second - second, t, row)) found.push_back(row);
            }
            p.beforePrevious = p.previous;
            p.previous = sep;
        }
        lastStep = step;
        prevAz = look.azimuth;
        prevEl = look.elevation;
        ++samples;
    }
}

} // namespace

const char* PlanetName(int body)
{
    return IsPlanet(body) ? kNames[body - kFirstPlanet] : nullptr;
}

int PlanetFromName(std::string_view name)
{
    for (int body = kFirstPlanet; body <= kLastPlanet; ++body)
        if (name == kNames[body - kFirstPlanet]) return body;
    return 0;
}

double DarkEnoughSunAltitudeDeg(int body)
{
    return body == astro::kVenus || body == astro::kJupiter ? 0.0 : -6.0;
}

// Mallama and Hilton, "Computing apparent planetary magnitudes for The Astronomical
// Almanac", Astronomy and Computing 25 (2018) 10-24: V = 5 log10(r delta) + V(1, alpha),
// alpha the phase angle in degrees. Mars without its small orbital-longitude term.
double PlanetMagnitude(int body, double r, double delta, double sunDistance, double ringSinLatitude)
{
    const double cosAlpha = std::clamp(
        (r * r + delta * delta - sunDistance * sunDistance) / (2 * r * delta), -1.0, 1.0);
    const double a = std::acos(cosAlpha) / kDeg;
    double v1 = 0;
    switch (body) {
    case astro::kMercury:
        v1 = -0.613 +
             a * (6.3280e-2 +
                  a * (-1.6336e-3 +
                       a * (3.3644e-5 + a * (-3.4265e-7 + a * (1.6893e-9 + a * -3.0334e-12)))));
        break;
    case astro::kVenus:
        v1 = a <= 163.7 ? -4.384 + a * (-1.044e-3 + a * (3.687e-4 + a * (-2.814e-6 + a * 8.938e-9)))
                        : 236.05828 + a * (-2.81914 + a * 8.39034e-3);
        break;
    case astro::kMars:
        v1 = -1.601 + a * (2.267e-2 + a * -1.302e-4);
        break;
    case astro::kJupiter:
        v1 = -9.395 + a * (-3.7e-4 + a * 6.16e-4);
        break;
    case astro::kSaturn:
        v1 = -8.914 - 1.825 * ringSinLatitude + 0.026 * a -
             0.378 * ringSinLatitude * std::exp(-2.25 * a);
        break;
    default:
        return 0;
    }
    return 5.0 * std::log10(r * delta) + v1;
}

PlanetPlace PlanetFromSite(int body, const DateTime& utc, const astro::Site& site)
{
    PlanetPlace p;
    const Geocentric g = PlanetGeocentric(body, utc);
    const long double lst = astro::LocalSiderealHours(utc, site.longitudeDeg);
    p.seen = Topocentric(g.equatorial, site, lst);
    Horizontal(p.seen, site, lst, p.azimuth, p.altitude);
    p.radiusDeg =
        std::asin(kEquatorialRadiusKm[body - kFirstPlanet] / double(p.seen.distance)) / kDeg;
    p.magnitude =
        PlanetMagnitude(body, g.r, double(g.equatorial.distance), g.sunDistance,
                        body == astro::kSaturn ? SaturnRingSinLatitude(g.equatorial) : 0.0);
    return p;
}

double SkySeparationDeg(double az1, double alt1, double az2, double alt2)
{
    // The haversine form keeps its digits at the small separations that matter here.
    const double sAlt = std::sin((alt2 - alt1) / 2), sAz = std::sin((az2 - az1) / 2);
    const double h = sAlt * sAlt + std::cos(alt1) * std::cos(alt2) * sAz * sAz;
    return 2.0 * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0))) / kDeg;
}

PlanetApproachList PlanetApproaches(const SearchContext& c, std::span<const int> bodies,
                                    double withinDeg, DateTime start, int days, Progress& progress)
{
    for (int body : bodies)
        if (!IsPlanet(body)) throw std::invalid_argument("PlanetApproaches: not a planet");
    if (!(withinDeg > 0 && withinDeg <= kMaxApproachDeg))
        throw std::invalid_argument("PlanetApproaches: separation out of range");
    const PassList passes = PassSearch(c, start, days, false);
    const DateTime until = start.AddSeconds(days * 86400.0);
    const int passCount = int(passes.size());
    ProgressScope scope(progress, passCount);

    // Passes are independent: the two threads take alternate passes, each into its own
    // rows made ready beforehand.
    std::vector<std::vector<PlanetApproach>> found(passes.size());
    for (auto& rows : found) rows.reserve(kMaxPerPass);
    OnTwoCores(c, [&](const SearchContext& ctx, int first) {
        for (int p = first; p < passCount; p += 2) {
            ScanPass(ctx, passes[size_t(p)], bodies, withinDeg, start, until, found[size_t(p)]);
            if (first == 0) scope.AdvanceTo(p + 1);
        }
    });

    PlanetApproachList list;
    for (auto& rows : found) {
        std::sort(rows.begin(), rows.end(),
                  [](const PlanetApproach& a, const PlanetApproach& b) { return a.time < b.time; });
        list.insert(list.end(), rows.begin(), rows.end());
    }
    return list;
}

} // namespace predict
