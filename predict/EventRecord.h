// One row of the event list. The searches fill SearchRecords (times as UTC or local
// DateTimes); the lists hold EventRecords with times as local framework date values.
#pragma once

#include "orbit/DateTime.h"

#include <array>
#include <string>
#include <vector>

namespace predict {

// Times in slots 1-7 as DateTimes: UTC during a search, local zone time on return.
struct SearchRecord {
    orbit::DateTime riseTime;        // 1
    orbit::DateTime startTime;       // 2: shown stretch start, or transit start
    orbit::DateTime setTime;         // 3
    orbit::DateTime endTime;         // 4: shown stretch end, or transit end
    orbit::DateTime windowStart;     // 5: visibility window
    orbit::DateTime windowEnd;       // 6
    orbit::DateTime peakTime;        // 7: greatest visible elevation, or transit middle
    double peakElevation = 0;        // 8: rad (transits: at the transit end)
    double peakRange = 0;            // 9: km
    bool visibleFlag = false;        // 10
    orbit::DateTime culminationUtc;  // 11
    double culminationElevation = 0; // 12: rad
    bool nightFlag = false;          // 13
};

// The same row for the lists and pictures: slots 1-7 are local framework date values
// (days since 1899-12-30). Nearby crossings put latitude and longitude (degrees) into
// slots 5 and 6 and the ground distance (km) into slot 12.
struct EventRecord {
    double riseTime = 0;
    double startTime = 0;
    double setTime = 0;
    double endTime = 0;
    double windowStart = 0;
    double windowEnd = 0;
    double peakTime = 0;
    double peakElevation = 0;
    double peakRange = 0;
    bool visibleFlag = false;
    orbit::DateTime culminationUtc;
    double culminationElevation = 0;
    bool nightFlag = false;
};

inline constexpr int kEventCapacity = 200;
inline constexpr int kSearchDays = 10;

// The window's event list: at most 200 records and their count.
struct EventList {
    std::array<EventRecord, kEventCapacity> records{};
    int count = 0;
    void Clear()
    {
        records.fill(EventRecord{});
        count = 0;
    }
};

// The cells of StringGrid1: six columns, row 0 the header.
using GridRow = std::array<std::string, 6>;
using Grid = std::vector<GridRow>;

// Converts slots 1-7 to framework date values (local times stay local).
EventRecord ToEventRecord(const SearchRecord& r);

// Cell texts shared by the lists.
// The date of t, or empty when the previous row showed the same day.
std::string DateCell(double t, bool firstRow, int& previousDay);
// "mid(from-to)" as times of day.
std::string SpanCell(double mid, double from, double to);
// Whole degrees (truncated) and "°".
std::string DegreesCell(double radians);
// The station's apparent size in whole arc-seconds and "''".
std::string ApparentSizeCell(double sizeKm, double rangeKm);
// The row after the events: emptyText in column 0 when there are none, queryText in column 1.
GridRow ClosingRow(bool noEvents, const char* emptyText, const char* queryText);

} // namespace predict
