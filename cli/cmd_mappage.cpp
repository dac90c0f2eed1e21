// map-page sun|moon --row N --out FILE: the transit-path map page of crossing N (from 1) of
// the nearby list; map-page sun|moon --overview --out FILE: the page of every traced point.
#include "buildconfig.h"
#include "cli/Output.h"
#include "cli/Tracking.h"
#include "mappages/MapSettings.h"
#include "mappages/TransitMap.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "predict/ChaserFields.h"
#include "predict/NearbyTransits.h"
#include "tracking/LocalTime.h"
#include "tracking/TrackingState.h"

#include <cstdio>
#include <optional>

namespace {

// Maps a page result to an exit code. Written prints the path on stdout and returns 0. SaveFailed
// reports on stderr and returns 1. NothingWritten leaves the switch and prints the caller's
// reason, returning 1.
int Report(mappages::PageResult result, const std::string& out, const char* nothingReason)
{
    switch (result) {
    case mappages::PageResult::Written:
        std::printf("%s\n", out.c_str());
        return 0;
    case mappages::PageResult::SaveFailed:
        std::fprintf(stderr, "tiaoqiong-cli: %s: %s\n", mappages::kSaveFailedMessage, out.c_str());
        return 1;
    case mappages::PageResult::NothingWritten:
        break;
    }
    std::fprintf(stderr, "tiaoqiong-cli: no map page written: %s\n", nothingReason);
    return 1;
}

int RunMapPage(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    cli::RefuseTableOptions(options, "mappage");
    std::vector<std::string> args = argsIn;
    // All options are removed before the positional check, so only "sun" or "moon" may remain.
    const std::optional<std::string> out = cli::TakeOption(args, "--out");
    const std::optional<std::string> rowText = cli::TakeOption(args, "--row");
    const bool overview = cli::TakeFlag(args, "--overview");
    if (args.size() != 1 || (args[0] != "sun" && args[0] != "moon"))
        throw cli::UsageError("map-page needs sun or moon");
    // An empty --out is refused like a missing one.
    if (!out || out->empty()) throw cli::UsageError("map-page needs --out FILE");
    const std::filesystem::path outPath = platform::PathFromUtf8(*out);
    // This refuses both cases at once. --row with --overview gives true == true, and neither gives
    // false == false.
    if (overview == rowText.has_value())
        throw cli::UsageError("map-page needs either --row N or --overview");
    // In overview mode, row stays 0 and is never used.
    const int row = rowText ? cli::ParseInteger(*rowText, "--row") : 0;
    if (rowText && row < 1) throw cli::UsageError("--row counts from 1");

    const bool solar = args[0] == "sun";
    const auto body = solar ? predict::TransitBody::Sun : predict::TransitBody::Moon;
    const auto kind = solar ? mappages::TransitKind::Solar : mappages::TransitKind::Lunar;

    tracking::TrackingState state;
    cli::PrepareTracking(options, state);
    const auto c = predict::ContextOf(state);
    mappages::PageSettings settings = mappages::BuildPageSettings();
    settings.site = {state.siteLongitude, state.siteLatitude, state.zone};
    settings.kind = kind;
    settings.webAddress = TQ_WEB_ADDRESS;
    // Problems in the data folder's map settings file are reported one per line, but the page is
    // still made.
    for (const auto& problem :
         mappages::ApplyMapSettingsFile(cli::DataDir(options), settings.tiles))
        std::fprintf(stderr, "tiaoqiong-cli: %s\n", problem.c_str());
    const orbit::DateTime start = cli::StartTime(options, state);
    // The search start in local time, which the overview page receives.
    const double localStart = tracking::UtcToLocal(start, state.zone);

    predict::CentreLine line;
    predict::NoProgress progress;

    // The callback runs only if the search traces points. If it never runs, result stays empty and
    // the "no crossing" reason applies.
    if (overview) {
        std::optional<mappages::PageResult> result;
        predict::NearbyTransits(c, body, start, predict::kSearchDays, predict::kNearbyRadiusKm,
                                line, progress, [&](const predict::CentreLine& points) {
                                    result = mappages::WriteOverviewMap(points, localStart, outPath,
                                                                        settings);
                                });
        if (!result)
            return Report(mappages::PageResult::NothingWritten, *out,
                          "no crossing passes within 300 km of the site");
        // The callback ran, so a NothingWritten here comes from the writer itself.
        return Report(*result, *out, "fewer than 3 points were traced");
    }

    // The same search fills line, which WriteCrossingMap then draws for the chosen crossing.
    predict::NearbyList list = predict::NearbyTransits(
        c, body, start, predict::kSearchDays, predict::kNearbyRadiusKm, line, progress);
    predict::AddChaserNumbers(c, list);
    // row is at least 1 here, so row − 1 is a valid index once row ≤ size. With three crossings,
    // --row 3 picks index 2 and --row 4 is refused.
    if (size_t(row) > list.size())
        throw cli::UsageError("no row " + std::to_string(row) + ": the nearby list has " +
                              std::to_string(list.size()) + " crossing(s)");
    // The crossing's nearest point names the crossing.
    const predict::NearbyCrossing& crossing = list[size_t(row - 1)];
    const double time = tracking::UtcToLocal(crossing.time, state.zone);
    // The bands drawn come from the crossing's chaser fields, which AddChaserNumbers filled above.
    const auto result = mappages::WriteCrossingMap(line, time, outPath, settings,
                                                   mappages::BandsOf(crossing.chaser));
    return Report(result, *out, "fewer than 3 points were traced");
}

const cli::RegisterCommand
    reg("map-page", "map-page sun|moon (--row N | --overview) --out FILE   transit-path map page",
        &RunMapPage);

} // namespace
