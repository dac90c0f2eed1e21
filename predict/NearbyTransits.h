// Transits seen from near the site: the ground line from which the station crosses the
// centre of the Sun or the Moon, traced once a second, and its crossings near the site.
#pragma once

#include "predict/CentreLine.h"
#include "predict/Events.h"
#include "predict/Progress.h"
#include "predict/SearchContext.h"
#include "predict/TransitSearch.h"

#include <functional>

namespace predict {

inline constexpr double kNearbyRadiusKm = 300.0;

// Traces the centre line from a start over 'days' days into line, on the ground at the site's
// height; maxDistanceKm 0 means no limit. Returns the number of points. The plain trace
// evaluates every second and is the reference for the fast one.
size_t TraceCentreLinePlain(const SearchContext& c, TransitBody body, orbit::DateTime start,
                            int days, double maxDistanceKm, CentreLine& line, Progress& progress);
size_t TraceCentreLine(const SearchContext& c, TransitBody body, orbit::DateTime start, int days,
                       double maxDistanceKm, CentreLine& line, Progress& progress);

// Groups the traced points into crossings and lists each crossing's closest approach to the
// site (at most kEventCapacity): a few steps of a minimiser between the traced neighbours of
// its nearest traced point, so a row does not depend on where the one-second grid fell.
NearbyList GroupCrossings(const SearchContext& c, TransitBody body, const CentreLine& line);

// Trace and group; empty when no point was traced. The closest approaches are kept in the
// line beside its points (the crossing map pages draw them). When writeOverview is given it
// is called with the traced line before grouping (the overview map page).
NearbyList NearbyTransits(const SearchContext& c, TransitBody body, orbit::DateTime start, int days,
                          double maxDistanceKm, CentreLine& line, Progress& progress,
                          const std::function<void(const CentreLine&)>& writeOverview = {});

} // namespace predict
