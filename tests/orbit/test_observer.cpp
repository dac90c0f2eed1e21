// Site states, geodetic conversion and look angles.
#include "orbit/Observer.h"
#include "orbit/SGP4.h"
#include "orbit/Tle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using orbit::DateTime;
using orbit::GeodeticPoint;
using orbit::InertialState;
using orbit::kPi;
using orbit::Observer;
using orbit::SpaceVector;

// One fixed instant for all site and look tests, so the site state and the hand-built horizon
// below share the same sidereal angle.
const DateTime kWhen(2022, 11, 8, 3, 0, 0);

// Unit vectors of the site's horizon, in the inertial frame.
struct Horizon {
    SpaceVector up, north, east;
};

// Builds the site's up, north and east unit vectors from the local sidereal angle and
// site.latitude, which it passes straight to sin and cos as radians; with latitude 0 and angle 0
// it gives up (1,0,0), north (0,0,1), east (0,1,0).
Horizon HorizonAt(const GeodeticPoint& site, const DateTime& t)
{
    const double theta = t.LocalSiderealTime(site.longitude);
    const double sl = std::sin(site.latitude), cl = std::cos(site.latitude);
    const double st = std::sin(theta), ct = std::cos(theta);
    // Up is the outward normal at that latitude; north and east are its derivatives with respect
    // to latitude and to the angle (the latter divided by cos lat), so the three are orthonormal.
    return {SpaceVector(cl * ct, cl * st, sl), SpaceVector(-sl * ct, -sl * st, cl),
            SpaceVector(-st, ct, 0.0)};
}

// Moves only the position by km along dir; time and velocity stay those of base, so targets built
// this way move with the site.
InertialState Offset(const InertialState& base, const SpaceVector& dir, double km)
{
    InertialState s = base;
    s.position = SpaceVector(base.position.x + km * dir.x, base.position.y + km * dir.y,
                             base.position.z + km * dir.z);
    return s;
}

TEST(Observer, SiteOnTheEquatorUnderTheEquinox)
{
    // Choose the longitude that puts the equinox overhead: the site lies on the x axis.
    const double lon = -kWhen.GreenwichSiderealTime();
    // With latitude and altitude zero, the site sits at the equatorial radius along +x.
    const auto state = orbit::SiteInertialState(GeodeticPoint(0.0, lon, 0.0, false), kWhen);
    EXPECT_NEAR(state.position.x, 6378.135, 1e-9);
    EXPECT_NEAR(state.position.y, 0.0, 1e-9);
    EXPECT_NEAR(state.position.z, 0.0, 1e-9);
    // 7.292115855e-5 rad/s times the equatorial radius.
    EXPECT_NEAR(state.velocity.x, 0.0, 1e-12);
    EXPECT_NEAR(state.velocity.y, 0.46510099, 1e-8);
    EXPECT_EQ(state.velocity.z, 0.0);
    // The w component holds the vector's length, equal to x here.
    EXPECT_DOUBLE_EQ(state.position.w, 6378.135);
    EXPECT_EQ(state.time, kWhen);
}

TEST(Observer, GeodeticRoundTrip)
{
    // Covers near-pole latitudes, both sides of the ±180° longitude seam, a geosynchronous height
    // and a small negative height.
    const GeodeticPoint sites[] = {
        {28.0, 120.0, 0.1, true},         {0.0, 0.0, 0.0, true},      {-33.9, 151.2, 0.05, true},
        {89.9, -45.0, 3.0, true},         {-89.999, 10.0, 0.0, true}, {41.5, 179.999, 400.0, true},
        {-41.5, -179.999, 36000.0, true}, {60.0, -100.0, -0.4, true},
    };
    for (const auto& site : sites) {
        SCOPED_TRACE(site.latitude);
        const auto back = orbit::InertialToGeodetic(orbit::SiteInertialState(site, kWhen));
        // The iteration stops at 1e-10 rad; a metre is what the height must keep.
        EXPECT_NEAR(back.latitude, site.latitude, 1e-9);
        // Longitudes are compared through SignedAngle so a value returned near -180° still matches
        // an input near +180°.
        EXPECT_NEAR(orbit::SignedAngle(back.longitude - site.longitude), 0.0, 1e-9);
        EXPECT_NEAR(back.altitude, site.altitude, 1e-3);
        // The returned longitude lies in [-π, π).
        EXPECT_GE(back.longitude, -kPi);
        EXPECT_LT(back.longitude, kPi);
    }
}

