/*
 * Places an observation site on the WGS-72 ellipsoid and measures targets from it.
 * SiteInertialState turns a geodetic point and an instant into a rotating-earth position and
 * velocity. InertialToGeodetic goes the other way by iterating on latitude. Observer keeps the
 * site and a one-instant cache of its inertial state; GetLookAngle refreshes that cache and then
 * rotates the site-to-target range into south-east-zenith axes. The free functions feed propagator
 * states into these, and any exception the propagator throws passes through to the caller.
 */
#include "orbit/Observer.h"

#include "orbit/Angles.h"
#include "orbit/SGP4.h"

#include <algorithm>
#include <cmath>

namespace orbit {

namespace {

// This is e², the square of the ellipsoid's eccentricity, equal to f(2 - f); the expression f(f -
// 2) used below is its negative.
constexpr double kE2 = kEarthFlattening * (2.0 - kEarthFlattening);

} // namespace

InertialState SiteInertialState(const GeodeticPoint& site, const DateTime& time)
{
    const double theta = time.LocalSiderealTime(site.longitude);
    const double sinLat = std::sin(site.latitude);
    const double cosLat = std::cos(site.latitude);
    // c is 1/sqrt(1 - e² sin² lat), the prime-vertical radius in units of the equatorial radius. s
    // scales it by (1 - f)² for the polar component.
    const double c =
        1.0 / std::sqrt(1.0 + kEarthFlattening * (kEarthFlattening - 2.0) * sinLat * sinLat);
    const double s = (1.0 - kEarthFlattening) * (1.0 - kEarthFlattening) * c;
    const double achcp = (kEarthRadiusKm * c + site.altitude) * cosLat;
    InertialState state;
    state.time = time;
    state.position = SpaceVector(achcp * std::cos(theta), achcp * std::sin(theta),
                                 (kEarthRadiusKm * s + site.altitude) * sinLat);
    // The velocity is the earth's rotation vector crossed with the position, so only x and y move
    // and the z rate is zero.
    state.velocity = SpaceVector(-kEarthRotationRadPerSec * state.position.y,
                                 kEarthRotationRadPerSec * state.position.x, 0.0);
    return state;
}

GeodeticPoint InertialToGeodetic(const InertialState& state)
{
    const SpaceVector& p = state.position;
    const double theta = QuadrantArcTangent(p.y, p.x);
    GeodeticPoint point;
    // The longitude is the inertial angle minus the Greenwich sidereal angle, wrapped by
    // SignedAngle.
    point.longitude = SignedAngle(theta - state.time.GreenwichSiderealTime());
    const double r = std::sqrt(p.x * p.x + p.y * p.y);
    if (r == 0.0) {
        // On the axis the iteration would settle on 3pi/2 for the south pole, and the
        // height formula divides by cos(lat) = 0.
        point.latitude = p.z >= 0.0 ? kPi / 2.0 : -kPi / 2.0;
        const double c = 1.0 / std::sqrt(1.0 - kE2);
        // The subtracted term equals a·sqrt(1 - e²) = a(1 - f), about 6356.75 km, so a point at
        // |z| = 6356.75 km gets a height near 0.
        point.altitude = std::fabs(p.z) - kEarthRadiusKm * c * (1.0 - kE2);
        return point;
    }
    // Starts from the geocentric latitude and adds the ellipsoid term each pass. It stops after
    // ten passes or when a step changes the latitude by less than 1e-10 rad. The c from the last
    // pass feeds the height.
    double lat = QuadrantArcTangent(p.z, r);
    double c = 1.0;
    for (int i = 0; i < 10; ++i) {
        const double sinLat = std::sin(lat);
        c = 1.0 / std::sqrt(1.0 - kE2 * sinLat * sinLat);
        const double next = QuadrantArcTangent(p.z + kEarthRadiusKm * c * kE2 * sinLat, r);
        const bool converged = std::fabs(next - lat) < 1e-10;
        lat = next;
        if (converged) break;
    }
    point.latitude = lat;
    point.altitude = r / std::cos(lat) - kEarthRadiusKm * c;
    return point;
}

Observer::Observer(double latitudeDeg, double longitudeDeg, double altitudeKm)
    : Observer(GeodeticPoint(latitudeDeg, longitudeDeg, altitudeKm, true))
{
}

Observer::Observer(const GeodeticPoint& site)
    : site_(site), siteState_(SiteInertialState(site, DateTime()))
{
    // The cache is filled for its starting instant, so a first query at that very
    // instant does not use an empty site state.
}

void Observer::UpdateSiteState(const DateTime& time)
{
    // This is a one-entry cache: repeated queries for the same instant reuse the site state, and
    // any other instant recomputes it.
    if (siteState_.time != time) siteState_ = SiteInertialState(site_, time);
}

LookAngle Observer::GetLookAngle(const InertialState& target)
{
    UpdateSiteState(target.time);

    const SpaceVector range = target.position - siteState_.position;
    const SpaceVector rate = target.velocity - siteState_.velocity;
    const double theta = target.time.LocalSiderealTime(site_.longitude);
    const double sinLat = std::sin(site_.latitude);
    const double cosLat = std::cos(site_.latitude);
    const double sinTheta = std::sin(theta);
    const double cosTheta = std::cos(theta);

    // These are the range components along south, east and zenith at the site, found by rotating
    // through the local sidereal angle and the latitude.
    const double topS =
        sinLat * cosTheta * range.x + sinLat * sinTheta * range.y - cosLat * range.z;
    const double topE = -sinTheta * range.x + cosTheta * range.y;
    const double topZ =
        cosLat * cosTheta * range.x + cosLat * sinTheta * range.y + sinLat * range.z;

    LookAngle look;
    if (topS == 0.0) {
        // atan(-E/S) would take its quadrant from the sign of a zero.
        look.azimuth = topE > 0.0 ? kPi / 2.0 : (topE < 0.0 ? 3.0 * kPi / 2.0 : 0.0);
    } else {
        // Due south (S > 0, E = 0) gives atan(-0) + pi = pi, and due north (S < 0, E = 0) gives 0.
        // Negative results are wrapped by adding 2pi.
        double az = std::atan(-topE / topS);
        if (topS > 0.0) az += kPi;
        if (az < 0.0) az += kTwoPi;
        // A tiny negative angle plus 2pi rounds to 2pi: due north is 0.
        if (az >= kTwoPi || az == 0.0) az = 0.0;
        look.azimuth = az;
    }
    look.range = range.w;
    // A zero range leaves the elevation and range rate at 0 instead of dividing by zero. The clamp
    // stops rounding from pushing asin outside its domain.
    if (range.w > 0.0) {
        look.elevation = std::asin(std::clamp(topZ / range.w, -1.0, 1.0));
        // The range rate is the relative velocity projected on the line of sight.
        look.rangeRate = range.Dot(rate) / range.w;
    }
    return look;
}

LookAngle SatelliteLookAngle(SGP4& sgp4, Observer& observer, const DateTime& time)
{
    return observer.GetLookAngle(sgp4.FindPosition(time));
}

GeodeticPoint SubSatellitePoint(SGP4& sgp4, const DateTime& time)
{
    return InertialToGeodetic(sgp4.FindPosition(time));
}

} // namespace orbit
