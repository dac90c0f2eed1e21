// Observation site, look angles, and the geodetic <-> inertial conversions on the
// WGS-72 ellipsoid.
#pragma once

#include "orbit/Coordinates.h"
#include "orbit/DateTime.h"

namespace orbit {

class SGP4;

// Sidereal rotation of the earth, rad/s.
inline constexpr double kEarthRotationRadPerSec = kTwoPi * 1.00273790934 / 86400.0;

// Inertial position and velocity of a point fixed on the rotating earth.
InertialState SiteInertialState(const GeodeticPoint& site, const DateTime& time);

// Geodetic point under an inertial position; longitude in [-pi, pi).
GeodeticPoint InertialToGeodetic(const InertialState& state);

class Observer {
public:
    Observer(double latitudeDeg, double longitudeDeg, double altitudeKm);
    explicit Observer(const GeodeticPoint& site);

    // Not const: the site's inertial state is cached per instant.
    LookAngle GetLookAngle(const InertialState& target);

    const GeodeticPoint& Location() const { return site_; }
    const InertialState& SiteState() const { return siteState_; }

private:
    void UpdateSiteState(const DateTime& time);

    GeodeticPoint site_;
    InertialState siteState_;
};

// The target's look angle from the observer at a UTC instant (propagator exceptions pass).
LookAngle SatelliteLookAngle(SGP4& sgp4, Observer& observer, const DateTime& time);
// The point under the target at a UTC instant.
GeodeticPoint SubSatellitePoint(SGP4& sgp4, const DateTime& time);

} // namespace orbit
