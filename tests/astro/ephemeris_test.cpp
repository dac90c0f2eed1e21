#include "astro/Ephemeris.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace astro;

namespace {

constexpr long double kArcsec = 1.0L / kArcsecPerRadian;

struct ReferenceRow {
    std::string time, body, source;
    long double T = 0, lon = 0, lat = 0, dist = 0;
};

const std::vector<ReferenceRow>& ReferenceRows()
{
    static const std::vector<ReferenceRow> rows = [] {
        std::vector<ReferenceRow> out;
        std::ifstream in(std::string(TQ_FIXTURE_DIR) + "/ephemeris_reference.csv");
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#' || line.rfind("time,", 0) == 0) continue;
            std::vector<std::string> f;
            std::stringstream ss(line);
            std::string cell;
            while (std::getline(ss, cell, ',')) f.push_back(cell);
            if (f.size() < 9) continue;
            out.push_back({f[0], f[3], f[4], std::strtold(f[2].c_str(), nullptr),
                           std::strtold(f[5].c_str(), nullptr), std::strtold(f[6].c_str(), nullptr),
                           std::strtold(f[7].c_str(), nullptr)});
        }
        return out;
    }();
    return rows;
}

orbit::DateTime ParseIso(const std::string& s)
{
    int y, mo, d, h, mi, sec;
    std::sscanf(s.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &sec);
    return orbit::DateTime(y, mo, d, h, mi, sec);
}

int BodyIndex(const std::string& name)
{
    static const std::map<std::string, int> index = {{"earth", 0},  {"mercury", 1}, {"venus", 2},
                                                     {"mars", 3},   {"jupiter", 4}, {"saturn", 5},
                                                     {"uranus", 6}, {"neptune", 7}};
    const auto it = index.find(name);
    return it == index.end() ? -1 : it->second;
}

long double AngleDiff(long double a, long double b)
{
    return std::remainder(a - b, kTwoPi);
}

long double Separation(const SphericalPosition& a, const SphericalPosition& b)
{
    const Cartesian u = SphericalToCartesian({a.angle1, a.angle2, 1});
    const Cartesian v = SphericalToCartesian({b.angle1, b.angle2, 1});
    const long double cx = u.y * v.z - u.z * v.y, cy = u.z * v.x - u.x * v.z,
                      cz = u.x * v.y - u.y * v.x;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), u.x * v.x + u.y * v.y + u.z * v.z);
}

} // namespace

TEST(PlanetSeries, MatchesTruncatedReference)
{
    // The reference was computed from the same kept terms with the same tie rounding of the
    // scaled amplitudes; what remains is its 12-decimal printing and summation order.
    const long double tol = 1e-11L;
    int checked = 0;
    for (const auto& r : ReferenceRows()) {
        const int body = BodyIndex(r.body);
        if (body < 0) continue;
        int n;
        if (r.source == "truncated")
            n = -1;
        else if (r.source == "truncated_n10")
            n = 10;
        else
            continue;
        SCOPED_TRACE(r.time + " " + r.body + " " + r.source);
        EXPECT_NEAR(double(AngleDiff(PlanetSeries(body, 0, r.T, n), r.lon)), 0.0, double(tol));
        EXPECT_NEAR(double(PlanetSeries(body, 1, r.T, n)), double(r.lat), double(tol));
        EXPECT_NEAR(double(PlanetSeries(body, 2, r.T, n)), double(r.dist), double(tol));
        ++checked;
    }
    EXPECT_EQ(checked, 40 * 9);
}

TEST(MoonSeries, WithinTruncationErrorOfFullSeries)
{
    // Dropping all but 1141 published terms costs up to 0.53" and 0.91 km over 1950-2050;
    // 0.6" and 1 km leave room for the instants outside that span.
    int checked = 0;
    for (const auto& r : ReferenceRows()) {
        if (r.body != "moon" || r.source != "mpp02_405_full") continue;
        SCOPED_TRACE(r.time);
        EXPECT_NEAR(double(AngleDiff(MoonSeries(0, r.T, -1), r.lon) / kArcsec), 0.0, 0.6);
        EXPECT_NEAR(double((MoonSeries(1, r.T, -1) - r.lat) / kArcsec), 0.0, 0.6);
        EXPECT_NEAR(double(MoonSeries(2, r.T, -1)), double(r.dist), 1.0);
        ++checked;
    }
    EXPECT_EQ(checked, 40);
}

