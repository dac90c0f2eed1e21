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
    predict::EventList list;
    predict::PassSearch(c, cli::StartTime(options), list, onlyVisible);
    if (!options.csv) {
        cli::PrintGrid(predict::PassListCells(c, list, onlyVisible));
        return 0;
    }
    std::printf("rise,start,set,end,vis_start,vis_end,peak,peak_elev_deg,range_km,visible,culm_utc,"
                "culm_elev_deg,magnitude\n");
    for (int i = 0; i < list.count; ++i) {
        const auto& r = list.records[size_t(i)];
        char range[32], mag[32];
        std::snprintf(range, sizeof range, "%.3f", r.peakRange);
        std::snprintf(mag, sizeof mag, "%.2f",
                      tracking::ApparentMagnitude(c.standardMagnitude, r.peakRange));
        std::printf("%s\n", cli::CsvLine({cli::CsvTime(r.riseTime), cli::CsvTime(r.startTime),
                                          cli::CsvTime(r.setTime), cli::CsvTime(r.endTime),
                                          cli::CsvTime(r.windowStart), cli::CsvTime(r.windowEnd),
                                          cli::CsvTime(r.peakTime), Deg(r.peakElevation), range,
                                          r.visibleFlag ? "1" : "0",
                                          cli::CsvTime(platform::ToFrameworkDate(r.culminationUtc)),
                                          Deg(r.culminationElevation), mag})
                                .c_str());
    }
    return 0;
}

const cli::RegisterCommand reg("passes", "passes [--all]   pass list of the next ten days",
                               &RunPasses);

} // namespace
