// The traced transit centre line: ground points from which the station is seen in front of
// the centre of the Sun or the Moon, one a second, on the ground at the site's height. Kept
// from one nearby search to the next (the map pages read it when a row of the nearby list is
// chosen), with each crossing's exact closest approach to the site beside the points.
#pragma once

#include "orbit/DateTime.h"

#include <cstddef>
#include <vector>

namespace predict {

struct CentreLinePoint {
    double longitude = 0; // degrees, east positive
    double latitude = 0;  // degrees
    double altitude = 0;  // the body's altitude above the local horizon there, degrees
    double azimuth = 0;   // and its azimuth, degrees from north through east
    orbit::DateTime time; // UTC
    double daylight = 0;  // lunar trace: 1 when the Sun is above the horizon there
};

class CentreLine {
public:
    static constexpr size_t kCapacity = 100000;
    static constexpr size_t kClosestCapacity = 200;
    CentreLine()
    {
        points_.reserve(kCapacity);
        closest_.reserve(kClosestCapacity);
    }

    void Clear()
    {
        points_.clear();
        closest_.clear();
        heightKm_ = 0;
    }
    // False (and nothing added) once the capacity is reached.
    bool Append(const CentreLinePoint& p)
    {
        if (points_.size() >= kCapacity) return false;
        points_.push_back(p);
        return true;
    }
    bool Full() const { return points_.size() >= kCapacity; }
    size_t Count() const { return points_.size(); }
    const CentreLinePoint& operator[](size_t i) const { return points_[i]; }
    const std::vector<CentreLinePoint>& Points() const { return points_; }

    // The height above the ellipsoid the line was traced at, km.
    double HeightKm() const { return heightKm_; }
    void SetHeightKm(double km) { heightKm_ = km; }

    // The closest approaches of the crossings listed from this line, in time order; they lie
    // between the one-second points. False once the capacity is reached.
    bool AddClosest(const CentreLinePoint& p)
    {
        if (closest_.size() >= kClosestCapacity) return false;
        closest_.push_back(p);
        return true;
    }
    const std::vector<CentreLinePoint>& Closest() const { return closest_; }

private:
    std::vector<CentreLinePoint> points_;
    std::vector<CentreLinePoint> closest_;
    double heightKm_ = 0;
};

} // namespace predict
