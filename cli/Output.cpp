/*
 * Prints a Table as CSV or JSON and builds the query head of the JSON. Cells hold CSV text, and
 * JsonText re-reads each cell by its field kind. Times become ISO 8601 with the cell's own offset,
 * numbers are written from their text, flags are compared with "1", and empty text becomes null.
 * When offsetColumn is set, both formats close each row with the offset of its first non-empty
 * time cell.
 */
#include "cli/Output.h"

#include "cli/Tracking.h"
#include "orbit/Tle.h"
#include "platform/Json.h"

#include <cstdio>
#include <cstdlib>

namespace cli {

std::string OffsetIso(int minutes)
{
    char buf[16];
    // The sign is taken before the absolute value is split, so -210 gives "-03:30" and 480 gives
    // "+08:00".
    const int a = std::abs(minutes);
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", minutes < 0 ? '-' : '+', a / 60, a % 60);
    return buf;
}

std::string IsoTime(const std::string& csvTime, int offsetMinutes)
{
    // An empty time stays empty, and JsonText writes it as null.
    if (csvTime.empty()) return {};
    std::string t = csvTime;
    // Index 10 is the space after "yyyy-mm-dd"; replacing it with 'T' gives the ISO form.
    if (t.size() > 10 && t[10] == ' ') t[10] = 'T';
    return t + OffsetIso(offsetMinutes);
}

Cell TimeCell(const orbit::DateTime& utc, const orbit::Zone& zone)
{
    // Zero ticks marks an unset instant, which yields an empty cell.
    if (utc.Ticks() == 0) return {};
    return {CsvTime(utc, zone), zone.OffsetAt(utc)};
}

Query QueryOf(const char* command, const tracking::TrackingState& state,
              const orbit::DateTime& start)
{
    Query q;
    q.command = command;
    q.lonDeg = state.siteLongitude;
    q.latDeg = state.siteLatitude;
    q.altKm = state.siteAltitude;
    q.siteName = state.siteCity;
    // The head's offset is the one in force at the start, so it can differ from row offsets across
    // a zone change.
    q.zoneMinutes = state.zone.OffsetAt(start);
    q.start = IsoTime(CsvTime(start, state.zone), q.zoneMinutes);
    if (state.tle) {
        const orbit::DateTime epoch = state.tle->Epoch();
        // The epoch is read in the default Zone with offset 0, so its text ends in "+00:00".
        q.epoch = IsoTime(CsvTime(epoch, orbit::Zone()), 0);
        // The age is positive when the start falls after the epoch.
        q.elementAgeDays = (start - epoch).TotalDays();
    }
    return q;
}

void PrintTable(const GlobalOptions& options, const Table& table, const Query& query)
{
    // --json takes precedence; --csv, or neither option, prints CSV.
    if (options.json)
        std::fputs(JsonText(table, query).c_str(), stdout);
    else
        PrintCsv(table);
}

namespace {

int RowOffset(const Table& table, const std::vector<Cell>& row)
{
    // The loop is bounded by both the row and the field count. A row with no non-empty time cell
    // gets offset 0.
    for (size_t i = 0; i < row.size() && i < table.fields.size(); ++i)
        if (table.fields[i].kind == FieldKind::Time && !row[i].text.empty())
            return row[i].offsetMinutes;
    return 0;
}

} // namespace

void RefuseTableOptions(const GlobalOptions& options, const char* command)
{
    // When both options are given, the message names --json.
    if (options.csv || options.json)
        throw UsageError(std::string(command) + " writes a file and prints no table: " +
                         (options.json ? "--json" : "--csv") + " has no meaning here");
}

void PrintCsv(const Table& table)
{
    std::vector<std::string> header;
    for (const Field& f : table.fields) header.push_back(f.name);
    if (table.offsetColumn) header.push_back("utc_offset");
    std::printf("%s\n", CsvLine(header).c_str());
    for (const auto& row : table.rows) {
        std::vector<std::string> cells;
        for (const Cell& c : row) cells.push_back(c.text);
        if (table.offsetColumn) cells.push_back(OffsetIso(RowOffset(table, row)));
        std::printf("%s\n", CsvLine(cells).c_str());
    }
}

std::string JsonText(const Table& table, const Query& q)
{
    platform::JsonWriter w;
    w.BeginObject().Key("query").BeginObject();
    w.Key("command").String(q.command);
    w.Key("site").BeginObject();
    w.Key("lon_deg").Number(q.lonDeg).Key("lat_deg").Number(q.latDeg);
    w.Key("alt_km").Number(q.altKm).Key("name").String(q.siteName);
    w.EndObject();
    w.Key("utc_offset").String(OffsetIso(q.zoneMinutes));
    w.Key("start").String(q.start);
    if (q.epoch.empty()) {
        w.Key("element_epoch").Null().Key("element_age_days").Null();
    } else {
        w.Key("element_epoch").String(q.epoch);
        w.Key("element_age_days").Number(q.elementAgeDays);
    }
    w.EndObject();
    w.Key("rows").BeginArray();
    for (const auto& row : table.rows) {
        w.BeginObject();
        // Cells beyond the field list are not written.
        for (size_t i = 0; i < row.size() && i < table.fields.size(); ++i) {
            const Cell& c = row[i];
            w.Key(table.fields[i].name);
            if (c.text.empty()) {
                w.Null();
                continue;
            }
            switch (table.fields[i].kind) {
            case FieldKind::Time:
                w.String(IsoTime(c.text, c.offsetMinutes));
                break;
            case FieldKind::Number:
                // The text is written as the number, keeping the decimals chosen when the cell was
                // made.
                w.Number(c.text);
                break;
            case FieldKind::Flag:
                w.Bool(c.text == "1");
                break;
            case FieldKind::Text:
                w.String(c.text);
                break;
            }
        }
        if (table.offsetColumn) w.Key("utc_offset").String(OffsetIso(RowOffset(table, row)));
        w.EndObject();
    }
    w.EndArray().EndObject();
    return w.Text() + "\n";
}

} // namespace cli
