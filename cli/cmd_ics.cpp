// ics passes|sun|moon|nearby-sun|nearby-moon --out FILE.ics: the list as calendar events.
#include "cli/Output.h"
#include "cli/Tracking.h"
#include "lists/CalendarEvents.h"
#include "platform/Files.h"
#include "predict/ChaserFields.h"
#include "predict/NearbyTransits.h"
#include "predict/PassSearch.h"
#include "predict/Progress.h"
#include "predict/TransitSearch.h"

#include <chrono>
#include <cstdio>

namespace {

// Takes --out first, so the one positional argument left must be the list kind. It then runs the
// matching search from StartTime over kSearchDays, numbers the chasers, turns the list into
// calendar events and writes the file in one atomic step.
int RunIcs(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    cli::RefuseTableOptions(options, "ics");
    std::vector<std::string> args = argsIn;
    const auto out = cli::TakeOption(args, "--out");
    if (args.size() != 1)
        throw cli::UsageError("ics needs one of passes, sun, moon, nearby-sun, nearby-moon");
    const std::string kind = args[0];
    if (kind != "passes" && kind != "sun" && kind != "moon" && kind != "nearby-sun" &&
        kind != "nearby-moon")
        throw cli::UsageError("ics: \"" + kind +
                              "\" is not passes, sun, moon, nearby-sun or nearby-moon");
    // The kind is checked before --out, so a bad kind is reported even when --out is also missing.
    if (!out) throw cli::UsageError("ics needs --out FILE.ics");

    tracking::TrackingState state;
    cli::PrepareTracking(options, state);
    auto c = predict::ContextOf(state);
    const orbit::DateTime start = cli::StartTime(options, state);
    const lists::CalendarHead head = lists::CalendarHeadOf(state);
    std::vector<platform::CalendarEvent> events;
    if (kind == "passes") {
        auto list = predict::PassSearch(c, start, predict::kSearchDays, state.onlyVisible);
        // Chaser numbers are added before the events are built, so the events come from the
        // numbered list.
        predict::AddChaserNumbers(c, list);
        events = lists::PassEvents(head, list);
    } else if (kind == "sun" || kind == "moon") {
        const auto body = kind == "sun" ? predict::TransitBody::Sun : predict::TransitBody::Moon;
        auto list = predict::TransitSearch(c, body, start, predict::kSearchDays);
        predict::AddChaserNumbers(c, list);
        events = lists::TransitEvents(head, body, list);
    } else {
        const auto body =
            kind == "nearby-sun" ? predict::TransitBody::Sun : predict::TransitBody::Moon;
        // NearbyTransits fills the centre line, which this command does not use further.
        // NoProgress keeps the search silent.
        predict::CentreLine line;
        predict::NoProgress quiet;
        auto list = predict::NearbyTransits(c, body, start, predict::kSearchDays,
                                            predict::kNearbyRadiusKm, line, quiet);
        predict::AddChaserNumbers(c, list);
        events = lists::NearbyEvents(head, body, list);
    }

    // The current time is floored to whole seconds and added as ticks to 1970-01-01. For example,
    // 90 s after the epoch adds 90 × TicksPerSecond ticks.
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const orbit::DateTime stamp =
        orbit::DateTime(1970, 1, 1) +
        orbit::Duration(int64_t(now.time_since_epoch().count()) * orbit::TicksPerSecond);
    // A failed write throws instead of returning 1, so the caller reports it.
    if (!platform::WriteFileAtomic(platform::PathFromUtf8(*out),
                                   lists::CalendarFile(events, stamp)))
        throw std::runtime_error("cannot write " + *out);
    std::printf("%zu events written to %s\n", events.size(), out->c_str());
    return 0;
}

const cli::RegisterCommand reg("ics",
                               "ics passes|sun|moon|nearby-sun|nearby-moon --out FILE.ics   the "
                               "list as calendar events (UTC)",
                               &RunIcs);

} // namespace
