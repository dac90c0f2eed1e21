#include "astro/SatelliteQueries.h"

#include "orbit/Observer.h"
#include "orbit/SGP4.h"
#include "orbit/Tle.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace astro;

namespace {

// The station's 2026-09-18 element set from the reference vectors.
orbit::SGP4 StationPropagator()
{
    return orbit::SGP4(
        orbit::Tle("CSS", "1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990",
                   "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703"));
}

} // namespace

TEST(SatelliteQueries, GeocentricAndTopocentricVectors)
{
    orbit::SGP4 sgp4 = StationPropagator();
    const orbit::DateTime t(2026, 9, 18, 12, 0, 0);
    const orbit::InertialState s = sgp4.FindPosition(t);
    const SphericalPosition geo = SatelliteRaDec(sgp4, t);
    EXPECT_NEAR(double(geo.distance), s.position.w, 1e-9);
    EXPECT_NEAR(double(geo.angle1),
                std::atan2(s.position.y, s.position.x) + (s.position.y < 0 ? double(kTwoPi) : 0),
                1e-12);
    EXPECT_NEAR(double(geo.angle2), std::asin(s.position.z / s.position.w), 1e-12);

    // From a site, the distance is the observer's slant range at the same instant.
    orbit::Observer observer(28, 120, 0.1);
    const orbit::LookAngle look = observer.GetLookAngle(s);
    const SphericalPosition topo = SatelliteTopocentricRaDec(sgp4, t, 120, 28, 0.1);
    EXPECT_NEAR(double(topo.distance), look.range, 1e-6);
}

TEST(SatelliteQueries, HorizontalAgreesWithTheObserverLookAngle)
{
    // Both use the geodetic latitude and the same mean sidereal time (whole seconds here),
    // so azimuth and elevation agree to rounding; the azimuth counts from the north.
    orbit::SGP4 sgp4 = StationPropagator();
    const Site site{120, 28, 0};
    orbit::Observer observer(site.latitudeDeg, site.longitudeDeg, 0);
    for (int minute = 0; minute < 1440; minute += 7) {
        const orbit::DateTime t = orbit::DateTime(2026, 9, 18, 0, 0, 0).AddMinutes(minute);
        const orbit::LookAngle look = observer.GetLookAngle(sgp4.FindPosition(t));
        const SphericalPosition h =
            SatelliteHorizontal(sgp4, t, site.longitudeDeg, site.latitudeDeg, site);
        SCOPED_TRACE(minute);
        EXPECT_NEAR(std::remainder(double(h.angle1) - look.azimuth, double(kTwoPi)), 0.0, 1e-7);
        EXPECT_NEAR(double(h.angle2), look.elevation, 1e-7);
        EXPECT_NEAR(double(h.distance), look.range, 1e-6);
        EXPECT_GE(h.angle1, 0.0L);
        EXPECT_LT(h.angle1, kTwoPi);
    }
}
