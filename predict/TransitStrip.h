// The ground strip of a transit: where the station can be seen on the disc of the Sun or the
// Moon at all, how far an observer stands from its centre line and in which direction, and
// how far the line may move with the element set's errors. Everything is taken from the
// linearised geometry around one instant, with the discs at the search's true sizes, so the
// strip is where the search itself would find a transit.
#pragma once

#include "orbit/Coordinates.h"
#include "orbit/DateTime.h"
#include "orbit/SGP4.h"
#include "predict/ElementAge.h"
#include "predict/TransitSearch.h"

#include <optional>
#include <string>

namespace predict {

// Everything but the observer's own closest approach and offset is taken at the foot of the
// perpendicular from the observer to the centre line.
struct TransitStrip {
    bool valid = false;         // false when station or body is below the horizon, or no crossing
    orbit::DateTime closestUtc; // closest approach of station and body centre seen from the observer
    double halfWidthKm = 0;     // centre line to where the station's disc just touches the body's
    double offsetKm = 0;        // observer to the centre line, across the line
    double offsetAzimuth = 0;   // rad from north: the way from the observer to the centre line
    double lineAzimuth = 0;     // rad from north: the way the centre point moves
    double lineSpeedKmPerS = 0; // how fast it moves along the ground
    // Sensitivities to a station position error of 1 km along the track, across it and
    // radially: how far the centre line moves to the right of its direction of motion (km),
    // and how much later the closest approach comes (s).
    double lineShiftKm[3] = {0, 0, 0};
    double timeShiftS[3] = {0, 0, 0};
    double stationSpeedKmPerS = 0; // inertial

    double WidthKm() const { return 2.0 * halfWidthKm; }
};

// The strip about the closest approach next to nearUtc (within two minutes), seen from
// observer (geodetic, radians, km), for a station of the given size (km). The station's and
// the body's places and sizes are those of the transit search. Never throws: a propagation
// failure gives an invalid strip.
TransitStrip StripAt(orbit::SGP4& sgp4, TransitBody body, const orbit::GeodeticPoint& observer,
                     const orbit::DateTime& nearUtc, double stationSizeKm);

// The calibrated bounds (about 95 %) from the element set's errors: kUncertaintySigmas times
// the root sum square of each part's error scale (ElementErrorAt) carried to the centre line
// across its direction (km) and to the closest approach in time (s).
double LineUncertaintyKm(const TransitStrip& strip, const PositionErrorRms& rms);
double TimeUncertaintyS(const TransitStrip& strip, const PositionErrorRms& rms);

// What a transit chaser reads first about one event: the strip at the observer, and the
// bounds from the element set's age at the event (none past 7 days: "误差很大").
struct ChaserNumbers {
    TransitStrip strip;
    double ageDays = 0;
    std::optional<PositionErrorRms> rms; // the error scale: half the calibrated bound
    double timeUncertaintyS = 0; // about 95%, when rms is known
    double lineUncertaintyKm = 0;
};
ChaserNumbers ChaserNumbersAt(orbit::SGP4& sgp4, TransitBody body,
                              const orbit::GeodeticPoint& observer, const orbit::DateTime& nearUtc,
                              double stationSizeKm);

// Past this age at an event the element set counts as expired: lists still show, marked.
inline constexpr double kExpiredAgeDays = 14.0;

// Every amount the chaser reads, rounded: one decimal below 10, whole numbers from there
// ("0.9", "9.9", "10", "196").
std::string AmountText(double v);
// A limit in days as the texts name it: "7", "14".
std::string LimitText(double days);
// An element set's age as the texts say it: "3.2天", "196天" (its magnitude).
std::string AgeDaysText(double ageDays);
// Past the model's reach: "轨道参数已9.3天,误差很大"; past kExpiredAgeDays "…,已过期".
std::string TooOldText(double ageDays);

// "时刻误差约±0.9秒 中心线误差约±0.4公里 带宽8.1公里"; past 7 days "轨道参数已9.3天,误差很大
// 带宽8.1公里"; empty when the strip is unknown.
std::string UncertaintyText(const ChaserNumbers& n);
// The way from the site to the centre line, as every output gives it: "中心线在本地东北12公里",
// or "本地在中心线上".
std::string SiteOffsetText(const TransitStrip& strip);

// The 16-point compass in Chinese ("北", "东北偏北", ..., "西北偏西"), the nearest point.
std::string CompassPoint(double azimuthRad);
// The pass picture's directions: "西北偏西升起 → 东南落下".
std::string PassDirectionText(double riseAzimuthRad, double setAzimuthRad);
// "东北 12km": compass point and distance (AmountText).
std::string DirectionDistanceText(double azimuthRad, double distanceKm);

// Initial great-circle bearing (rad from north, [0, 2 pi)) from the first point to the
// second; degrees in, longitudes east positive.
double BearingRad(double lon1Deg, double lat1Deg, double lon2Deg, double lat2Deg);

} // namespace predict
