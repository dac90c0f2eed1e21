// The sky chart: horizon circle, constellation figures, Sun, Moon and planets, drawn in
// the azimuthal projection whose centre is the zenith. Also the background of the picture
// area in every view mode.
#pragma once

#include "charts/ChartState.h"
#include "charts/StarData.h"
#include "platform/Canvas.h"

namespace charts {

// Colours of the chart.
inline constexpr platform::Color kWhite = platform::Rgb(255, 255, 255);
inline constexpr platform::Color kBlack = platform::Rgb(0, 0, 0);
inline constexpr platform::Color kBlue = platform::Rgb(0, 0, 255);
inline constexpr platform::Color kRed = platform::Rgb(255, 0, 0);
inline constexpr platform::Color kGrey = platform::Rgb(128, 128, 128);
inline constexpr platform::Color kSilver = platform::Rgb(192, 192, 192);
inline constexpr platform::Color kOlive = platform::Rgb(160, 160, 0);
inline constexpr platform::Color kGreen = platform::Rgb(0, 128, 0);
inline constexpr const char* kChartFace = "微软雅黑";

struct SkyPoint {
    int x = 0, y = 0;
    bool aboveHorizon = false; // false: x and y are 0
};

// A right ascension and declination (radians) on the chart last drawn.
SkyPoint ProjectSky(const SkyProjection& projection, double rightAscension, double declination);
// The same from azimuth (from the south through the west) and altitude: the zenith at the
// centre, the horizon on the circle, nothing below it.
SkyPoint ProjectHorizontal(const SkyProjection& projection, double azimuthFromSouth,
                           double altitude);

// trunc(6 - magnitude): 0 or less for magnitude 6 and fainter (such stars get no dot).
int DotRadius(double magnitude);

// Geocentric ecliptic and apparent equatorial positions of the nine bodies for T (Julian
// centuries from J2000, UTC); the Moon seen from the site at height 0.
void ComputeBodyPositions(BodyList& bodies, double T, double latitudeDeg, double siderealHours);

// The Moon symbol: outline of the lit side and the terminator, for d = Moon's minus Sun's
// ecliptic longitude. Pen as set by the caller.
void DrawMoonSymbol(platform::Canvas& canvas, int x, int y, int r, double elongation);

// Latitude in degrees, local sidereal time in hours, T in Julian centuries from J2000.
// Leaves the projection in chart.projection. When the figures could not be loaded, the
// catalogue's stars with a dot are drawn on their own, so the sky is still recognisable.
void DrawStarChart(platform::Canvas& canvas, int width, int height, double latitudeDeg,
                   double siderealHours, double T, int s, SkyChart& chart,
                   const StarCatalog* catalog = nullptr);

// Background of the picture area for a local date value: the star chart in modes 0 and 1
// (clearing the picture title), the Sun or Moon disc view in modes 2 and 3.
void DrawSkyArea(platform::Canvas& canvas, int width, int height, double time, int s,
                 ChartState& state);

} // namespace charts
