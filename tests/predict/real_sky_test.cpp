// How far the program's Sun and Moon lie from the real sky, and what that does to a transit.
// The searches take the series at UTC as their time argument, a fixed obliquity, no
// nutation and no aberration, the Sun without parallax, and the site's geodetic latitude
// for the Moon's parallax. An
// independent reduction of the same series adds each of these back: TT = UTC + 69.184 s,
// the mean obliquity of date, the nutation (the four leading terms), the Sun's annual
// aberration (the Moon's light time), and the parallax of both from the site's geocentric
// place on the WGS-72 ellipsoid. Refraction and diurnal aberration move the station and the body alike and are
// left out. The test prints the table the README carries and holds its totals.
#include "Reference.h"

#include "astro/Ephemeris.h"
#include "predict/BodyPlace.h"
#include "predict/TransitSearch.h"
#include "predict/TransitStrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace predict;

namespace {

constexpr long double kPiL = 3.14159265358979323846L;
constexpr double kArcsec = M_PI / 180.0 / 3600.0;
constexpr double kTtMinusUtcS = 69.184; // 37 leap seconds + 32.184 s in 2026

struct Reduction {
    bool deltaT = false, obliquity = false, nutation = false, aberration = false, site = false;
};

// Ecliptic (lon, lat) from equatorial (ra, dec) and back, at obliquity eps.
void EquatorialToEcliptic(long double ra, long double dec, long double eps, long double& lon,
                          long double& lat)
{
    lat = std::asin(std::sin(dec) * std::cos(eps) - std::cos(dec) * std::sin(eps) * std::sin(ra));
    lon = std::atan2(std::sin(ra) * std::cos(eps) + std::tan(dec) * std::sin(eps), std::cos(ra));
}
void EclipticToEquatorial(long double lon, long double lat, long double eps, long double& ra,
                          long double& dec)
{
    dec = std::asin(std::sin(lat) * std::cos(eps) + std::cos(lat) * std::sin(eps) * std::sin(lon));
    ra = std::atan2(std::sin(lon) * std::cos(eps) - std::tan(lat) * std::sin(eps), std::cos(lon));
}

// The body's direction from the site (north azimuth, altitude), as the search has it or with
// the chosen parts of the reduction.
void BodyDirection(TransitBody body, const orbit::DateTime& utc, const astro::Site& site,
                   const Reduction& r, double& azimuth, double& altitude)
{
    orbit::DateTime t = r.deltaT ? utc.AddSeconds(kTtMinusUtcS) : utc;
    if (r.aberration && body == TransitBody::Moon) // light time; the Moon shares our motion
        t = t.AddSeconds(-double(BodyGeocentric(body, t).distance) / 299792.458);
    const astro::SphericalPosition g = BodyGeocentric(body, t);
    long double lon, lat;
    EquatorialToEcliptic(g.angle1, g.angle2, astro::kObliquity, lon, lat);

    const long double T = astro::JulianCenturies(utc);
    const long double d2r = kPiL / 180.0L, s2r = d2r / 3600.0L;
    long double eps = r.obliquity ? 23.4392911L * d2r - 46.815L * s2r * T : astro::kObliquity;
    long double dPsi = 0;
    if (r.nutation) {
        const long double om = (125.04452L - 1934.136261L * T) * d2r;
        const long double L = (280.4665L + 36000.7698L * T) * d2r;
        const long double Lm = (218.3165L + 481267.8813L * T) * d2r;
        dPsi = (-17.20L * std::sin(om) - 1.32L * std::sin(2 * L) - 0.23L * std::sin(2 * Lm) +
                0.21L * std::sin(2 * om)) *
               s2r;
        eps += (9.20L * std::cos(om) + 0.57L * std::cos(2 * L) + 0.10L * std::cos(2 * Lm) -
                0.09L * std::cos(2 * om)) *
               s2r;
        lon += dPsi;
    }
    if (r.aberration && body == TransitBody::Sun)
        lon -= 20.4898L * s2r / (g.distance / orbit::kAstronomicalUnitKm);
    astro::SphericalPosition eq = g;
    EclipticToEquatorial(lon, lat, eps, eq.angle1, eq.angle2);
    // Sidereal time stays the mean one, as for the station: the equinox goes back to the mean.
    eq.angle1 -= dPsi * std::cos(eps);

    const long double theta = astro::LocalSiderealHours(utc, site.longitudeDeg);
    astro::SphericalPosition seen = eq;
    if (body == TransitBody::Moon || r.site) {
        astro::SphericalPosition s = astro::SiteVector(site.latitudeDeg, theta, site.altitudeKm);
        if (r.site) {
            const long double phi = site.latitudeDeg * d2r, f = orbit::kEarthFlatteningL;
            const long double c =
                1.0L / std::sqrt(std::cos(phi) * std::cos(phi) +
                                 (1 - f) * (1 - f) * std::sin(phi) * std::sin(phi));
            const long double x = (orbit::kEarthRadiusKmL * c + site.altitudeKm) * std::cos(phi);
            const long double z =
                (orbit::kEarthRadiusKmL * c * (1 - f) * (1 - f) + site.altitudeKm) * std::sin(phi);
            s.angle2 = std::atan2(z, x);
            s.distance = std::hypot(x, z);
        }
        seen = astro::SphericalDifference(eq, s);
    }
    const astro::SphericalPosition h =
        astro::HorizontalFromEquatorial(theta, site.latitudeDeg, seen);
    azimuth = double(h.angle1 + kPiL);
    altitude = double(h.angle2);
}

orbit::SpaceVector Direction(double az, double alt)
{
    return orbit::SpaceVector(std::sin(az) * std::cos(alt), std::cos(az) * std::cos(alt),
                              std::sin(alt));
}

// The station in the plane tangent to the sky at the body (rad), east and up.
void Tangent(const orbit::SpaceVector& s, const orbit::SpaceVector& b, double& x, double& y)
{
    const double h = std::hypot(b.x, b.y);
    const orbit::SpaceVector e(b.y / h, -b.x / h, 0), u(-b.x * b.z / h, -b.y * b.z / h, h);
    const double toward = s.Dot(b);
    x = s.Dot(e) / toward;
    y = s.Dot(u) / toward;
}

struct Closest {
    double seconds = 0; // from the instant given
    double missRad = 0; // signed, across the apparent track
};

// The closest approach of the station to the body's direction near mid, by golden section.
Closest ClosestApproach(const SearchContext& c, TransitBody body, const orbit::DateTime& mid,
                        const Reduction& r)
{
    const auto at = [&](double s, double& x, double& y) {
        const orbit::DateTime t = mid.AddSeconds(s);
        const orbit::LookAngle look = c.Look(t);
        double az, alt;
        BodyDirection(body, t, c.site, r, az, alt);
        Tangent(Direction(look.azimuth, look.elevation), Direction(az, alt), x, y);
    };
    const auto miss2 = [&](double s) {
        double x, y;
        at(s, x, y);
        return x * x + y * y;
    };
    double a = -3, b = 3;
    const double k = (std::sqrt(5.0) - 1) / 2;
    while (b - a > 1e-6) {
        const double p = b - k * (b - a), q = a + k * (b - a);
        (miss2(p) < miss2(q) ? b : a) = miss2(p) < miss2(q) ? q : p;
    }
    Closest out;
    out.seconds = 0.5 * (a + b);
    double x0, y0, x1, y1;
    at(out.seconds - 0.5, x0, y0);
    at(out.seconds + 0.5, x1, y1);
    double x, y;
    at(out.seconds, x, y);
    const double vx = x1 - x0, vy = y1 - y0, v = std::hypot(vx, vy);
    out.missRad = (x * -vy + y * vx) / v;
    return out;
}

} // namespace

