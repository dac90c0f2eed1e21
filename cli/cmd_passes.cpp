// passes [--all]: the pass list for the next ten days.
#include "cli/Tracking.h"
#include "platform/FrameworkDate.h"
#include "platform/Text.h"
#include "predict/PassSearch.h"
#include "tracking/TrackingState.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Deg(double rad, const char* fmt = "%.3f")
{
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, rad * 180.0 / M_PI);
    return buf;
}

int RunPasses(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    std::vector<std::string> args = argsIn;
    const bool all = cli::TakeFlag(args, "--all");
    if (!args.empty()) throw cli::UsageError("passes: unexpected argument \"" + args[0] + "\"");
    tracking::TrackingState state;
    cli::PrepareTracking(options, state);
    const bool onlyVisible = all ? false : state.onlyVisible;
    auto c = predict::ContextOf(state);
    const predict::PassList list =
        predict::PassSearch(c, cli::StartTime(options, state), predict::kSearchDays, onlyVisible);
    if (!options.csv) {
        cli::PrintGrid(lists::PassListCells(c, state.zone, list, onlyVisible));
        return 0;
    }
    std::printf("rise,start,set,end,vis_start,vis_end,peak,peak_elev_deg,range_km,visible,culm_utc,"
                "culm_elev_deg,magnitude\n");
    const orbit::Zone& zone = state.zone;
    for (const predict::PassEvent& r : list) {
        char range[32], mag[32];
        std::snprintf(range, sizeof range, "%.3f", r.peakRangeKm);
        std::snprintf(mag, sizeof mag, "%.2f",
                      tracking::ApparentMagnitude(c.standardMagnitude, r.peakRangeKm));
        // culm_utc keeps its name and its UTC reading.
        std::printf("%s\n",
                    cli::CsvLine({cli::CsvTime(r.rise, zone), cli::CsvTime(r.shownStart, zone),
                                  cli::CsvTime(r.set, zone), cli::CsvTime(r.shownEnd, zone),
                                  cli::CsvTime(r.visibleStart, zone),
                                  cli::CsvTime(r.visibleEnd, zone), cli::CsvTime(r.peak, zone),
                                  Deg(r.peakElevation), range, r.visible ? "1" : "0",
                                  cli::CsvTime(r.culmination, orbit::Zone()),
                                  Deg(r.culminationElevation), mag})
                        .c_str());
    }
    return 0;
}

const cli::RegisterCommand reg("passes", "passes [--all]   pass list of the next ten days",
                               &RunPasses);

} // namespace