TEST(MoonSeries, SameTermsAsLargestAmplitudeTable)
{
    // The reference's "top" table keeps the terms of largest amplitude per sub-table, as the
    // generator does, so a wrong phase, frequency or choice of term shows far above the
    // printing (5e-13 rad, 1e-6 km). Latitude allows for a tie of two 0.00004" terms
    // (2e-10 rad each) that may be resolved either way.
    for (const auto& r : ReferenceRows()) {
        if (r.body != "moon" || r.source != "mpp02_405_top") continue;
        SCOPED_TRACE(r.time);
        EXPECT_NEAR(double(AngleDiff(MoonSeries(0, r.T, -1), r.lon)), 0.0, 1e-10);
        EXPECT_NEAR(double(MoonSeries(1, r.T, -1) - r.lat), 0.0, 5e-10);
        EXPECT_NEAR(double(MoonSeries(2, r.T, -1)), double(r.dist), 1e-5);
    }
}

TEST(MoonSeries, EveryCountSumsTheWholeTable)
{
    for (long double T : {-1.0L, 0.0L, 0.2693L, 1.0L}) {
        for (int c = 0; c < 3; ++c) {
            const long double all = MoonSeries(c, T, -1);
            EXPECT_EQ(MoonSeries(c, T, 10), all);
            EXPECT_EQ(MoonSeries(c, T, 1), all);
        }
    }
}

TEST(MoonSeries, SecularLongitudeTermStartsAfterTenCenturies)
{
    // Across T = 10 the Moon moves ~1.7e-5" in 1e-14 centuries; a step of -0.866" shows the
    // extra term switching on, and none may show at or below T = 10.
    const long double eps = 1e-14L;
    const long double at = MoonSeries(0, 10.0L, -1);
    const long double below = MoonSeries(0, 10.0L - eps, -1);
    const long double above = MoonSeries(0, 10.0L + eps, -1);
    EXPECT_NEAR(double((at - below) / kArcsec), 0.0, 1e-3);
    EXPECT_NEAR(double((above - at) / kArcsec), -0.866, 1e-3);
}

TEST(SunAndMoon, AgreeWithPyEphemThroughTheDateTimeForm)
{
    // PyEphem is an independent theory; its differences from the full series are 0.24" (Sun)
    // and 0.31", 0.17", 0.21 km (Moon), the truncations add 0.25" and 0.5" / 0.9 km.
    int checked = 0;
    for (const auto& r : ReferenceRows()) {
        if (r.source != "pyephem") continue;
        SCOPED_TRACE(r.time + " " + r.body);
        const orbit::DateTime t = ParseIso(r.time);
        const SphericalPosition expected = EclipticToEquatorial({r.lon, r.lat, r.dist});
        if (r.body == "sun") {
            const SphericalPosition sun = SunEquatorial(t, -1);
            EXPECT_LT(double(Separation(sun, expected) / kArcsec), 0.5);
            // PyEphem differs from VSOP87D by up to 103 km (7e-7 AU) in distance.
            EXPECT_NEAR(double(sun.distance), double(r.dist), 1e-6);
        } else {
            const SphericalPosition moon = MoonEquatorial(t, -1);
            EXPECT_LT(double(Separation(moon, expected) / kArcsec), 1.0);
            EXPECT_NEAR(double(moon.distance), double(r.dist), 1.5);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 80);
}

TEST(SunEquatorial, IsTheEarthTurnedRound)
{
    for (int n : {-1, 10}) {
        const long double lon = NormalizeAngle(PlanetSeries(0, 0, 0, n));
        const long double lat = PlanetSeries(0, 1, 0, n);
        const long double r = PlanetSeries(0, 2, 0, n);
        const SphericalPosition expected = EclipticToEquatorial({lon + kPi, -lat, r});
        const SphericalPosition sun = SunEquatorial(0.0L, n);
        EXPECT_NEAR(double(AngleDiff(sun.angle1, expected.angle1)), 0.0, 1e-15);
        EXPECT_NEAR(double(sun.angle2), double(expected.angle2), 1e-15);
        EXPECT_NEAR(double(sun.distance), double(r), 1e-15);
        // The centuries form and the instant form agree at J2000.0.
        const SphericalPosition viaTime = SunEquatorial(orbit::DateTime(2000, 1, 1, 12), n);
        EXPECT_EQ(viaTime.angle1, sun.angle1);
        EXPECT_EQ(viaTime.angle2, sun.angle2);
    }
}

TEST(NormalizeAngle, ReducesIntoHalfOpenTurn)
{
    EXPECT_NEAR(double(NormalizeAngle(-0.1L)), double(kTwoPi - 0.1L), 1e-18);
    EXPECT_EQ(NormalizeAngle(kTwoPi), 0.0L);
    EXPECT_EQ(NormalizeAngle(0.0L), 0.0L);
    EXPECT_NEAR(double(NormalizeAngle(7.0L)), double(7.0L - kTwoPi), 1e-18);
    EXPECT_NEAR(double(NormalizeAngle(-3 * kTwoPi - 1)), double(kTwoPi - 1), 1e-15);
    // A remainder of -1e-30 must not come back as 2 pi.
    const long double tiny = NormalizeAngle(-1e-30L);
    EXPECT_GE(tiny, 0.0L);
    EXPECT_LT(tiny, kTwoPi);
}

TEST(JulianDayFromCalendar, CalendarSwitchAndAgreementWithDateTime)
{
    EXPECT_EQ(JulianDayFromCalendar(2000, 1, 1.5L), 2451545.0L);
    EXPECT_EQ(JulianDayFromCalendar(1582, 10, 15), 2299160.5L); // first Gregorian day
    EXPECT_EQ(JulianDayFromCalendar(1582, 10, 4), 2299159.5L);  // last Julian day, the day before
    EXPECT_EQ(JulianDayFromCalendar(-4712, 1, 1.5L), 0.0L);
    struct Date {
        int y, m, d;
    };
    for (const Date& c : {Date{1600, 3, 1}, Date{1900, 2, 28}, Date{1900, 3, 1}, Date{2000, 2, 29},
                          Date{2000, 3, 1}, Date{2024, 12, 31}, Date{2100, 3, 1}}) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
        EXPECT_EQ(double(JulianDayFromCalendar(c.y, c.m, c.d + 0.25L)),
                  orbit::DateTime(c.y, c.m, c.d, 6).JulianDate());
    }
}

