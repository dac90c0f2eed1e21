// The world map of the map area: night side darkened, day/night boundary, site, the
// station's sub-point with its ground track an hour back and ahead, time and mode caption.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "charts/WorldMap.h"
#include "orbit/SGP4.h"
#include "platform/Canvas.h"
#include "tracking/TrackingState.h"

namespace charts {

struct SubSolar {
    double longitude = 0;   // rad, (-pi, pi]
    double declination = 0; // rad: the sub-solar latitude
};

// For a date value that holds UTC.
SubSolar SubSolarPoint(double utcTime);

// Longitude of the boundary at latitude phi on the east or west branch; false when the
// parallel lies wholly in day or in night.
bool BoundaryLongitude(double phi, double declination, double subSolarLongitude, bool east,
                       double& longitude);

// The night polygon in pixels of a map of width Wm + 1 and height Hm + 1, closing points
// included, into polygon (cleared first).
void NightPolygon(const SubSolar& sun, int Wm, int Hm, std::vector<platform::Point>& polygon);

inline constexpr int kTrackPoints = 60;
inline constexpr int kTrackPositions = 501;

struct GroundTrack {
    std::array<double, kTrackPoints> longitude{}, latitude{}; // rad
    int count = 0;
    int positions = 0; // computed, at most 501
};

// From a UTC date value backward (past) or forward; stops early if the propagator fails.
void ComputeGroundTrack(orbit::SGP4& sgp4, double utcValue, bool forward, GroundTrack& track);

// The past track as a line that breaks where the track leaves one edge of the map and
// enters at the other; the future track as dots. Current pen and brush.
void DrawTrackLine(platform::Canvas& canvas, const GroundTrack& track, int Wm, int Hm);
void DrawTrackDots(platform::Canvas& canvas, const GroundTrack& track, int Wm, int Hm);

// Mode caption of the map: "实时", "预报 5倍速", "凌日", "凌月", or empty.
std::string_view ModeCaption(int viewMode);

// Reused between drawings so a tick allocates nothing.
struct MapLayers {
    platform::Bitmap32 nightMask;
    std::vector<platform::Point> polygon;
    GroundTrack past, future;
};

// Draws the whole map into canvas (normally 750 × 375) for the local time shown as
// timeText; the site and track come from the tracking state, which may lack its
// tracking objects (then no station is drawn).
void DrawWorldMap(platform::Canvas& canvas, const platform::Bitmap32& mapImage, MapLayers& layers,
                  tracking::TrackingState& state, double localTime, std::string_view timeText,
                  int viewMode);

} // namespace charts
