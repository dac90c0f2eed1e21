// Transits seen from near the site: the ground line from which the station crosses the
// centre of the Sun or the Moon, traced once a second, and its crossings near the site.
#pragma once

#include "predict/CentreLine.h"
#include "predict/EventRecord.h"
#include "predict/Progress.h"
#include "predict/SearchContext.h"
#include "predict/TransitSearch.h"

#include <functional>

namespace predict {

inline constexpr double kNearbyRadiusKm = 300.0;

// Traces the centre line from a local start over 'days' days into line; maxDistanceKm 0
// means no limit. Returns the number of points. The plain trace evaluates every second as
// the description of the search has it and is the reference for the fast one.
size_t TraceCentreLinePlain(const SearchContext& c, TransitBody body, orbit::DateTime startLocal,
                            int days, double maxDistanceKm, CentreLine& line, Progress& progress);
size_t TraceCentreLine(const SearchContext& c, TransitBody body, orbit::DateTime startLocal,
                       int days, double maxDistanceKm, CentreLine& line, Progress& progress);

// Groups the traced points into crossings and lists each crossing's point nearest the site.
int GroupCrossings(const SearchContext& c, TransitBody body, const CentreLine& line,
                   EventList& list);

// Trace and group. False when no point was traced. When writeOverview is given it is called
// with the traced line before grouping (the overview map page).
bool NearbyTransits(const SearchContext& c, TransitBody body, double startLocal, int days,
                    double maxDistanceKm, CentreLine& line, EventList& list, Progress& progress,
                    const std::function<void(const CentreLine&)>& writeOverview = {});

// Cells of the nearby list with its closing row.
Grid NearbyListCells(const SearchContext& c, TransitBody body, const EventList& list);

} // namespace predict
