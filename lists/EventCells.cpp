/*
 * Builds the text cells of the pass, transit and nearby-crossing lists as a Grid of seven-column
 * rows, with the header first. Each list function walks its rows in order, turning UTC instants
 * into local dates and clock readings through LocalValue, DateCell and SpanCell, angles into whole
 * degrees, and ranges into an apparent size. The flags in kFlagColumn come from the recommendation
 * checks and from MarkAge, which may also stamp the header row. The transit and nearby lists end
 * with a ClosingRow when they are empty or when window prompts are asked for. DateCell carries the
 * previous row's day through a reference, so rows must be built in list order.
 */
#include "lists/EventCells.h"

#include "astro/Ephemeris.h"
#include "orbit/Angles.h"
#include "platform/DateValue.h"
#include "platform/Text.h"
#include "predict/ChaserFields.h"
#include "predict/TransitStrip.h"
#include "tracking/LocalTime.h"
#include "tracking/TrackingState.h"

#include <cmath>
#include <cstdio>

namespace lists {

using predict::TransitBody;

double LocalValue(const orbit::Zone& zone, const orbit::DateTime& utc)
{
    // An unset instant gives 0.0 rather than a date.
    return predict::IsSet(utc) ? tracking::UtcToLocal(utc, zone) : 0.0;
}

std::string DateCell(double local, bool firstRow, int& previousDay)
{
    // previousDay is updated on every call, the first included, so the next row compares with this
    // one, and the first row always shows its date. For example, rows on days 10, 10 and 11 show a
    // date, nothing, and a date.
    const int day = platform::DayNumber(local);
    const bool same = !firstRow && day == previousDay;
    previousDay = day;
    return same ? std::string() : platform::DateToText(day);
}

std::string SpanCell(const orbit::Zone& zone, const orbit::DateTime& mid,
                     const orbit::DateTime& from, const orbit::DateTime& to, int decimals)
{
    // Each of the three instants is read in the zone with the same decimals, e.g.
    // "20:31:05(20:28:40-20:33:12)" for a pass.
    return predict::ClockText(mid, zone, decimals) + "(" +
           predict::ClockText(from, zone, decimals) + "-" + predict::ClockText(to, zone, decimals) +
           ")";
}

std::string DegreesCell(double radians)
{
    return std::to_string(predict::WholeDegrees(radians)) + "°";
}

std::string ApparentSizeCell(double sizeKm, double rangeKm)
{
    // Size over range gives the small angle in radians, which is then turned into arc-seconds and
    // rounded to the nearest whole one. For example, 0.1 km at 400 km is 0.00025 rad, about 51.6
    // arc-seconds, shown as "52''".
    return std::to_string(std::lround(sizeKm * double(astro::kArcsecPerRadian) / rangeKm)) + "''";
}

GridRow ClosingRow(bool noEvents, const char* emptyText, const char* queryText)
{
    GridRow row;
    // The two cells are set independently, and the other five stay empty.
    if (noEvents) row[0] = emptyText;
    if (queryText) row[1] = queryText;
    return row;
}

bool IsExpired(const Grid& grid)
{
    // Only the header's flag cell is checked; an empty grid counts as not expired.
    return !grid.empty() && grid[0][kFlagColumn] == predict::kExpiredMark;
}

bool IsRecommended(int elevationDeg, double sunAltitudeDeg)
{
    // Below 30° of elevation nothing is recommended, whatever the Sun is doing.
    if (elevationDeg < 30) return false;
    // trunc(x + 0.5) rounds halves upwards for these negative altitudes: -8.6 gives -8, -7.4 gives
    // -6 and -7.5 gives -7.
    const int a = int(std::trunc(sunAltitudeDeg + 0.5));
    // A pass needs the Sun at -8 or lower after rounding, or at -6 or -7 when the pass climbs to
    // 60° or more. For example, with the Sun at -6.6 (rounded to -6), a 45° pass is not
    // recommended but a 65° pass is.
    return a < -7 || (a < -5 && elevationDeg >= 60);
}

namespace {

// The Sun's altitude (degrees) from the full series, as the sky chart has it.
double SunAltitudeDeg(const predict::SearchContext& c, const orbit::DateTime& utc)
{
    // angle2 of the horizontal position is the altitude, in radians.
    const auto sun = astro::BodyHorizontal(utc, astro::SunEquatorial(utc, -1), c.site);
    return orbit::RadiansToDegrees(double(sun.angle2));
}

// Past the model's reach a row says so where "推荐" would stand; past the expiry the
// header says so once for the whole list.
void MarkAge(Grid& grid, GridRow& row, double ageDays)
{
    // Rows within the model's reach are left alone, so an expired list is noticed only on rows
    // already beyond the model.
    if (!predict::BeyondModel(ageDays)) return;
    // This is written after any recommendation, so the warning takes the flag cell.
    row[kFlagColumn] = "误差很大";
    // The emptiness check means the stamp lands only on an existing row 0.
    if (predict::Expired(ageDays) && !grid.empty()) grid[0][kFlagColumn] = predict::kExpiredMark;
}

} // namespace

Grid PassListCells(const predict::SearchContext& c, const orbit::Zone& zone,
                   const predict::PassList& list, bool onlyVisible)
{
    Grid grid;
    // Column 5 has no title because it holds the flags.
    grid.push_back({"日期", "时间", "最大仰角", "最大可见仰角", "星等", "", "方向"});
    int previousDay = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const predict::PassEvent& r = list[i];
        GridRow row;
        // The day is read from the peak rounded to whole seconds, the same as its clock reading,
        // so a peak at 23:59:59.6 counts for the next day.
        row[0] = DateCell(LocalValue(zone, predict::Rounded(r.peak, 0)), i == 0, previousDay);
        // Visible passes show their visible span; the others show rise to set.
        row[1] = r.visible ? SpanCell(zone, r.peak, r.shownStart, r.shownEnd, 0)
                           : SpanCell(zone, r.peak, r.rise, r.set, 0);
        // Visible passes are marked only when invisible passes are listed too.
        if (!onlyVisible && r.visible) row[1] += " 可见";
        row[2] = DegreesCell(r.culminationElevation);
        if (r.visible) {
            row[3] = DegreesCell(r.peakElevation);
            const double m = tracking::ApparentMagnitude(c.standardMagnitude, r.peakRangeKm);
            // The magnitude is rounded to hundredths before it becomes text, so -1.234 gives
            // -1.23.
            row[4] = platform::FloatToText(std::round(m * 100.0) * 0.01);
            const int e = predict::WholeDegrees(r.peakElevation);
            // The Sun is looked up only for passes high enough to be recommended.
            if (!predict::BeyondModel(r.ageDays) && e >= 30 &&
                IsRecommended(e, SunAltitudeDeg(c, r.peak)))
                row[5] = "推荐";
        } else {
            row[4] = "不可见";
        }
        // Called after column 5 is filled, so its warning overrides a recommendation.
        MarkAge(grid, row, r.ageDays);
        row[6] = predict::ChaserText(r);
        grid.push_back(row);
    }
    return grid;
}

