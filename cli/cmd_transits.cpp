// transits sun|moon and nearby sun|moon [--radius KM]: the transit lists.
#include "cli/Tracking.h"
#include "astro/Ephemeris.h"
#include "predict/NearbyTransits.h"
#include "predict/TransitSearch.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace {

predict::TransitBody BodyArgument(std::vector<std::string>& args, const char* command)
{
    if (args.empty()) throw cli::UsageError(std::string(command) + " needs sun or moon");
    const std::string body = args.front();
    args.erase(args.begin());
    if (body == "sun") return predict::TransitBody::Sun;
    if (body == "moon") return predict::TransitBody::Moon;
    throw cli::UsageError(std::string(command) + ": \"" + body + "\" is not sun or moon");
}

std::string Fixed(double v, int decimals)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

int RunTransits(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    std::vector<std::string> args = argsIn;
    const auto body = BodyArgument(args, "transits");
    if (!args.empty()) throw cli::UsageError("transits: unexpected argument \"" + args[0] + "\"");
    tracking::TrackingState state;
    cli::PrepareTracking(options, state);
    auto c = predict::ContextOf(state);
    const predict::TransitList list =
        predict::TransitSearch(c, body, cli::StartTime(options, state), predict::kSearchDays);
    if (!options.csv) {
        cli::PrintGrid(lists::TransitListCells(c, state.zone, body, list));
        return 0;
    }
    std::printf("start,mid,end,end_elev_deg,size_arcsec,night\n");
    for (const predict::TransitEvent& r : list) {
        std::printf(
            "%s\n",
            cli::CsvLine({cli::CsvTime(r.start, state.zone), cli::CsvTime(r.middle, state.zone),
                          cli::CsvTime(r.end, state.zone), Fixed(r.endElevation * 180.0 / M_PI, 3),
                          Fixed(c.targetSize * double(astro::kArcsecPerRadian) / r.startRangeKm, 2),
                          body == predict::TransitBody::Moon ? (r.night ? "1" : "0") : ""})
                .c_str());
    }
    return 0;
}

// A text progress bar on stderr, shown only when stderr is a terminal.
class TerminalProgress final : public predict::Progress {
public:
    void Begin(int maximum) override
    {
        maximum_ = maximum;
        position_ = 0;
        active_ = isatty(STDERR_FILENO) != 0;
        Draw();
    }
    void Step() override
    {
        if (position_ < maximum_) ++position_;
        Draw();
    }
    void End() override
    {
        if (active_) std::fprintf(stderr, "\r%60s\r", "");
    }

private:
    void Draw() const
    {
        if (!active_ || maximum_ <= 0) return;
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
    double radius = predict::kNearbyRadiusKm;
    if (const auto r = cli::TakeOption(args, "--radius")) {
        radius = cli::ParseNumber(*r, "--radius");
        if (!(radius > 0)) throw cli::UsageError("--radius must be a positive number of km");
    }
    if (!args.empty()) throw cli::UsageError("nearby: unexpected argument \"" + args[0] + "\"");
    tracking::TrackingState state;
    cli::PrepareTracking(options, state);
    auto c = predict::ContextOf(state);
    predict::CentreLine line;
    TerminalProgress progress;
    const predict::NearbyList list =
        predict::NearbyTransits(c, body, cli::StartTime(options, state), predict::kSearchDays,
                                radius, line, progress);
    if (!options.csv) {
        cli::PrintGrid(lists::NearbyListCells(c, state.zone, body, list));
        return 0;
    }
    std::printf("time,lat_deg,lon_deg,body_alt_deg,slant_km,ground_km,night\n");
    for (const predict::NearbyCrossing& r : list) {
        std::printf(
            "%s\n",
            cli::CsvLine({cli::CsvTime(r.time, state.zone), Fixed(r.latitudeDeg, 6),
                          Fixed(r.longitudeDeg, 6), Fixed(r.bodyAltitude * 180.0 / M_PI, 3),
                          Fixed(r.slantRangeKm, 3), Fixed(r.groundDistanceKm, 3),
                          body == predict::TransitBody::Moon ? (r.night ? "1" : "0") : ""})
                .c_str());
    }
    return 0;
}

const cli::RegisterCommand transitsCommand("transits", "transits sun|moon   transits over the site",
                                           &RunTransits);
const cli::RegisterCommand
    nearbyCommand("nearby", "nearby sun|moon [--radius KM]   transits near the site", &RunNearby);

} // namespace
