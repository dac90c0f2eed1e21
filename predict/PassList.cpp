/*
 * Builds the pass table. The local-time entry runs the search and copies its records into an
 * EventList. PassListCells turns that list into a header row plus one row per pass. Visible passes
 * get their visible span, peak elevation and a magnitude from the peak range, plus a
 * recommendation mark when the pass is high and the sky dark enough.
 */
#include "platform/FrameworkDate.h"
#include "platform/Text.h"
#include "predict/PassSearch.h"
#include "tracking/TrackingState.h"

#include <cmath>

namespace predict {

int PassSearch(const SearchContext& c, double startLocal, EventList& list, bool onlyVisible)
{
    SearchRecord found[kEventCapacity];
    const int n = PassSearch(c, platform::FromFrameworkDate(startLocal), found, kEventCapacity,
                             kSearchDays, onlyVisible);
    list.Clear();
    for (int i = 0; i < n; ++i) list.records[size_t(i)] = ToEventRecord(found[i]);
    list.count = n;
    return n;
}

namespace {

// Sun's altitude (degrees) at a local moment, from the full series as the sky chart has it.
double SunAltitudeDeg(const SearchContext& c, double local)
{
    const orbit::DateTime utc = platform::LocalToUtc(local, c.site.zoneHours);
    const auto sun = astro::BodyHorizontal(utc, astro::SunEquatorial(utc, -1), c.site);
    return double(sun.angle2) * 180.0 / M_PI;
}

} // namespace

bool IsRecommended(int elevationDeg, double sunAltitudeDeg)
{
    if (elevationDeg < 30) return false;
    // Adds a half and truncates. A Sun at -8.6 degrees gives -8, which is recommended from 30
    // degrees up; -6.6 gives -6, which is recommended only from 60 degrees up.
    const int a = int(std::trunc(sunAltitudeDeg + 0.5));
    return a < -7 || (a < -5 && elevationDeg >= 60);
}

Grid PassListCells(const SearchContext& c, const EventList& list, bool onlyVisible)
{
    Grid grid;
    grid.push_back({"日期", "时间", "最大仰角", "最大可见仰角", "星等", ""});
    int previousDay = 0;
    for (int i = 0; i < list.count; ++i) {
        const EventRecord& r = list.records[size_t(i)];
        GridRow row;
        row[0] = DateCell(r.peakTime, i == 0, previousDay);
        // Visible passes show the span of their visible stretch, the others rise to set.
        row[1] = r.visibleFlag ? SpanCell(r.peakTime, r.startTime, r.endTime)
                               : SpanCell(r.peakTime, r.riseTime, r.setTime);
        if (!onlyVisible && r.visibleFlag) row[1] += " 可见";
        row[2] = DegreesCell(r.culminationElevation);
        if (r.visibleFlag) {
            row[3] = DegreesCell(r.peakElevation);
            const double m = tracking::ApparentMagnitude(c.standardMagnitude, r.peakRange);
            // Truncates toward zero to two decimals, so -2.347 becomes -2.34.
            row[4] = platform::FloatToText(std::trunc(m * 100.0) * 0.01);
            // Truncated whole degrees, the same unit IsRecommended compares against 30 and 60.
            const int e = int(std::trunc(r.peakElevation * 180.0 / M_PI));
            // The Sun is looked up only for passes high enough to be recommended.
            if (e >= 30 && IsRecommended(e, SunAltitudeDeg(c, r.peakTime))) row[5] = "推荐";
        } else {
            row[4] = "不可见";
        }
        grid.push_back(row);
    }
    return grid;
}

} // namespace predict
