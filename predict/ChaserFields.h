// The chaser's numbers on the events of a list, added after its search (never in the
// searches' per-step code): for transits and crossings the strip's width, the bounds from
// the element set's age and where the line lies from the site; for passes the azimuths.
// The window and the command-line program both call these, so they show the same numbers.
#pragma once

#include "orbit/SGP4.h"
#include "orbit/Zone.h"
#include "predict/Events.h"
#include "predict/SearchContext.h"

#include <string>

namespace predict {

// Transits over the site: the strip about each middle, seen from the site.
void AddChaserNumbers(const SearchContext& c, TransitList& list);
// Crossings near the site: the strip at each crossing point (at the site's height), and
// the bearing from the site to the point.
void AddChaserNumbers(const SearchContext& c, NearbyList& list);
// Passes: the station's azimuth at each of the pass's instants that is set, and the
// element set's age and time bound at the peak.
void AddChaserNumbers(const SearchContext& c, PassList& list);
void AddChaserNumbers(const SearchContext& c, EventLists& lists);

// The instant rounded to a number of decimals of a second.
orbit::DateTime Rounded(const orbit::DateTime& utc, int decimals);
// "10:59:30.54": the local clock reading with decimals of a second, rounded, as every list,
// picture and calendar entry shows it; empty for an unset instant.
std::string ClockText(const orbit::DateTime& utc, const orbit::Zone& zone, int decimals);
// Every angle the lists, pictures and calendar show: whole degrees, rounded.
int WholeDegrees(double radians);

// The element-age model's bound on an event's time, the number `uncertainty --age` prints:
// 2 RMS along the track over the station's speed (km/s); NaN past the model's reach.
double AgeTimeUncertaintyS(double ageDays, double speedKmPerS);
// The station's inertial speed at an instant (km/s); NaN when it does not propagate.
double StationSpeedKmPerS(orbit::SGP4& sgp4, const orbit::DateTime& utc);
// Past the model's reach at this age (7 days): no bound, "误差很大". False for an unknown age.
bool BeyondModel(double ageDays);
bool Expired(double ageDays); // past kExpiredAgeDays

// The one sentence on an element set's age, for the status line and the CLI's words:
// "轨道参数已3.2天,时刻误差约±5.0秒", past 7 days TooOldText.
std::string AgeSentence(double ageDays, double speedKmPerS);
// The age label's tooltip: the model's bounds after one, three and seven days.
std::string AgeToolTip(double speedKmPerS);
// The header of a list computed with an expired set: "已过期" (in red in the window).
inline constexpr const char* kExpiredMark = "已过期";
// The status line after such a list: what the user reads and does.
std::string ExpiredStatusText(double ageDays);

// The texts of the filled fields; empty when the strip is unknown.
// "时刻误差约±0.9秒 中心线误差约±0.4公里 带宽8.1公里" (past 7 days "…误差很大 带宽8.1公里").
std::string UncertaintyText(const ChaserBounds& b);
// How well the site must be known for the strip: a fifth of its half-width,
// "位置需要精确到0.7公里(带宽7.2公里)"; empty when the strip is unknown.
inline constexpr double kSitePrecisionOfHalfWidth = 0.2;
std::string SitePrecisionText(const ChaserBounds& b);
// "中心线在本地东北12公里": the way from the site to the line.
std::string SiteOffsetText(const TransitEvent& e);
// The transit list's and picture's line: site offset, then the bounds.
std::string ChaserText(const TransitEvent& e);
// "东北 123km 时刻误差约±…": the way from the site to the crossing point, then the bounds.
std::string ChaserText(const NearbyCrossing& e);
// "西北偏西升起 → 东南落下"; empty when the azimuths are unknown.
std::string PassDirectionText(const PassEvent& e);
// "时刻误差约±1.7秒", past 7 days TooOldText; empty when the age is unknown.
std::string PassAgeText(const PassEvent& e);
// The pass list's last column: directions, then the age text.
std::string ChaserText(const PassEvent& e);

} // namespace predict
