// Solar and lunar transits: passes in which the station, seen from the site, crosses the
// disc of the Sun or the Moon, timed to a hundredth of a second.
#pragma once

#include "predict/EventRecord.h"
#include "predict/SearchContext.h"

namespace predict {

enum class TransitBody { Sun, Moon };

inline constexpr double kDiscRadiusDeg = 0.26666666666666666;  // 16 arc-minutes, both bodies
inline constexpr double kMinBodyAltitude = 0.1745329251994329; // 10 degrees

// The body's (north-based azimuth, altitude) for the site at a UTC instant: the Sun from
// the 10-term series, the Moon topocentric.
void BodyAzimuthAltitude(const SearchContext& c, TransitBody body, const orbit::DateTime& utc,
                         double& azimuth, double& altitude);
// Angular separation (degrees) of the station from the body centre as the search measures it.
double TransitSeparationDeg(double bodyAz, double bodyAlt, double stationAz, double stationAlt);

// Transits from a local start over 'days' days (local zone times on return). The plain
// search steps through every pass as the description of the list has it; it is kept as the
// reference for the fast search, which skips only work that cannot change the result.
int TransitSearchPlain(const SearchContext& c, TransitBody body, orbit::DateTime startLocal,
                       SearchRecord* list, int capacity, int days);
int TransitSearch(const SearchContext& c, TransitBody body, orbit::DateTime startLocal,
                  SearchRecord* list, int capacity, int days);

// Framework-date form: fills the event list (slots 1-8, and 13 for the Moon).
int TransitSearch(const SearchContext& c, TransitBody body, double startLocal, EventList& list);

// Cells of the transit list: header, one row per transit, and the closing row that offers
// the nearby search.
Grid TransitListCells(const SearchContext& c, TransitBody body, const EventList& list);

} // namespace predict
