/*
 * Straight-line and sphere geometry for transits, done in Cartesian coordinates built from the
 * ephemeris's spherical positions. The centre-line hit and the Sun's visibility both rest on the
 * distance from the Earth's centre to a line and the foot of its perpendicular. Ground and slant
 * distances place both points on spheres about the same centre.
 */
#include "predict/TransitGeometry.h"

#include <cmath>

namespace predict {

namespace {

using astro::Cartesian;

Cartesian Sub(const Cartesian& a, const Cartesian& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Cartesian Cross(const Cartesian& a, const Cartesian& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
long double Norm(const Cartesian& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}

Cartesian OnSphere(long double lonDeg, long double latDeg, long double radius)
{
    const long double d2r = astro::kPi / 180.0L;
    return astro::SphericalToCartesian({lonDeg * d2r, latDeg * d2r, radius});
}

} // namespace

SphereHit LineHitsSphere(const astro::SphericalPosition& p1, const astro::SphericalPosition& p2,
                         long double radiusKm)
{
    const long double r = radiusKm == 0 ? kGroundSphereKm : radiusKm;
    const Cartesian a = astro::SphericalToCartesian(p1);
    const Cartesian b = astro::SphericalToCartesian(p2);
    const Cartesian ab = Sub(b, a);
    const long double length = Norm(ab);
    SphereHit result;
    // Coincident points give no direction, so there is no line to test.
    if (length == 0) return result;
    // |a × b| / |b − a| is the distance from the Earth's centre to the line.
    const long double d = Norm(Cross(a, b)) / length;
    if (d > r) return result;
    const long double na = Norm(a);
    // s is the distance from P1 along the line to the foot of the perpendicular; the clamp keeps
    // rounding from taking a root of a negative.
    const long double s = std::sqrt(std::max(0.0L, na * na - d * d));
    if (length > s) return result; // P2 lies beyond the foot of the perpendicular
    const long double h = std::sqrt(r * r - d * d);
    // h is half the chord inside the sphere, so s − h from P1 reaches the near crossing; k
    // expresses that as a fraction of P1→P2.
    const long double k = (s - h) / length;
    result.hit = true;
    result.point = astro::CartesianToSpherical({a.x + ab.x * k, a.y + ab.y * k, a.z + ab.z * k});
    // At the crossing, the sine of the angle to the horizontal is h/r and its cosine is d/r; a
    // line through the centre (d = 0) gives π/2.
    result.elevation = std::atan2(h, d);
    return result;
}

bool SunAboveHorizonAt(const astro::SphericalPosition& sun, const astro::SphericalPosition& ground)
{
    const Cartesian s = astro::SphericalToCartesian(sun);
    const Cartesian g = astro::SphericalToCartesian(ground);
    const long double sg = Norm(Sub(g, s));
    const long double d = Norm(Cross(s, g)) / sg;
    if (d > kGroundSphereKm) return true;
    const long double ns = Norm(s);
    const long double n = std::sqrt(std::max(0.0L, ns * ns - d * d));
    // The line is blocked when the foot of the perpendicular lies between the Sun and the ground
    // point, that is, when the foot is nearer the Sun than the ground point is.
    return !(n < sg);
}

long double GroundDistance(long double lon1, long double lat1, long double lon2, long double lat2)
{
    const long double c =
        Norm(Sub(OnSphere(lon1, lat1, kGroundSphereKm), OnSphere(lon2, lat2, kGroundSphereKm)));
    // The chord becomes an arc; the clamp guards against rounding above 1. For antipodes the chord
    // is 2R, giving an arc of πR ≈ 20012 km.
    return 2.0L * kGroundSphereKm * std::asin(std::min(1.0L, c / (2.0L * kGroundSphereKm)));
}

long double SlantDistance(long double lon1, long double lat1, long double h1, long double lon2,
                          long double lat2, long double h2)
{
    // This is the straight chord between the two points, not a path along the surface.
    return Norm(Sub(OnSphere(lon1, lat1, kGroundSphereKm + h1),
                    OnSphere(lon2, lat2, kGroundSphereKm + h2)));
}

} // namespace predict