TEST(GreenwichSiderealHours, StaysInOneDayAndMatchesTheAngleOfDateTime)
{
    EXPECT_NEAR(double(GreenwichSiderealHours(2000, 1, 1.5L)), 280.46061837 / 15, 1e-9);
    for (int year = 1800; year <= 2200; year += 7)
        for (int month = 1; month <= 12; month += 5)
            for (long double day = 1; day < 29; day += 0.37L) {
                const long double h = GreenwichSiderealHours(year, month, day);
                ASSERT_GE(h, 0.0L);
                ASSERT_LT(h, 24.0L);
            }
    // Both are the IAU 1982 mean sidereal time; they differ by rounding of the day count only.
    const orbit::DateTime t(2026, 9, 18, 13, 47, 5);
    const double gmstDeg = t.GreenwichSiderealTime() * 180 / 3.141592653589793;
    EXPECT_NEAR(double(GreenwichSiderealHours(2026, 9, 18 + (13 + (47 + 5 / 60.0L) / 60) / 24)),
                gmstDeg / 15, 1e-8);
}

TEST(LocalSiderealHours, LongitudeSubSecondsAndDateValueForm)
{
    const orbit::DateTime utc(2022, 11, 8, 3, 0, 0);
    const long double base = LocalSiderealHours(utc, 0);
    EXPECT_NEAR(double(LocalSiderealHours(utc, 120)), double(std::fmod(base + 8, 24.0L)), 1e-12);
    // A western longitude can go below zero and is not wrapped.
    const long double west = LocalSiderealHours(utc, -179);
    if (base < 179 / 15.0L) {
        EXPECT_LT(west, 0.0L);
    }
    EXPECT_NEAR(double(west), double(base - 179 / 15.0L), 1e-12);
    // The fraction of a second counts: 0.01 s of clock is 0.01 x 1.0027379 s of sidereal time.
    EXPECT_NEAR(double(LocalSiderealHours(utc.AddMicroseconds(10000), 0) - base) * 3600.0,
                0.010027379, 1e-9);
    // Date-value form: days since 1899-12-30, UTC.
    const double value = double(orbit::DateTime::AbsoluteDays(2022, 11, 8) -
                                orbit::DateTime::AbsoluteDays(1899, 12, 30)) +
                         3.0 / 24.0;
    EXPECT_NEAR(double(LocalSiderealHours(value, 120)), double(LocalSiderealHours(utc, 120)),
                1e-9);
    EXPECT_TRUE(std::isnan(LocalSiderealHours(1e300, 0)));
}

TEST(HorizontalFromEquatorial, MeridianAndHorizonDirections)
{
    const long double ra = 1.0L;
    const long double lst = ra * 12 / kPi; // hour angle 0
    const long double deg = kPi / 180;
    struct Case {
        long double lstHours, latDeg, decDeg, azDeg, altDeg;
    };
    // Azimuth counts from the south through the west.
    for (const Case& c :
         {Case{lst, 40, 10, 0, 60}, Case{lst, 40, 60, 180, 70}, Case{lst, -30, -60, 0, 60},
          Case{lst, -30, 0, 180, 60}, Case{lst + 6, 0, 0, 90, 0}, Case{lst - 6, 0, 0, -90, 0}}) {
        const SphericalPosition h =
            HorizontalFromEquatorial(c.lstHours, c.latDeg, {ra, c.decDeg * deg, 2});
        EXPECT_NEAR(double(std::remainder(h.angle1 - c.azDeg * deg, kTwoPi)), 0.0, 1e-15);
        EXPECT_NEAR(double(h.angle2 / deg), double(c.altDeg), 1e-12);
        EXPECT_EQ(h.distance, 2.0L);
    }
    // South of the zenith: 0 from the south, 180 degrees once turned to count from the north.
    const SphericalPosition south = HorizontalFromEquatorial(lst, 40, {ra, 10 * deg, 1});
    EXPECT_NEAR(double(NormalizeAngle(south.angle1 + kPi) / deg), 180.0, 1e-12);
}

