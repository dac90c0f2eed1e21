// passes [--all]: the pass list for the next ten days.
#include "cli/ListTables.h"
#include "cli/Tracking.h"
#include "platform/DateValue.h"
#include "platform/Text.h"
#include "predict/ChaserFields.h"
#include "predict/PassSearch.h"
#include "tracking/TrackingState.h"

#include <cmath>
#include <cstdio>

namespace {

int RunPasses(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    std::vector<std::string> args = argsIn;
    const bool all = cli::TakeFlag(args, "--all");
    if (!args.empty()) throw cli::UsageError("passes: unexpected argument \"" + args[0] + "\"");
    tracking::TrackingState state;
    cli::PrepareTracking(options, state);
    // --all switches off the visible-only filter. Without it, the onlyVisible setting held in the
    // tracking state decides which passes are listed.
    const bool onlyVisible = all ? false : state.onlyVisible;
    auto c = predict::ContextOf(state);
    const orbit::DateTime start = cli::StartTime(options, state);
    predict::PassList list = predict::PassSearch(c, start, predict::kSearchDays, onlyVisible);
    predict::AddChaserNumbers(c, list);
    // Plain output is a grid built by lists::PassListCells, which is given the same onlyVisible
    // value. CSV and JSON go through cli::PrintTable, headed by the query that QueryOf builds for
    // this command, state and start time.
    if (!options.csv && !options.json) {
        cli::PrintGrid(lists::PassListCells(c, state.zone, list, onlyVisible));
        return 0;
    }
    cli::PrintTable(options, cli::PassTable(c, state.zone, list),
                    cli::QueryOf("passes", state, start));
    return 0;
}

const cli::RegisterCommand reg("passes", "passes [--all]   pass list of the next ten days",
                               &RunPasses);

} // namespace