TEST(RealSky, ProgramAgainstAnIndependentReduction)
{
    const struct {
        const char* name;
        const char* site;
        double lonDeg, latDeg;
        TransitBody body;
        const char* mid;
    } cases[] = {
        {"solar, Xining 2026-09-21", "xining_line", 101.76792, 36.63887, TransitBody::Sun,
         "2026-09-21T02:59:30.596Z"},
        {"lunar, 2026-09-19 (116.40 E 30.83 S)", "perth_line", 116.400785, -30.825005,
         TransitBody::Moon, "2026-09-19T14:51:51.423Z"},
    };
    const std::pair<const char*, Reduction> rows[] = {
        {"time argument TT, not UTC (dT 69.184 s)", {true, false, false, false, false}},
        {"obliquity of date, not J2000", {false, true, false, false, false}},
        {"nutation", {false, false, true, false, false}},
        {"aberration (Sun) / light time (Moon)", {false, false, false, true, false}},
        {"the site's true place: Sun's parallax, Moon's from the geocentric latitude",
         {false, false, false, false, true}},
        {"all together", {true, true, true, true, true}},
    };
    for (const auto& k : cases) {
        const auto site = reference::Load(k.site);
        reference::Station station(site);
        const orbit::GeodeticPoint point(k.latDeg, k.lonDeg, 0.0, true);
        orbit::Observer observer(point);
        const SearchContext c{*station.state.sgp4, observer, astro::Site{k.lonDeg, k.latDeg, 0}};
        const orbit::DateTime mid = reference::ParseIso(k.mid);
        const TransitStrip strip = StripAt(c.sgp4, k.body, point, mid, c.targetSize);
        ASSERT_TRUE(strip.valid);
        const BodyPlace place = BodyFromSite(k.body, mid, c.site);
        const double touch = (BodySemiDiameterDeg(k.body, double(place.seen.distance)) +
                              StationRadiusDeg(c.targetSize, c.Look(mid).range)) *
                             M_PI / 180;
        const double kmPerRad = strip.halfWidthKm / std::tan(touch);
        const Closest program = ClosestApproach(c, k.body, mid, {});
        std::printf("\n%s, station %.0f km away\n| effect | on the sky | time | centre line |\n"
                    "|---|---|---|---|\n",
                    k.name, c.Look(mid).range);
        for (const auto& [what, r] : rows) {
            double az0, alt0, az1, alt1;
            BodyDirection(k.body, mid, c.site, {}, az0, alt0);
            BodyDirection(k.body, mid, c.site, r, az1, alt1);
            const orbit::SpaceVector d0 = Direction(az0, alt0), d1 = Direction(az1, alt1);
            const double x = d0.y * d1.z - d0.z * d1.y, y = d0.z * d1.x - d0.x * d1.z,
                         z = d0.x * d1.y - d0.y * d1.x;
            const double sky = std::atan2(std::sqrt(x * x + y * y + z * z), d0.Dot(d1));
            const Closest real = ClosestApproach(c, k.body, mid, r);
            const double dt = real.seconds - program.seconds;
            const double line = (real.missRad - program.missRad) * kmPerRad;
            std::printf("| %s | %.1f\" | %+.4f s | %+.3f km |\n", what, sky / kArcsec, dt, line);
            if (r.deltaT && r.site) {
                // What the README states: within the hundredth of a second the times are
                // given to, and about a tenth of a kilometre.
                EXPECT_LT(std::fabs(dt), 0.01) << k.name;
                EXPECT_LT(std::fabs(line), 0.2) << k.name;
                EXPECT_LT(sky / kArcsec, 60.0) << k.name;
            }
        }
    }
}
