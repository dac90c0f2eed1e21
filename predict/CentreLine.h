// The traced transit centre line: ground points from which the station is seen in front of
// the centre of the Sun or the Moon, one a second. Kept from one nearby search to the next
// (the map pages read it when a row of the nearby list is chosen).
#pragma once

#include "orbit/DateTime.h"

#include <cstddef>
#include <vector>

namespace predict {

struct CentreLinePoint {
    double longitude = 0; // degrees, east positive
    double latitude = 0;  // degrees
    double altitude = 0;  // the body's altitude above the local horizon there, degrees
    orbit::DateTime time; // UTC
    double daylight = 0;  // lunar trace: 1 when the Sun is above the horizon there
};

class CentreLine {
public:
    static constexpr size_t kCapacity = 100000;
    CentreLine() { points_.reserve(kCapacity); }

    void Clear() { points_.clear(); }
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

private:
    std::vector<CentreLinePoint> points_;
};

} // namespace predict
