// One table per list command, printed as CSV or as JSON: the same fields in both, so a
// script may switch between them. Times are local clock readings with their UTC offset.
#pragma once

#include "orbit/DateTime.h"
#include "orbit/Zone.h"
#include "tracking/TrackingState.h"

#include <string>
#include <vector>

namespace cli {

enum class FieldKind { Time, Number, Text, Flag };

struct Field {
    std::string name;
    FieldKind kind;
};

struct Cell {
    std::string text;    // as the CSV shows it; empty when not applicable
    int offsetMinutes{}; // for a time: the UTC offset in force at it
};

struct Table {
    std::vector<Field> fields;
    std::vector<std::vector<Cell>> rows;
    // Lists of local times close each row with the offset in force at its first time; the
    // ephemeris (no times) and the element updates (UTC) do not.
    bool offsetColumn = true;
};

// What the list was computed for, the head of the JSON object.
struct Query {
    std::string command;
    double lonDeg{}, latDeg{}, altKm{};
    std::string siteName;
    int zoneMinutes{};       // the offset in force at the start
    std::string start;       // ISO 8601 with offset
    std::string epoch;       // element epoch, ISO 8601 UTC; empty without elements
    double elementAgeDays{}; // from the epoch to the start
};

// A UTC instant as a time cell read in the zone (empty when unset).
Cell TimeCell(const orbit::DateTime& utc, const orbit::Zone& zone);
// The query of a list computed from the state from the start on.
Query QueryOf(const char* command, const tracking::TrackingState& state,
              const orbit::DateTime& start);
// The table as CSV or JSON, as the options ask.
struct GlobalOptions;
void PrintTable(const GlobalOptions& options, const Table& table, const Query& query);
// UsageError for --csv or --json on a command that writes a file rather than printing data.
void RefuseTableOptions(const GlobalOptions& options, const char* command);

// "+08:00", "-03:30".
std::string OffsetIso(int minutes);
// "yyyy-mm-dd hh:mm:ss.zzz" and an offset as ISO 8601 "yyyy-mm-ddThh:mm:ss.zzz+08:00".
std::string IsoTime(const std::string& csvTime, int offsetMinutes);

// CSV with a header; a utc_offset column closes each row (the offset at its first time)
// when the table asks for it.
void PrintCsv(const Table& table);
// {"query": {...}, "fields": [...], "rows": [{...}, ...]}
std::string JsonText(const Table& table, const Query& query);

} // namespace cli
