// Coordinate records shared by the propagator, the observer and their callers.
#pragma once

#include "orbit/Angles.h"
#include "orbit/DateTime.h"

#include <cmath>

namespace orbit {

// x, y, z and the magnitude w, kept in step by whoever computes the vector.
struct SpaceVector {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 0.0;

    SpaceVector() = default;
    SpaceVector(double xIn, double yIn, double zIn)
        : x(xIn), y(yIn), z(zIn), w(std::sqrt(xIn * xIn + yIn * yIn + zIn * zIn))
    {
    }
    double Dot(const SpaceVector& o) const { return x * o.x + y * o.y + z * o.z; }
    SpaceVector operator-(const SpaceVector& o) const
    {
        return SpaceVector(x - o.x, y - o.y, z - o.z);
    }
};

// Instant (UTC), position km and velocity km/s in the true-equator, mean-equinox frame.
struct InertialState {
    DateTime time;
    SpaceVector position;
    SpaceVector velocity;
};

struct GeodeticPoint {
    double latitude = 0.0;  // rad, geodetic, north positive
    double longitude = 0.0; // rad, east positive
    double altitude = 0.0;  // km above the ellipsoid

    GeodeticPoint() = default;
    GeodeticPoint(double lat, double lon, double altKm, bool inDegrees)
        : latitude(inDegrees ? DegreesToRadians(lat) : lat),
          longitude(inDegrees ? DegreesToRadians(lon) : lon), altitude(altKm)
    {
    }
};

struct LookAngle {
    double azimuth = 0.0;   // rad from north through east, [0, 2pi)
    double elevation = 0.0; // rad
    double range = 0.0;     // km
    double rangeRate = 0.0; // km/s, positive while the distance grows
};

} // namespace orbit
