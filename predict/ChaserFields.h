// The chaser's numbers on the events of a list, added after its search (never in the
// searches' per-step code): for transits and crossings the strip's width, the bounds from
// the element set's age and where the line lies from the site; for passes the azimuths.
// The window and the command-line program both call these, so they show the same numbers.
#pragma once

#include "predict/Events.h"
#include "predict/SearchContext.h"

#include <string>

namespace predict {

// Transits over the site: the strip about each middle, seen from the site.
void AddChaserNumbers(const SearchContext& c, TransitList& list);
// Crossings near the site: the strip at each crossing point (at the site's height), and
// the bearing from the site to the point.
void AddChaserNumbers(const SearchContext& c, NearbyList& list);
// Passes: the station's azimuth at each of the pass's instants that is set.
void AddChaserNumbers(const SearchContext& c, PassList& list);
void AddChaserNumbers(const SearchContext& c, EventLists& lists);

// The texts of the filled fields; empty when the strip is unknown.
// "时刻误差约±0.9秒 中心线误差约±0.4公里 带宽8.1公里" (past 7 days "…误差很大 带宽8.1公里").
std::string UncertaintyText(const ChaserBounds& b);
// "本地在中心线西南12公里" (the site as seen from the line).
std::string SiteOffsetText(const TransitEvent& e);
// The transit list's and picture's line: site offset, then the bounds.
std::string ChaserText(const TransitEvent& e);
// "东北 123km 时刻误差约±…": the way from the site to the crossing point, then the bounds.
std::string ChaserText(const NearbyCrossing& e);
// "西北偏西升起 → 东南落下"; empty when the azimuths are unknown.
std::string PassDirectionText(const PassEvent& e);

} // namespace predict
