/*
 * Turns search records into event records holding framework dates and builds the text cells of the
 * result grid.
 */
#include "predict/EventRecord.h"

#include "platform/FrameworkDate.h"
#include "platform/Text.h"

#include <cmath>

namespace predict {

namespace {
double Local(const orbit::DateTime& t)
{
    // An unset instant (zero ticks) becomes 0.0 instead of being converted to a date.
    return t.Ticks() == 0 ? 0.0 : platform::ToFrameworkDate(t);
}
} // namespace

EventRecord ToEventRecord(const SearchRecord& r)
{
    EventRecord e;
    e.riseTime = Local(r.riseTime);
    e.startTime = Local(r.startTime);
    e.setTime = Local(r.setTime);
    e.endTime = Local(r.endTime);
    e.windowStart = Local(r.windowStart);
    e.windowEnd = Local(r.windowEnd);
    e.peakTime = Local(r.peakTime);
    e.peakElevation = r.peakElevation;
    e.peakRange = r.peakRange;
    e.visibleFlag = r.visibleFlag;
    e.culminationUtc = r.culminationUtc;
    e.culminationElevation = r.culminationElevation;
    e.nightFlag = r.nightFlag;
    return e;
}

std::string DateCell(double t, bool firstRow, int& previousDay)
{
    const int day = platform::DayNumber(t);
    // The first row always shows its date, and later rows show it only when the day changes;
    // previousDay is updated on every call.
    const bool same = !firstRow && day == previousDay;
    previousDay = day;
    return same ? std::string() : platform::DateToText(day);
}

std::string SpanCell(double mid, double from, double to)
{
    return platform::TimeToText(mid) + "(" + platform::TimeToText(from) + "-" +
           platform::TimeToText(to) + ")";
}

std::string DegreesCell(double radians)
{
    // The angle is truncated toward zero, not rounded.
    return std::to_string(int(std::trunc(radians * 180.0 / M_PI))) + "°";
}

std::string ApparentSizeCell(double sizeKm, double rangeKm)
{
    // The small-angle size in radians, times the arcseconds in a radian, is truncated. A 0.1 km
    // object at 400 km gives 51.6, shown as 51''.
    return std::to_string(int(std::trunc(sizeKm * 206264.80624709636 / rangeKm))) + "''";
}

GridRow ClosingRow(bool noEvents, const char* emptyText, const char* queryText)
{
    GridRow row;
    // The empty-list text is put in the first cell only when there are no events; the query text
    // always goes in the second cell.
    if (noEvents) row[0] = emptyText;
    row[1] = queryText;
    return row;
}

} // namespace predict
