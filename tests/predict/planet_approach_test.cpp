// Approaches to the planets checked against a computation of the test's own: the planet's
// place from the series (light time, the site's parallax and the turn to the horizon done
// here), the station from the program's SGP4, the separation from vectors.

#include "astro/Ephemeris.h"
#include "orbit/Angles.h"
#include "orbit/Constants.h"
#include "predict/BodyPlace.h"
#include "predict/PlanetApproaches.h"
#include "tests/predict/Reference.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using orbit::DateTime;
constexpr double kDeg = 0.017453292519943295;

struct Vec {
    double x, y, z;
};

Vec Sub(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double AngleDeg(Vec a, Vec b)
{
    const Vec c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    return std::atan2(std::sqrt(Dot(c, c)), Dot(a, b)) / kDeg;
}

Vec FromSpherical(double lon, double lat, double r)
{
    return {r * std::cos(lat) * std::cos(lon), r * std::cos(lat) * std::sin(lon),
            r * std::sin(lat)};
}

// Heliocentric ecliptic-of-date position (AU) from the series.
Vec Helio(int body, long double T)
{
    return FromSpherical(double(astro::PlanetSeries(body, 0, T, -1)),
                         double(astro::PlanetSeries(body, 1, T, -1)),
                         double(astro::PlanetSeries(body, 2, T, -1)));
}

// The planet's direction from the site in the local east-north-up frame.
Vec PlanetEnu(int body, const DateTime& t, const reference::Site& s)
{
    const long double T = astro::JulianCenturies(t);
    const Vec earth = Helio(astro::kEarth, T);
    // Light time by iteration on the geocentric distance.
    Vec geo = Sub(Helio(body, T), earth);
    for (int i = 0; i < 3; ++i) {
        const double tau = std::sqrt(Dot(geo, geo)) * 499.004784 / 3155760000.0;
        geo = Sub(Helio(body, T - tau), earth);
    }
    // Ecliptic to equator by the program's fixed obliquity, then AU to km.
    const double e = double(astro::kObliquity), au = 149597870.0;
    const Vec eq{geo.x * au, (geo.y * std::cos(e) - geo.z * std::sin(e)) * au,
                 (geo.y * std::sin(e) + geo.z * std::cos(e)) * au};
    // The site on the WGS-84 ellipsoid, turned by the local sidereal time.
    const double lst = double(astro::LocalSiderealHours(t, s.lonDeg)) * 15.0 * kDeg;
    const double lat = s.latDeg * kDeg, f = 1 / 298.257223563, a = 6378.137;
    const double c = 1 / std::sqrt(1 - f * (2 - f) * std::sin(lat) * std::sin(lat));
    const double rc = (a * c + s.heightKm) * std::cos(lat);
    const double rs = (a * c * (1 - f) * (1 - f) + s.heightKm) * std::sin(lat);
    const Vec d = Sub(eq, {rc * std::cos(lst), rc * std::sin(lst), rs});
    const Vec east{-std::sin(lst), std::cos(lst), 0};
    const Vec north{-std::sin(lat) * std::cos(lst), -std::sin(lat) * std::sin(lst), std::cos(lat)};
    const Vec up{std::cos(lat) * std::cos(lst), std::cos(lat) * std::sin(lst), std::sin(lat)};
    return {Dot(d, east), Dot(d, north), Dot(d, up)};
}

Vec StationEnu(const predict::SearchContext& c, const DateTime& t)
{
    const orbit::LookAngle l = c.Look(t);
    return {std::cos(l.elevation) * std::sin(l.azimuth),
            std::cos(l.elevation) * std::cos(l.azimuth), std::sin(l.elevation)};
}

double AltitudeDeg(Vec enu)
{
    return std::atan2(enu.z, std::hypot(enu.x, enu.y)) / kDeg;
}

// The sites and the ten days searched at each, in days after the reference start: the
// northern sites see the planets near the station only in the following ten days (the
// element set is propagated past its week, which changes nothing for a comparison).
struct Window {
    const char* site;
    int fromDay;
};
constexpr Window kWindows[] = {
    {"wenzhou", 0}, {"xining_line", 0}, {"perth_line", 0}, {"wenzhou", 10}, {"xining_line", 10}};
constexpr int kAll[] = {1, 2, 3, 4, 5};
// Wide enough to give rows in most windows.
constexpr double kWithinDeg = 5.0;

TEST(PlanetApproaches, EveryRowAgreesWithAnIndependentComputation)
{
    int rows = 0;
    for (const Window& w : kWindows) {
        const char* name = w.site;
        const reference::Site site = reference::Load(name);
        reference::Station station(site);
        auto c = station.Context();
        predict::NoProgress none;
        const DateTime from = site.startUtc.AddSeconds(w.fromDay * 86400.0);
        const auto list = predict::PlanetApproaches(c, kAll, kWithinDeg, from, 10, none);
        rows += int(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            const predict::PlanetApproach& r = list[i];
            SCOPED_TRACE(std::string(name) + " " + predict::PlanetName(r.body) + " row " +
                         std::to_string(i));
            const Vec planet = PlanetEnu(r.body, r.time, site);
            const Vec st = StationEnu(c, r.time);
            EXPECT_NEAR(r.separationDeg, AngleDeg(planet, st), 0.01);
            EXPECT_LE(r.separationDeg, kWithinDeg);
            EXPECT_NEAR(r.bodyAltitudeDeg, AltitudeDeg(planet), 0.01);
            EXPECT_GE(r.bodyAltitudeDeg, 10.0);
            EXPECT_LT(r.sunAltitudeDeg, predict::DarkEnoughSunAltitudeDeg(r.body));
            // The closest approach: two hundredths of a second either way is farther.
            const double here = AngleDeg(planet, st);
            for (double dt : {-0.02, 0.02}) {
                const DateTime u = r.time.AddSeconds(dt);
                EXPECT_GT(AngleDeg(PlanetEnu(r.body, u, site), StationEnu(c, u)), here);
            }
            EXPECT_EQ(r.time.Ticks() % 10000, 0); // to the hundredth
            if (i > 0) {
                EXPECT_LE(list[i - 1].time, r.time);
            }
        }
    }
    EXPECT_GE(rows, 10);
}

// Every second of ten days at each site (the windows with rows): each local minimum of the separation within
// the threshold, with the planet 10 degrees up and the Sun low enough, is a row.
TEST(PlanetApproaches, NoApproachIsMissedBySecondSteps)
{
    int found = 0;
    for (const Window& w : {kWindows[2], kWindows[3], kWindows[4]}) {
        const char* name = w.site;
        const reference::Site site = reference::Load(name);
        reference::Station station(site);
        auto c = station.Context();
        predict::NoProgress none;
        const DateTime from = site.startUtc.AddSeconds(w.fromDay * 86400.0);
        const auto list = predict::PlanetApproaches(c, kAll, kWithinDeg, from, 10, none);
        for (int body = 1; body <= 5; ++body) {
            double before = 180, previous = 180;
            DateTime previousTime;
            for (int s = 0; s <= 10 * 86400; ++s) {
                const DateTime t = from.AddSeconds(s);
                const Vec st = StationEnu(c, t);
                if (AltitudeDeg(st) < 10.0 - kWithinDeg - 1.5) {
                    before = previous = 180;
                    continue;
                }
                const double sep = AngleDeg(PlanetEnu(body, t, site), st);
                if (previous < before && previous <= sep && previous < kWithinDeg + 1.5) {
                    // The minimum to a hundredth of a second around the sample.
                    double best = 180;
                    DateTime bestTime;
                    for (int k = -100; k <= 100; ++k) {
                        const DateTime u = previousTime.AddSeconds(k * 0.01);
                        const double v = AngleDeg(PlanetEnu(body, u, site), StationEnu(c, u));
                        if (v < best) best = v, bestTime = u;
                    }
                    const double alt = AltitudeDeg(PlanetEnu(body, bestTime, site));
                    const double sun = orbit::RadiansToDegrees(
                        predict::BodyFromSite(predict::TransitBody::Sun, bestTime, c.site)
                            .Altitude());
                    const double limit = predict::DarkEnoughSunAltitudeDeg(body);
                    // Clearly inside every bound (the edge cases are a matter of rounding).
                    if (best < kWithinDeg - 0.01 && alt > 10.01 && sun < limit - 0.01) {
                        ++found;
                        bool listed = false;
                        for (const auto& r : list)
                            listed |= r.body == body &&
                                      std::fabs(reference::Seconds(r.time, bestTime)) < 0.03;
                        EXPECT_TRUE(listed)
                            << predict::PlanetName(body) << " at "
                            << reference::Seconds(bestTime, from) << " s, " << best << " deg";
                    }
                }
                before = previous;
                previous = sep;
                previousTime = t;
            }
        }
    }
    EXPECT_GT(found, 0);
}

// Saturn crossed by the station 6 km from the Perth site: the disc's entry and exit agree
// with the edge found here by halving to a tenth of a millisecond.
TEST(PlanetApproaches, SaturnDiscCrossingIsTimedAtItsEdges)
{
    reference::Site site = reference::Load("perth_line");
    site.lonDeg = 115.69892;
    site.latDeg = -32.30578;
    reference::Station station(site);
    auto c = station.Context();
    predict::NoProgress none;
    const auto list = predict::PlanetApproaches(c, kAll, predict::kDefaultApproachDeg,
                                                DateTime(2026, 9, 19, 21, 0, 0), 1, none);
    ASSERT_EQ(list.size(), 1u);
    const predict::PlanetApproach& r = list[0];
    ASSERT_TRUE(r.transit);
    EXPECT_EQ(r.body, astro::kSaturn);
    const double radius = r.bodyRadiusArcsec / 3600.0;
    const auto sep = [&](const DateTime& t) {
        return AngleDeg(PlanetEnu(astro::kSaturn, t, site), StationEnu(c, t));
    };
    EXPECT_LT(sep(r.time), radius);
    const auto edge = [&](DateTime in, DateTime out) {
        while (std::llabs(in.Ticks() - out.Ticks()) > 100) {
            const DateTime mid((in.Ticks() + out.Ticks()) / 2);
            (sep(mid) < radius ? in : out) = mid;
        }
        return in;
    };
    const DateTime entry = edge(r.time, r.time.AddSeconds(-1));
    const DateTime exit = edge(r.time, r.time.AddSeconds(1));
    // The crossing lasts about a hundredth of a second; the rows round to that.
    EXPECT_NEAR(reference::Seconds(r.start, entry), 0, 0.006);
    EXPECT_NEAR(reference::Seconds(r.end, exit), 0, 0.006);
    EXPECT_LE(r.start, r.time);
    EXPECT_LE(r.time, r.end);
}

TEST(PlanetApproaches, MagnitudesNearTheAlmanacFigures)
{
    // Venus at greatest brilliancy and Jupiter and Saturn near opposition, distances in AU
    // (r, delta, Earth-Sun) and the almanac's magnitudes to a tenth or two.
    struct Case {
        int body;
        double r, delta, sun, ring, magnitude;
    };
    const Case cases[] = {
        {astro::kVenus, 0.72, 0.42, 1.0, 0, -4.6},
        {astro::kJupiter, 5.0, 4.0, 1.0, 0, -2.9},
        {astro::kMars, 1.38, 0.38, 1.0, 0, -2.8},
        {astro::kSaturn, 9.5, 8.5, 1.0, 0.0, 0.5},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(predict::PlanetMagnitude(k.body, k.r, k.delta, k.sun, k.ring), k.magnitude,
                    0.25)
            << predict::PlanetName(k.body);
}

} // namespace
