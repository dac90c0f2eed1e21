// The cells of the three lists (passes, transits, nearby crossings) as the window's grid
// and the command line show them. This is where the searches' UTC instants become local
// clock readings: each time is read in the zone with the offset in force at that instant.
#pragma once

#include "orbit/Zone.h"
#include "predict/Events.h"
#include "predict/SearchContext.h"

#include <array>
#include <string>
#include <vector>

namespace lists {

// Seven columns; row 0 is the header. The last one holds what a chaser reads first: the
// pass's directions, or where the centre line lies and how sure and wide it is.
inline constexpr size_t kGridColumns = 7;
// The column of "推荐" and "误差很大"; its header says "已过期" over a list made with an
// expired element set.
inline constexpr size_t kFlagColumn = 5;
using GridRow = std::array<std::string, kGridColumns>;
using Grid = std::vector<GridRow>;

// The local date value (days since 1899-12-30) of a UTC instant; 0 for an unset one.
double LocalValue(const orbit::Zone& zone, const orbit::DateTime& utc);

// The date of a local value, or empty when the previous row showed the same day.
std::string DateCell(double local, bool firstRow, int& previousDay);
// "mid(from-to)" as local times of day: passes to the second, transits to the hundredth.
std::string SpanCell(const orbit::Zone& zone, const orbit::DateTime& mid,
                     const orbit::DateTime& from, const orbit::DateTime& to, int decimals);
// predict::WholeDegrees and "°".
std::string DegreesCell(double radians);
// The station's apparent size in whole arc-seconds (rounded) and "''".
std::string ApparentSizeCell(double sizeKm, double rangeKm);
// The row after the events: emptyText in column 0 when there are none, queryText (when not
// null) in column 1.
GridRow ClosingRow(bool noEvents, const char* emptyText, const char* queryText);
// The list was made with an expired element set (its header says "已过期").
bool IsExpired(const Grid& grid);

// A visible pass of whole-degree elevation E with the Sun at the given altitude.
bool IsRecommended(int elevationDeg, double sunAltitudeDeg);

Grid PassListCells(const predict::SearchContext& c, const orbit::Zone& zone,
                   const predict::PassList& list, bool onlyVisible);
// With the closing row; windowPrompts adds its offer of the nearby search (a click in the
// window), which text output leaves out.
Grid TransitListCells(const predict::SearchContext& c, const orbit::Zone& zone,
                      predict::TransitBody body, const predict::TransitList& list,
                      bool windowPrompts = true);
// With the closing row; windowPrompts adds its offer of the search at the site.
Grid NearbyListCells(const predict::SearchContext& c, const orbit::Zone& zone,
                     predict::TransitBody body, const predict::NearbyList& list,
                     bool windowPrompts = true);

} // namespace lists
