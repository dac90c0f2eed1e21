// Solar and lunar transits: passes in which the station, seen from the site, crosses the
// disc of the Sun or the Moon, timed to a hundredth of a second.
#pragma once

#include "predict/Events.h"
#include "predict/SearchContext.h"

namespace predict {

inline constexpr double kMinBodyAltitude = 0.1745329251994329; // 10 degrees
// Within this separation (degrees) the scan steps by hundredths of a second: five times
// 16 arc-minutes, far outside any disc the station can touch.
inline constexpr double kFineZoneDeg = 1.3333333333333333;

// The discs at their true size. The Sun's semi-diameter is 959.63 arc-seconds at 1 au; the
// Moon's is that of a sphere of 1737.4 km seen from the site (14.7' to 16.8').
inline constexpr double kSunSemiDiameterAt1AuDeg = 959.63 / 3600.0;
inline constexpr double kAuKm = 149597870.7;
inline constexpr double kMoonMeanRadiusKm = 1737.4;
// The body's apparent radius (degrees) at its distance (km) from the site.
double BodySemiDiameterDeg(TransitBody body, double distanceKm);
// The station's apparent radius (degrees): half its size (km) at its range (km).
double StationRadiusDeg(double sizeKm, double rangeKm);

// The body's (north-based azimuth, altitude) for the site at a UTC instant, as BodyFromSite
// gives it.
void BodyAzimuthAltitude(const SearchContext& c, TransitBody body, const orbit::DateTime& utc,
                         double& azimuth, double& altitude);
// Angular separation (degrees) of the station from the body centre: the great-circle angle
// between the two directions.
double TransitSeparationDeg(double bodyAz, double bodyAlt, double stationAz, double stationAlt);

// What one step of a pass scan decides from the separation (degrees), the separation at
// which the two discs touch (degrees: the body's semi-diameter plus the station's radius)
// and the body's altitude (rad): a transit starts or ends here, and whether the next step
// is a hundredth of a second (the station is within the fine zone).
struct TransitStepResult {
    bool starts = false;
    bool ends = false;
    bool fine = false;
};
TransitStepResult TransitStep(double separationDeg, double touchDeg, double bodyAltitude,
                              bool inside);

struct TransitMeasure {
    double separationDeg = 180;
    double touchDeg = 0;         // the discs overlap at or below this separation
    double bodyAltitude = -1;    // rad
    double stationElevation = 0; // rad
};
struct PassScan {
    bool found = false;
    orbit::DateTime start, end;
    double endElevation = 0; // the station's, rad
};
// Scans one pass from rise to set in one-second steps (hundredths near the body) with the
// given measurement at each instant. A transit lasts while the discs overlap. At most one; one still in progress at the set
// is dropped. Outside a transit, skip(e) may pass over a step it knows cannot start one
// (the fast search's screen); the plain scan passes over none.
template <class Measure, class Skip>
PassScan ScanPass(const orbit::DateTime& rise, const orbit::DateTime& set, Measure&& measure,
                  Skip&& skip)
{
    PassScan scan;
    bool inside = false;
    const orbit::Duration second(orbit::TicksPerSecond);
    for (orbit::DateTime e = rise; e < set; e = e + second) {
        if (!inside && skip(e)) continue;
        const TransitMeasure m = measure(e);
        const TransitStepResult step =
            TransitStep(m.separationDeg, m.touchDeg, m.bodyAltitude, inside);
        if (step.ends) {
            scan.found = true;
            scan.end = e;
            scan.endElevation = m.stationElevation;
            return scan;
        }
        if (step.starts) {
            scan.start = e;
            inside = true;
        }
        if (step.fine) e = e.AddSeconds(-0.99);
    }
    return scan;
}
template <class Measure>
PassScan ScanPass(const orbit::DateTime& rise, const orbit::DateTime& set, Measure&& measure)
{
    return ScanPass(rise, set, measure, [](const orbit::DateTime&) { return false; });
}

// Transits from a start over 'days' days, at most kEventCapacity. The plain search steps
// through every second of every pass; it is kept as the reference for the fast search,
// which skips only work that cannot change the result.
TransitList TransitSearchPlain(const SearchContext& c, TransitBody body, orbit::DateTime start,
                               int days);
TransitList TransitSearch(const SearchContext& c, TransitBody body, orbit::DateTime start, int days);

} // namespace predict