TEST(Observer, GeodeticOnTheAxis)
{
    // Polar radius b = a(1 - f), about 6356.75 km, so a point 7000 km up the axis stands about
    // 643.25 km above the surface.
    const double polarRadius = 6378.135 * (1.0 - 0.003352779454167505);
    for (double z : {7000.0, -7000.0}) {
        InertialState s;
        s.time = kWhen;
        s.position = SpaceVector(0.0, 0.0, z);
        const auto g = orbit::InertialToGeodetic(s);
        // On the axis the latitude must come out exactly ±π/2.
        EXPECT_DOUBLE_EQ(g.latitude, z > 0 ? kPi / 2 : -kPi / 2);
        EXPECT_NEAR(g.altitude, 7000.0 - polarRadius, 1e-9);
    }
}

TEST(Observer, LookDirections)
{
    // Each case gives the target's offset in horizon components; an azimuth of -1 marks the
    // overhead case, where azimuth has no defined value and is not checked.
    struct {
        const char* what;
        double lat;
        double up, north, east; // offset components, km
        double az, el;
    } cases[] = {
        {"overhead", 28.0, 500.0, 0, 0, -1, kPi / 2},
        {"due north on the horizon", 28.0, 0, 800.0, 0, 0.0, 0.0},
        {"due north, southern site", -33.0, 0, 800.0, 0, 0.0, 0.0},
        {"due east", 28.0, 0, 0, 800.0, kPi / 2, 0.0},
        {"due south", 28.0, 0, -800.0, 0, kPi, 0.0},
        {"due west", 28.0, 0, 0, -800.0, 3 * kPi / 2, 0.0},
        {"east from the equator", 0.0, 0, 0, 800.0, kPi / 2, 0.0},
        {"west from the equator", 0.0, 0, 0, -800.0, 3 * kPi / 2, 0.0},
        {"north-east, 45 up", 28.0, 500.0, 353.5533905932738, 353.5533905932738, kPi / 4, kPi / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GeodeticPoint site(c.lat, 120.0, 0.1, true);
        Observer observer(site);
        const auto siteState = orbit::SiteInertialState(site, kWhen);
        const Horizon h = HorizonAt(site, kWhen);
        // Chaining three offsets gives site + up·u + north·n + east·e.
        auto target = Offset(siteState, h.up, c.up);
        target = Offset(target, h.north, c.north);
        target = Offset(target, h.east, c.east);
        const auto look = observer.GetLookAngle(target);
        // Straight up, asin near 1 leaves about 1e-8 rad of rounding.
        EXPECT_NEAR(look.elevation, c.el, 1e-7);
        if (c.az >= 0) {
            EXPECT_NEAR(look.azimuth, c.az, 1e-9);
        }
        EXPECT_GE(look.azimuth, 0.0);
        EXPECT_LT(look.azimuth, 2 * kPi);
        // For the north-east case 353.553... is 500/√2, so horizontal and vertical parts are both
        // 500 km and the range is √500000 ≈ 707.1 km.
        const double expectedRange = std::sqrt(c.up * c.up + c.north * c.north + c.east * c.east);
        EXPECT_NEAR(look.range, expectedRange, 1e-8);
    }
}

TEST(Observer, RangeRateFollowsTheDistance)
{
    const GeodeticPoint site(28.0, 120.0, 0.1, true);
    Observer observer(site);
    const auto siteState = orbit::SiteInertialState(site, kWhen);
    const Horizon h = HorizonAt(site, kWhen);
    auto target = Offset(siteState, h.up, 1000.0);
    // Moving with the site plus 2 km/s straight up: the range grows at 2 km/s.
    target.velocity =
        SpaceVector(siteState.velocity.x + 2.0 * h.up.x, siteState.velocity.y + 2.0 * h.up.y,
                    siteState.velocity.z + 2.0 * h.up.z);
    // Range rate is the relative velocity projected on the line of sight; both are straight up
    // here, so it is exactly the added 2 km/s.
    EXPECT_NEAR(observer.GetLookAngle(target).rangeRate, 2.0, 1e-12);
    target.velocity = siteState.velocity;
    // With equal velocities the relative motion is zero even though both points move with the
    // earth.
    EXPECT_NEAR(observer.GetLookAngle(target).rangeRate, 0.0, 1e-12);
}

TEST(Observer, SiteStateIsCachedPerInstant)
{
    const GeodeticPoint site(28.0, 120.0, 0.1, true);
    // The test treats this observer and the GeodeticPoint above as the same place.
    Observer observer(28.0, 120.0, 0.1);
    // Before any query the cached site state carries the tick-0 instant.
    EXPECT_EQ(observer.SiteState().time, DateTime());

    // A first query at the cache's own starting instant still sees the real site.
    InertialState atOrigin = orbit::SiteInertialState(site, DateTime());
    atOrigin = Offset(atOrigin, HorizonAt(site, DateTime()).up, 400.0);
    // If the cache were reused merely because its time matches this query, the range would not
    // come out as 400 km.
    const auto look = observer.GetLookAngle(atOrigin);
    EXPECT_NEAR(look.range, 400.0, 1e-8);
    EXPECT_NEAR(look.elevation, kPi / 2, 1e-7);

    InertialState target =
        Offset(orbit::SiteInertialState(site, kWhen), HorizonAt(site, kWhen).up, 400.0);
    const auto first = observer.GetLookAngle(target);
    // After a query the cache holds that instant and its position equals a fresh computation bit
    // for bit.
    EXPECT_EQ(observer.SiteState().time, kWhen);
    const auto expectedSite = orbit::SiteInertialState(site, kWhen);
    EXPECT_EQ(observer.SiteState().position.x, expectedSite.position.x);
    // A repeated query at the cached instant must give identical results.
    const auto second = observer.GetLookAngle(target);
    EXPECT_EQ(first.azimuth, second.azimuth);
    EXPECT_EQ(first.range, second.range);
}

TEST(Observer, StationQueries)
{
    const std::string l1 = "1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990";
    const std::string l2 = "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703";
    orbit::SGP4 sgp4(orbit::Tle("CMS", l1, l2));
    Observer observer(28.0, 120.0, 0.1);
    const DateTime t = sgp4.Elements().epoch.AddMinutes(30.0);

    const auto point = orbit::SubSatellitePoint(sgp4, t);
    // The ground track cannot pass beyond the inclination, 41.4677°; 0.01 rad allows for geodetic
    // versus geocentric latitude.
    EXPECT_LE(std::fabs(point.latitude), 41.5 * kPi / 180.0 + 0.01);
    EXPECT_NEAR(point.altitude, 390.0, 25.0);
    const auto state = sgp4.FindPosition(t);
    // The sub-satellite longitude is the inertial right ascension less the Greenwich angle,
    // wrapped to (-π, π].
    EXPECT_NEAR(point.longitude,
                orbit::SignedAngle(std::atan2(state.position.y, state.position.x) -
                                   t.GreenwichSiderealTime()),
                1e-12);

    // The combined query must equal propagating first and then asking the observer, exactly.
    const auto look = orbit::SatelliteLookAngle(sgp4, observer, t);
    const auto direct = observer.GetLookAngle(state);
    EXPECT_EQ(look.range, direct.range);
    EXPECT_EQ(look.elevation, direct.elevation);
}

} // namespace
