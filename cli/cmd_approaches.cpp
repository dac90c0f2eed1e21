// approaches [--bodies venus,jupiter,...] [--within DEG]: the station's close approaches
// to the bright planets, and its crossings of their discs.

#include "cli/Cli.h"
#include "cli/Output.h"
#include "cli/Tracking.h"

#include "predict/PlanetApproaches.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

cli::Cell Fixed(double v, int decimals)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return {buf, 0};
}

// There are fourteen fields, and each row below pushes fourteen cells in the same order. The
// transit start and end cells are empty, and so null in JSON, when the approach is not a disc
// crossing.
cli::Table ApproachTable(const orbit::Zone& zone, const predict::PlanetApproachList& list)
{
    using K = cli::FieldKind;
    cli::Table t;
    t.fields = {{"time", K::Time},
                {"body", K::Text},
                {"separation_deg", K::Number},
                {"station_alt_deg", K::Number},
                {"body_alt_deg", K::Number},
                {"body_mag", K::Number},
                {"sun_alt_deg", K::Number},
                {"station_az_deg", K::Number},
                {"body_az_deg", K::Number},
                {"range_km", K::Number},
                {"body_radius_arcsec", K::Number},
                {"transit", K::Flag},
                {"transit_start", K::Time},
                {"transit_end", K::Time}};
    for (const predict::PlanetApproach& r : list) {
        // Separations to 0.0001 degree (a third of an arc-second): the discs are tens of
        // arc-seconds across.
        t.rows.push_back({cli::TimeCell(r.time, zone),
                          {predict::PlanetName(r.body), 0},
                          Fixed(r.separationDeg, 4),
                          Fixed(r.stationAltitudeDeg, 3),
                          Fixed(r.bodyAltitudeDeg, 3),
                          Fixed(r.bodyMagnitude, 1),
                          Fixed(r.sunAltitudeDeg, 1),
                          Fixed(r.stationAzimuthDeg, 3),
                          Fixed(r.bodyAzimuthDeg, 3),
                          Fixed(r.stationRangeKm, 1),
                          Fixed(r.bodyRadiusArcsec, 2),
                          {r.transit ? "1" : "0", 0},
                          r.transit ? cli::TimeCell(r.start, zone) : cli::Cell{},
                          r.transit ? cli::TimeCell(r.end, zone) : cli::Cell{}});
    }
    return t;
}

// The table's own cells in aligned columns, so the text and the CSV read the same.
void PrintAligned(const cli::Table& t)
{
    // Widths start from the header names, so a header longer than its data still lines up. Widths
    // are counted in bytes of the cell text.
    std::vector<size_t> widths(t.fields.size());
    for (size_t i = 0; i < t.fields.size(); ++i) widths[i] = t.fields[i].name.size();
    for (const auto& row : t.rows)
        for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].text.size());
    // The lambda takes a callback giving column i's text plus a closing text. It pads each column
    // to its width plus two spaces and trims trailing spaces, so the header and the rows share one
    // layout.
    auto print = [&](auto cell, const std::string& last) {
        std::string line;
        for (size_t i = 0; i < t.fields.size(); ++i) {
            const std::string text = cell(i);
            line += text + std::string(widths[i] - text.size() + 2, ' ');
        }
        line += last;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
    };
    // Each row closes with the offset in force at its time, as the CSV does.
    print([&](size_t i) { return t.fields[i].name; }, "utc_offset");
    for (const auto& row : t.rows)
        print([&](size_t i) { return row[i].text; }, cli::OffsetIso(row[0].offsetMinutes));
}

int RunApproaches(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    std::vector<std::string> args = argsIn;
    std::vector<int> bodies;
    if (const auto v = cli::TakeOption(args, "--bodies")) {
        for (const std::string& name : cli::SplitCommas(*v)) {
            const int body = predict::PlanetFromName(name);
            // PlanetFromName returns 0 for an unknown name. Repeated names are dropped, and the
            // order of first mention is kept.
            if (body == 0)
                throw cli::UsageError("approaches: \"" + name +
                                      "\" is not mercury, venus, mars, jupiter or saturn");
            if (std::find(bodies.begin(), bodies.end(), body) == bodies.end())
                bodies.push_back(body);
        }
    } else {
        // Without --bodies, every planet from kFirstPlanet to kLastPlanet is searched.
        for (int body = predict::kFirstPlanet; body <= predict::kLastPlanet; ++body)
            bodies.push_back(body);
    }
    double within = predict::kDefaultApproachDeg;
    if (const auto v = cli::TakeOption(args, "--within")) {
        within = cli::ParseNumber(*v, "--within");
        // The negated test also rejects NaN. The upper bound is kMaxApproachDeg.
        if (!(within > 0 && within <= predict::kMaxApproachDeg))
            throw cli::UsageError("--within must be above 0 and at most 5 degrees");
    }
    if (!args.empty())
        throw cli::UsageError("approaches: unexpected argument \"" + args.front() + "\"");

    tracking::TrackingState state;
    cli::PrepareTracking(options, state);
    cli::WarnIfStale(options, state);
    // The search context is taken from the state only after PrepareTracking has built it.
    auto c = predict::ContextOf(state);
    const orbit::DateTime start = cli::StartTime(options, state);
    predict::NoProgress progress;
    const predict::PlanetApproachList list =
        predict::PlanetApproaches(c, bodies, within, start, predict::kSearchDays, progress);
    const cli::Table table = ApproachTable(state.zone, list);
    // --csv and --json go to the shared printer with the query head. Otherwise the table is
    // printed as aligned text.
    if (options.csv || options.json) {
        cli::PrintTable(options, table, cli::QueryOf("approaches", state, start));
        return 0;
    }
    // An empty result prints a sentence instead of a header with no rows. The radius is shown to
    // two decimals.
    if (list.empty()) {
        std::printf("No approach to the chosen planets within %s degrees in the next %d days.\n",
                    Fixed(within, 2).text.c_str(), predict::kSearchDays);
        return 0;
    }
    PrintAligned(table);
    return 0;
}

// Registers the command under "approaches" with its usage line during static initialisation.
const cli::RegisterCommand reg("approaches",
                               "approaches [--bodies venus,jupiter,...] [--within DEG]   close "
                               "approaches to the planets",
                               &RunApproaches);

} // namespace
