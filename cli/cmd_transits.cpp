// transits sun|moon and nearby sun|moon [--radius KM]: the transit lists.
#include "astro/Ephemeris.h"
#include "cli/ListTables.h"
#include "cli/Tracking.h"
#include "lists/EventCells.h"
#include "platform/Host.h"
#include "predict/ChaserFields.h"
#include "predict/NearbyTransits.h"
#include "predict/TransitSearch.h"
#include "tracking/NearbyRadius.h"

#include <cmath>
#include <cstdio>

namespace {

// Takes the first argument as the body and removes it, so the caller checks only what remains. The
// match is exact, so "Sun" is refused.
predict::TransitBody BodyArgument(std::vector<std::string>& args, const char* command)
{
    if (args.empty()) throw cli::UsageError(std::string(command) + " needs sun or moon");
    const std::string body = args.front();
    args.erase(args.begin());
    if (body == "sun") return predict::TransitBody::Sun;
    if (body == "moon") return predict::TransitBody::Moon;
    throw cli::UsageError(std::string(command) + ": \"" + body + "\" is not sun or moon");
}

int RunTransits(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    std::vector<std::string> args = argsIn;
    const auto body = BodyArgument(args, "transits");
    if (!args.empty()) throw cli::UsageError("transits: unexpected argument \"" + args[0] + "\"");
    tracking::TrackingState state;
    cli::PrepareTracking(options, state);
    auto c = predict::ContextOf(state);
    const orbit::DateTime start = cli::StartTime(options, state);
    predict::TransitList list = predict::TransitSearch(c, body, start, predict::kSearchDays);
    predict::AddChaserNumbers(c, list);
    if (!options.csv && !options.json) {
        // Plain output is a grid of the list's cells. CSV and JSON go through the shared table,
        // headed by the query for this command, state and start time.
        cli::PrintGrid(lists::TransitListCells(c, state.zone, body, list, false));
        return 0;
    }
    cli::PrintTable(options, cli::TransitTable(c, state.zone, body, list),
                    cli::QueryOf("transits", state, start));
    return 0;
}

// A text progress bar on stderr, shown only when stderr is a terminal.
class TerminalProgress final : public predict::Progress {
public:
    // Whether stderr is a terminal is decided once per search, so redirected stderr gets no bar at
    // any step.
    void Begin(int maximum) override
    {
        maximum_ = maximum;
        position_ = 0;
        active_ = platform::StderrIsTerminal();
        Draw();
    }
    void Step() override
    {
        // Steps past the maximum are ignored, so the bar never goes beyond full or 100%.
        if (position_ < maximum_) ++position_;
        Draw();
    }
    void End() override
    {
        // Overwrites the bar with 60 spaces and returns the cursor to the start of the line, so
        // the next output starts on a clean line.
        if (active_) std::fprintf(stderr, "\r%60s\r", "");
    }

private:
    void Draw() const
    {
        // A zero or negative maximum draws nothing, which also keeps the division below from
        // dividing by zero.
        if (!active_ || maximum_ <= 0) return;
        // The arithmetic is integer and rounds down. With a maximum of 7 and a position of 3,
        // filled is 120 / 7 = 17 marks and the percentage is 300 / 7 = 42.
        const int width = 40, filled = position_ * width / maximum_;
        std::fprintf(stderr, "\r正在计算 [%s%s] %3d%%", std::string(size_t(filled), '#').c_str(),
                     std::string(size_t(width - filled), '.').c_str(), position_ * 100 / maximum_);
        std::fflush(stderr);
    }
    int maximum_ = 0, position_ = 0;
    bool active_ = false;
};

int RunNearby(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    std::vector<std::string> args = argsIn;
    const auto body = BodyArgument(args, "nearby");
    // Without --radius the search uses the program's default radius.
    double radius = predict::kNearbyRadiusKm;
    if (const auto r = cli::TakeOption(args, "--radius")) {
        radius = cli::ParseNumber(*r, "--radius");
        // The window's bounds: 2000 km is about as far as the station stays above the
        // site's horizon.
        if (!(radius >= tracking::kMinNearbyRadiusKm && radius <= tracking::kMaxNearbyRadiusKm))
            throw cli::UsageError("--radius must be between 10 and 2000 km");
    }
    if (!args.empty()) throw cli::UsageError("nearby: unexpected argument \"" + args[0] + "\"");
    tracking::TrackingState state;
    cli::PrepareTracking(options, state);
    auto c = predict::ContextOf(state);
    predict::CentreLine line;
    // This command passes a bar that draws on the terminal, whereas the picture command passes
    // NoProgress.
    TerminalProgress progress;
    const orbit::DateTime start = cli::StartTime(options, state);
    predict::NearbyList list =
        predict::NearbyTransits(c, body, start, predict::kSearchDays, radius, line, progress);
    predict::AddChaserNumbers(c, list);
    if (!options.csv && !options.json) {
        cli::PrintGrid(lists::NearbyListCells(c, state.zone, body, list, false));
        return 0;
    }
    cli::PrintTable(options, cli::NearbyTable(state.zone, body, list),
                    cli::QueryOf("nearby", state, start));
    return 0;
}

const cli::RegisterCommand transitsCommand("transits", "transits sun|moon   transits over the site",
                                           &RunTransits);
const cli::RegisterCommand
    nearbyCommand("nearby", "nearby sun|moon [--radius KM]   transits near the site", &RunNearby);

} // namespace