TEST(BodyHorizontal, SunAtNoonOfTheSiteMeridian)
{
    // At 120 E, 04:00 UTC is mean noon: on the December solstice the Sun stands about 0.5 deg
    // past the meridian (equation of time +2 min) at 90 - 28 - 23.44 deg.
    const Site site{120, 28, 0};
    const orbit::DateTime utc(2026, 12, 21, 4, 0, 0);
    const SphericalPosition h = BodyHorizontal(utc, SunEquatorial(utc, 10), site);
    const long double deg = kPi / 180;
    EXPECT_NEAR(double(h.angle2 / deg), 90 - 28 - 23.44, 0.05);
    EXPECT_LT(std::fabs(double(h.angle1 / deg)), 2.0);
}

TEST(MoonTopocentric, ParallaxFollowsTheSiteGeometry)
{
    const Site site{120, 28, 0.1};
    const orbit::DateTime t(2026, 12, 12, 13, 37, 21);
    const SphericalPosition geo = MoonEquatorial(t, -1);
    const SphericalPosition topo = MoonTopocentric(t, -1, site);
    const SphericalPosition siteVec =
        SiteVector(site.latitudeDeg, LocalSiderealHours(t, site.longitudeDeg), site.altitudeKm);
    // Triangle Earth centre - site - Moon: sin p = rho sin z' / D, with z' the zenith
    // distance seen from the site along the site vector.
    const long double zTopo = Separation(topo, siteVec);
    const long double p = Separation(geo, topo);
    EXPECT_NEAR(double(std::sin(p)), double(siteVec.distance * std::sin(zTopo) / geo.distance),
                1e-12);
    EXPECT_GT(p, 0.5L * kPi / 180); // about a degree of parallax at that hour
    const long double d2 = geo.distance * geo.distance + siteVec.distance * siteVec.distance -
                           2 * geo.distance * siteVec.distance * std::cos(Separation(geo, siteVec));
    EXPECT_NEAR(double(topo.distance), double(std::sqrt(d2)), 1e-6);
}

TEST(SiteVector, EllipsoidRadius)
{
    EXPECT_NEAR(double(SiteVector(0, 0, 0).distance), 6378.135, 1e-9);
    EXPECT_NEAR(double(SiteVector(90, 0, 0.5).distance),
                6378.135 * (1 - 0.003352779454167505) + 0.5, 1e-9);
    const SphericalPosition s = SiteVector(28, 6, 0);
    EXPECT_NEAR(double(s.angle1), double(kPi / 2), 1e-18);
    EXPECT_NEAR(double(s.angle2), double(28 * kPi / 180), 1e-18);
}

TEST(Geometry, ConversionsAndLines)
{
    const SphericalPosition p = CartesianToSpherical({0, -3, 4});
    EXPECT_NEAR(double(p.angle1), double(1.5L * kPi), 1e-18);
    EXPECT_NEAR(double(p.angle2), double(std::asin(0.8L)), 1e-18);
    EXPECT_EQ(p.distance, 5.0L);
    const SphericalPosition origin = CartesianToSpherical({0, 0, 0});
    EXPECT_EQ(origin.distance, 0.0L);
    EXPECT_FALSE(std::isnan(origin.angle2));

    const SphericalPosition eq = EclipticToEquatorial({kPi / 2, 0, 1});
    EXPECT_NEAR(double(eq.angle1), double(kPi / 2), 1e-18);
    EXPECT_NEAR(double(eq.angle2), double(kObliquity), 1e-18);

    const Cartesian a{1, 1, 1}, b{4, 1, 1}, c{7, 5, 1};
    EXPECT_EQ(DistanceToLine(a, b, c), 4.0L);
    EXPECT_EQ(PointDistance(a, c), std::sqrt(52.0L));
    EXPECT_EQ(DistanceToLine(a, a, c), PointDistance(a, c)); // no line: distance from the point
    const Cartesian q = PointOnLine(a, {1, -2, 0.5L}, 2);
    EXPECT_EQ(q.x, 3.0L);
    EXPECT_EQ(q.y, -3.0L);
    EXPECT_EQ(q.z, 2.0L);
}