Grid TransitListCells(const predict::SearchContext& c, const orbit::Zone& zone, TransitBody body,
                      const predict::TransitList& list, bool windowPrompts)
{
    Grid grid;
    grid.push_back({"日期", "时间", "仰角", "视大小", "", "", "本地位置与误差"});
    int previousDay = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const predict::TransitEvent& r = list[i];
        GridRow row;
        // The day comes from the middle rounded to hundredths, matching the two-decimal span.
        row[0] = DateCell(LocalValue(zone, predict::Rounded(r.middle, 2)), i == 0, previousDay);
        row[1] = SpanCell(zone, r.middle, r.start, r.end, 2);
        // Elevation is taken at the transit's end, and the apparent size at its starting range.
        row[2] = DegreesCell(r.endElevation);
        row[3] = ApparentSizeCell(c.targetSize, r.startRangeKm);
        MarkAge(grid, row, r.chaser.ageDays);
        row[6] = predict::ChaserText(r);
        grid.push_back(row);
    }
    // The window always gets the closing row with its query offer; text output gets the row only
    // for an empty list, and then without query text.
    if (windowPrompts || list.empty())
        grid.push_back(ClosingRow(list.empty(), "当前位置无",
                                  !windowPrompts             ? nullptr
                                  : body == TransitBody::Sun ? "点此查询附近的凌日"
                                                             : "点此查询附近的凌月"));
    return grid;
}

Grid NearbyListCells(const predict::SearchContext& c, const orbit::Zone& zone, TransitBody body,
                     const predict::NearbyList& list, bool windowPrompts)
{
    Grid grid;
    grid.push_back({"日期", "时间", "仰角", "视大小", "距离本地", "", "方位与误差"});
    for (const predict::NearbyCrossing& r : list) {
        GridRow row;
        // Every row carries its date here, because this list does not blank repeated days.
        row[0] = platform::DateToText(
            platform::DayNumber(LocalValue(zone, predict::Rounded(r.time, 2))));
        row[1] = predict::ClockText(r.time, zone, 2);
        // Moon crossings outside the night are marked daytime; Sun crossings are never marked.
        if (body == TransitBody::Moon && !r.night) row[1] += " 白天";
        const int altitude = predict::WholeDegrees(r.bodyAltitude);
        row[2] = DegreesCell(r.bodyAltitude);
        row[3] = ApparentSizeCell(c.targetSize, r.slantRangeKm);
        row[4] = predict::AmountText(r.groundDistanceKm) + "km";
        // A crossing is recommended when it is within the model's reach, the body stands at 30° or
        // more in whole degrees, and the centre line is under 50.5 km away (50.4 passes, 50.5 does
        // not). For the Moon, it must also be night.
        if (!predict::BeyondModel(r.chaser.ageDays) && altitude >= 30 &&
            r.groundDistanceKm < 50.5 && (body == TransitBody::Sun || r.night))
            row[5] = "推荐";
        MarkAge(grid, row, r.chaser.ageDays);
        row[6] = predict::ChaserText(r);
        grid.push_back(row);
    }
    if (windowPrompts || list.empty())
        grid.push_back(ClosingRow(list.empty(), "附近无",
                                  !windowPrompts             ? nullptr
                                  : body == TransitBody::Sun ? "点此查询当前位置的凌日"
                                                             : "点此查询当前位置的凌月"));
    return grid;
}

} // namespace lists
