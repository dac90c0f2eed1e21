// look TIME: where the target stands from the site at a local time, and the point under it.
#include "cli/Cli.h"
#include "cli/Context.h"
#include "cli/Output.h"
#include "cli/Tracking.h"
#include "orbit/Angles.h"
#include "orbit/Observer.h"
#include "orbit/SGP4.h"
#include "orbit/Tle.h"
#include "platform/DateValue.h"
#include "platform/Text.h"
#include "predict/ChaserFields.h"
#include "predict/TransitStrip.h"
#include "tracking/LocalTime.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string Fixed(double v, int decimals)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

int RunLook(const cli::GlobalOptions& options, const std::vector<std::string>& args)
{
    if (args.empty()) throw cli::UsageError("look needs TIME (local \"yyyy/M/d H:mm:ss\")");
    // The date and the time of day may arrive as two arguments.
    std::string timeText;
    for (const auto& arg : args) timeText += (timeText.empty() ? "" : " ") + arg;
    const auto local = platform::TextToDateTime(timeText);
    if (!local) throw cli::UsageError("bad time \"" + timeText + "\" (want yyyy/M/d H:mm:ss)");

    // Site, zone and elements as every other command takes them: the options over set.dat,
    // kjz.dat and the system zone.
    tracking::TrackingState tracked;
    cli::PrepareTracking(options, tracked, false);
    const orbit::DateTime utc = tracking::LocalToUtc(*local, tracked.zone);
    // A local time at either end of the calendar may leave it once the zone is taken off.
    if (utc.Ticks() < 0 || utc.Ticks() >= orbit::CalendarDays * orbit::TicksPerDay)
        throw cli::UsageError("time \"" + timeText + "\" lies outside the years 1 to 9999 in UTC");
    // Far from its epoch a set's positions are numbers without meaning, as the searches say.
    if (tracked.tle) {
        const double days = (utc - tracked.tle->Epoch()).TotalDays();
        if (std::fabs(days) > tracking::kMaxElementAgeDays)
            throw cli::UsageError(
                "time \"" + timeText + "\" lies " + std::to_string(long(std::fabs(days))) +
                " days " + (days > 0 ? "after" : "before") +
                " the element set's epoch: too far to say where the station is "
                "(more than " +
                std::to_string(tracking::kMaxElementAgeDays) + " days); fetch a fresh set");
    }
    // The element age that matters is the one at the instant looked at.
    cli::WarnIfStale(tracked, utc, "the time looked at");
    // Propagator failures (a decayed set, say) reach main, which reports them with exit 1.
    const auto state = tracked.sgp4->FindPosition(utc);
    const auto look = tracked.observer->GetLookAngle(state);
    const auto under = orbit::InertialToGeodetic(state);

    // Rounded as the lists' CSV gives such numbers: a thousandth of a degree, metres, a
    // tenth of a metre per second; the point below to a tenth of a metre.
    const std::string values[7] = {Fixed(orbit::RadiansToDegrees(look.azimuth), 3),
                                   Fixed(orbit::RadiansToDegrees(look.elevation), 3),
                                   Fixed(look.range, 3),
                                   Fixed(look.rangeRate, 4),
                                   Fixed(orbit::RadiansToDegrees(under.latitude), 6),
                                   Fixed(orbit::RadiansToDegrees(under.longitude), 6),
                                   Fixed(under.altitude, 3)};
    if (options.csv || options.json) {
        using K = cli::FieldKind;
        cli::Table t;
        t.fields = {{"time", K::Time},       {"az_deg", K::Number},          {"el_deg", K::Number},
                    {"range_km", K::Number}, {"range_rate_km_s", K::Number}, {"lat_deg", K::Number},
                    {"lon_deg", K::Number},  {"height_km", K::Number}};
        t.rows.push_back({cli::TimeCell(utc, tracked.zone)});
        for (const std::string& v : values) t.rows.back().push_back({v, 0});
        cli::PrintTable(options, t, cli::QueryOf("look", tracked, utc));
        return 0;
    }
    std::printf("time         %s (local)\n", timeText.c_str());
    std::printf("azimuth      %s deg\n", values[0].c_str());
    std::printf("elevation    %s deg\n", values[1].c_str());
    std::printf("range        %s km\n", values[2].c_str());
    std::printf("range rate   %s km/s\n", values[3].c_str());
    std::printf("latitude     %s deg\n", values[4].c_str());
    std::printf("longitude    %s deg\n", values[5].c_str());
    std::printf("height       %s km\n", values[6].c_str());
    if (tracked.tle) {
        const double age = (utc - tracked.tle->Epoch()).TotalDays();
        const double bound = predict::AgeTimeUncertaintyS(
            age, predict::StationSpeedKmPerS(*tracked.sgp4, tracked.tle->Epoch()));
        std::printf("elements     %s days old, %s\n", Fixed(age, 3).c_str(),
                    std::isfinite(bound) ? ("time +-" + predict::AmountText(bound) + " s").c_str()
                                         : "past the error model");
    }
    return 0;
}

const cli::RegisterCommand reg("look", "look TIME   azimuth, elevation, range and the point below",
                               &RunLook);

} // namespace
