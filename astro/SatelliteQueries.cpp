/*
 * Gives the target's SGP4 position in the same spherical frames as the Sun and Moon. Each query
 * propagates to the instant and converts the vector with CartesianToSpherical; the horizon query
 * feeds the topocentric result to BodyHorizontal.
 */
#include "astro/SatelliteQueries.h"

namespace astro {

SphericalPosition SatelliteRaDec(orbit::SGP4& sgp4, const orbit::DateTime& utc)
{
    const orbit::InertialState s = sgp4.FindPosition(utc);
    return CartesianToSpherical({s.position.x, s.position.y, s.position.z});
}

SphericalPosition SatelliteTopocentricRaDec(orbit::SGP4& sgp4, const orbit::DateTime& utc,
                                            double longitudeDeg, double latitudeDeg,
                                            double heightKm)
{
    const orbit::InertialState target = sgp4.FindPosition(utc);
    const orbit::InertialState site = orbit::SiteInertialState(
        orbit::GeodeticPoint(latitudeDeg, longitudeDeg, heightKm, true), utc);
    // The site vector is taken at the same instant, so the difference is the line of sight from
    // the site; the subtraction is done in long double.
    return CartesianToSpherical({(long double)target.position.x - site.position.x,
                                 (long double)target.position.y - site.position.y,
                                 (long double)target.position.z - site.position.z});
}

SphericalPosition SatelliteHorizontal(orbit::SGP4& sgp4, const orbit::DateTime& utc,
                                      double longitudeDeg, double latitudeDeg, const Site& site)
{
    // The viewpoint comes from longitudeDeg and latitudeDeg at height 0; site only sets the
    // sidereal time and horizon used for the turn.
    SphericalPosition h = BodyHorizontal(
        utc, SatelliteTopocentricRaDec(sgp4, utc, longitudeDeg, latitudeDeg, 0.0), site);
    h.angle1 = NormalizeAngle(h.angle1 + kPi); // from the south to from the north
    return h;
}

} // namespace astro
