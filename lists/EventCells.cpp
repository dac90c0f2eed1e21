#include "lists/EventCells.h"

#include "astro/Ephemeris.h"
#include "orbit/Angles.h"
#include "platform/DateValue.h"
#include "platform/Text.h"
#include "predict/ChaserFields.h"
#include "tracking/LocalTime.h"
#include "tracking/TrackingState.h"

#include <cmath>
#include <cstdio>

namespace lists {

using predict::TransitBody;

double LocalValue(const orbit::Zone& zone, const orbit::DateTime& utc)
{
    return predict::IsSet(utc) ? tracking::UtcToLocal(utc, zone) : 0.0;
}

std::string DateCell(double local, bool firstRow, int& previousDay)
{
    const int day = platform::DayNumber(local);
    const bool same = !firstRow && day == previousDay;
    previousDay = day;
    return same ? std::string() : platform::DateToText(day);
}

std::string SpanCell(const orbit::Zone& zone, const orbit::DateTime& mid,
                     const orbit::DateTime& from, const orbit::DateTime& to)
{
    return platform::TimeToText(LocalValue(zone, mid)) + "(" +
           platform::TimeToText(LocalValue(zone, from)) + "-" +
           platform::TimeToText(LocalValue(zone, to)) + ")";
}

std::string DegreesCell(double radians)
{
    return std::to_string(int(std::trunc(orbit::RadiansToDegrees(radians)))) + "°";
}

std::string ApparentSizeCell(double sizeKm, double rangeKm)
{
    return std::to_string(int(std::trunc(sizeKm * double(astro::kArcsecPerRadian) / rangeKm))) +
           "''";
}

GridRow ClosingRow(bool noEvents, const char* emptyText, const char* queryText)
{
    GridRow row;
    if (noEvents) row[0] = emptyText;
    row[1] = queryText;
    return row;
}

bool IsRecommended(int elevationDeg, double sunAltitudeDeg)
{
    if (elevationDeg < 30) return false;
    const int a = int(std::trunc(sunAltitudeDeg + 0.5));
    return a < -7 || (a < -5 && elevationDeg >= 60);
}

namespace {

// The Sun's altitude (degrees) from the full series, as the sky chart has it.
double SunAltitudeDeg(const predict::SearchContext& c, const orbit::DateTime& utc)
{
    const auto sun = astro::BodyHorizontal(utc, astro::SunEquatorial(utc, -1), c.site);
    return orbit::RadiansToDegrees(double(sun.angle2));
}

} // namespace

Grid PassListCells(const predict::SearchContext& c, const orbit::Zone& zone,
                   const predict::PassList& list, bool onlyVisible)
{
    Grid grid;
    grid.push_back({"日期", "时间", "最大仰角", "最大可见仰角", "星等", "", "方向"});
    int previousDay = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const predict::PassEvent& r = list[i];
        GridRow row;
        row[0] = DateCell(LocalValue(zone, r.peak), i == 0, previousDay);
        row[1] = r.visible ? SpanCell(zone, r.peak, r.shownStart, r.shownEnd)
                           : SpanCell(zone, r.peak, r.rise, r.set);
        if (!onlyVisible && r.visible) row[1] += " 可见";
        row[2] = DegreesCell(r.culminationElevation);
        if (r.visible) {
            row[3] = DegreesCell(r.peakElevation);
            const double m = tracking::ApparentMagnitude(c.standardMagnitude, r.peakRangeKm);
            row[4] = platform::FloatToText(std::trunc(m * 100.0) * 0.01);
            const int e = int(std::trunc(orbit::RadiansToDegrees(r.peakElevation)));
            // The Sun is looked up only for passes high enough to be recommended.
            if (e >= 30 && IsRecommended(e, SunAltitudeDeg(c, r.peak))) row[5] = "推荐";
        } else {
            row[4] = "不可见";
        }
        row[6] = predict::PassDirectionText(r);
        grid.push_back(row);
    }
    return grid;
}

Grid TransitListCells(const predict::SearchContext& c, const orbit::Zone& zone, TransitBody body,
                      const predict::TransitList& list)
{
    Grid grid;
    grid.push_back({"日期", "时间", "仰角", "视大小", "", "", "本地位置与误差"});
    int previousDay = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const predict::TransitEvent& r = list[i];
        GridRow row;
        row[0] = DateCell(LocalValue(zone, r.middle), i == 0, previousDay);
        row[1] = SpanCell(zone, r.middle, r.start, r.end);
        row[2] = DegreesCell(r.endElevation);
        row[3] = ApparentSizeCell(c.targetSize, r.startRangeKm);
        row[6] = predict::ChaserText(r);
        grid.push_back(row);
    }
    grid.push_back(
        ClosingRow(list.empty(), "当前位置无",
                   body == TransitBody::Sun ? "点此查询附近的凌日" : "点此查询附近的凌月"));
    return grid;
}

Grid NearbyListCells(const predict::SearchContext& c, const orbit::Zone& zone, TransitBody body,
                     const predict::NearbyList& list)
{
    Grid grid;
    grid.push_back({"日期", "时间", "仰角", "视大小", "距离本地", "", "方位与误差"});
    for (const predict::NearbyCrossing& r : list) {
        const double local = LocalValue(zone, r.time);
        GridRow row;
        row[0] = platform::DateToText(platform::DayNumber(local));
        row[1] = platform::TimeToText(local);
        if (body == TransitBody::Moon && !r.night) row[1] += " 白天";
        const int altitude = int(std::trunc(orbit::RadiansToDegrees(r.bodyAltitude)));
        const int distance = int(std::trunc(r.groundDistanceKm));
        row[2] = DegreesCell(r.bodyAltitude);
        row[3] = ApparentSizeCell(c.targetSize, r.slantRangeKm);
        row[4] = std::to_string(distance) + "km";
        if (altitude >= 30 && distance <= 50 && (body == TransitBody::Sun || r.night))
            row[5] = "推荐";
        row[6] = predict::ChaserText(r);
        grid.push_back(row);
    }
    grid.push_back(
        ClosingRow(list.empty(), "附近无",
                   body == TransitBody::Sun ? "点此查询当前位置的凌日" : "点此查询当前位置的凌月"));
    return grid;
}

std::string ClockHundredths(const orbit::DateTime& utc, const orbit::Zone& zone)
{
    const orbit::DateTime local = zone.ToLocal(utc);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d.%02d", local.Hour(), local.Minute(),
                  local.Second(), local.Microsecond() / 10000);
    return buf;
}

} // namespace lists
