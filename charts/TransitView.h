// The selected event's path and the station's momentary position, on the sky chart or on
// the magnified disc of the Sun or Moon, and the Moon disc with its phase.
#pragma once

#include <optional>

#include "charts/ChartState.h"
#include "orbit/DateTime.h"
#include "platform/Canvas.h"

namespace charts {

struct StationLook {
    double azimuth = 0;   // rad from north through east
    double elevation = 0; // rad
    double range = 0;     // km
};

// The station seen from the point (longitude, latitude in degrees, height 0), turned into
// the horizon of the observation site. Empty when the propagator fails.
std::optional<StationLook> LookFromPoint(const ChartState& state, const orbit::DateTime& utc,
                                         double longitudeDeg, double latitudeDeg);

struct ViewPosition {
    int x = 0, y = 0;
    StationLook look;
};

// Station on the chart (modes 0, 1; seen from the crossing's centre point when one is
// given) or on the disc (modes 2, 3) at a UTC instant. Empty when the propagator fails or
// the state has no tracking objects.
std::optional<ViewPosition> ChartPosition(const ChartState& state, const orbit::DateTime& utc,
                                          int cx, int cy, int R,
                                          const predict::NearbyCrossing* crossing);
// On the disc, R stands for the body's true semi-diameter at that instant, the size the
// transit search gives it.
std::optional<ViewPosition> DiscPosition(const ChartState& state, const orbit::DateTime& utc, int cx,
                                         int cy, int R);

// Path of the row: a pass as a line on the chart (its visible stretch green and thick), a
// transit as a line across the disc, each with an arrowhead in the direction of motion.
void DrawEventTrack(platform::Canvas& canvas, int cx, int cy, int R, int row, bool visibleFlag,
                    int s, ChartState& state);

// Arrowhead at the middle of points[i0..i1] with the current pen.
void DrawArrowhead(platform::Canvas& canvas, const std::vector<platform::Point>& points, size_t i0,
                   size_t i1, int s);

// The station as a dot at local time t with its distance, brightness or size, and altitude
// (row -1: the dot only). The texts do not scale.
void DrawStationMarker(platform::Canvas& canvas, double t, int cx, int cy, int R, int row,
                       ChartState& state);

// The Moon's disc as seen from the site at local time t, zenith up: dotted outline, bright
// limb and terminator.
void DrawMoonDisc(platform::Canvas& canvas, int width, int height, double t, int s,
                  ChartState& state);

// The time of day of a local date value with milliseconds, "18:00:05.045".
std::string TimeWithMilliseconds(double value);

} // namespace charts
