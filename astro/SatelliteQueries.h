// The target's position in the frames of the Sun and Moon: right ascension and declination
// (geocentric or from a site), horizon coordinates, and the point under it. Each query
// propagates and so may throw the propagator's exceptions.
#pragma once

#include "astro/Ephemeris.h"
#include "orbit/Coordinates.h"
#include "orbit/DateTime.h"
#include "orbit/Observer.h"
#include "orbit/SGP4.h"

namespace astro {

// (ra, dec, km) of the target's geocentric position vector.
SphericalPosition SatelliteRaDec(orbit::SGP4& sgp4, const orbit::DateTime& utc);

// (ra, dec, km) of the vector from a site on the ellipsoid to the target, the site taken at
// the same instant.
SphericalPosition SatelliteTopocentricRaDec(orbit::SGP4& sgp4, const orbit::DateTime& utc,
                                            double longitudeDeg, double latitudeDeg,
                                            double heightKm);

// (azimuth from north in [0, 2 pi), altitude, km): the direction from (longitude, latitude)
// at height 0, turned into the horizon of `site` as the Sun and Moon are.
SphericalPosition SatelliteHorizontal(orbit::SGP4& sgp4, const orbit::DateTime& utc,
                                      double longitudeDeg, double latitudeDeg, const Site& site);

// The point under the target (latitude, longitude in [-pi, pi), height km).
using orbit::SubSatellitePoint;

} // namespace astro
