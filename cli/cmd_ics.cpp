// ics passes|sun|moon|nearby-sun|nearby-moon --out FILE.ics: the list as calendar events.
#include "cli/ListTables.h"
#include "cli/Tracking.h"
#include "orbit/Tle.h"
#include "platform/Calendar.h"
#include "platform/Files.h"
#include "predict/NearbyTransits.h"
#include "predict/PassSearch.h"
#include "predict/Progress.h"
#include "predict/TransitSearch.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

// "yyyymmddThhmmssZ", the second the instant falls in (or, rounded up, the next one).
std::string CalendarTime(const orbit::DateTime& utc, bool roundUp = false)
{
    int64_t ticks = utc.Ticks();
    const int64_t second = orbit::TicksPerSecond;
    if (roundUp && ticks % second != 0) ticks += second - ticks % second;
    const orbit::DateTime t(ticks);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02dZ", t.Year(), t.Month(), t.Day(),
                  t.Hour(), t.Minute(), t.Second());
    return buf;
}

// Stable over refreshed elements, which move a time by seconds: the minute of the event.
std::string Uid(const std::string& kind, unsigned target, const orbit::DateTime& utc)
{
    return kind + "-" + std::to_string(target) + "-" + CalendarTime(utc).substr(0, 13) +
           "@tiaoqiong";
}

std::string Local(const orbit::DateTime& utc, const orbit::Zone& zone)
{
    return cli::IsoTime(cli::CsvTime(utc, zone), zone.OffsetAt(utc));
}

std::string Number(double v, int decimals)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

int RunIcs(const cli::GlobalOptions& options, const std::vector<std::string>& argsIn)
{
    std::vector<std::string> args = argsIn;
    const auto out = cli::TakeOption(args, "--out");
    if (args.size() != 1)
        throw cli::UsageError("ics needs one of passes, sun, moon, nearby-sun, nearby-moon");
    const std::string kind = args[0];
    if (kind != "passes" && kind != "sun" && kind != "moon" && kind != "nearby-sun" &&
        kind != "nearby-moon")
        throw cli::UsageError("ics: \"" + kind +
                              "\" is not passes, sun, moon, nearby-sun or nearby-moon");
    if (!out) throw cli::UsageError("ics needs --out FILE.ics");

    tracking::TrackingState state;
    cli::PrepareTracking(options, state);
    auto c = predict::ContextOf(state);
    const orbit::DateTime start = cli::StartTime(options, state);
    const orbit::Zone& zone = state.zone;
    const unsigned target = state.tle ? state.tle->NoradNumber() : 0;
    const std::string station = "中国空间站";
    const std::string site = state.siteCity.empty() ? Number(state.siteLongitude, 5) + "," +
                                                          Number(state.siteLatitude, 5)
                                                    : state.siteCity;
    std::vector<platform::CalendarEvent> events;

    if (kind == "passes") {
        const predict::PassList list =
            predict::PassSearch(c, start, predict::kSearchDays, state.onlyVisible);
        for (const predict::PassEvent& r : list) {
            const bool shown = predict::IsSet(r.shownStart) && predict::IsSet(r.shownEnd);
            const orbit::DateTime from = shown ? r.shownStart : r.rise;
            const orbit::DateTime to = shown ? r.shownEnd : r.set;
            const double magnitude =
                tracking::ApparentMagnitude(c.standardMagnitude, r.peakRangeKm);
            platform::CalendarEvent e;
            e.uid = Uid("pass", target, r.culmination);
            e.start = CalendarTime(from);
            e.end = CalendarTime(to, true);
            e.summary = station + " 过境 " + Number(std::floor(r.peakElevation * 180.0 / M_PI), 0) +
                        "° " + Number(magnitude, 1) + "等" + (r.visible ? "" : " 不可见");
            e.description = "升起 " + Local(r.rise, zone) + "\n最高 " + Local(r.peak, zone) +
                            " 仰角 " + Number(r.peakElevation * 180.0 / M_PI, 1) + "° 距离 " +
                            Number(r.peakRangeKm, 0) + " 千米\n落下 " + Local(r.set, zone) +
                            "\n观测点 " + site;
            e.location = site;
            events.push_back(e);
        }
    } else if (kind == "sun" || kind == "moon") {
        const auto body = kind == "sun" ? predict::TransitBody::Sun : predict::TransitBody::Moon;
        const std::string name = kind == "sun" ? "凌日" : "凌月";
        const predict::TransitList list =
            predict::TransitSearch(c, body, start, predict::kSearchDays);
        for (const predict::TransitEvent& r : list) {
            const double seconds = (r.end - r.start).TotalSeconds();
            platform::CalendarEvent e;
            e.uid = Uid(kind, target, r.middle);
            e.start = CalendarTime(r.start);
            e.end = CalendarTime(r.end, true);
            if (e.end == e.start)
                e.end = CalendarTime(r.start + orbit::Duration(orbit::TicksPerSecond));
            e.summary = station + " " + name + " " +
                        Number(std::floor(r.endElevation * 180.0 / M_PI), 0) + "° " +
                        Number(seconds, 2) + "秒";
            e.description = "开始 " + cli::ClockHundredths(r.start, zone) + "\n中间 " +
                            cli::ClockHundredths(r.middle, zone) + "\n结束 " +
                            cli::ClockHundredths(r.end, zone) + " (UTC" +
                            cli::OffsetIso(zone.OffsetAt(r.middle)) + ")\n观测点 " + site;
            e.location = site;
            events.push_back(e);
        }
    } else {
        const auto body =
            kind == "nearby-sun" ? predict::TransitBody::Sun : predict::TransitBody::Moon;
        const std::string name = kind == "nearby-sun" ? "凌日" : "凌月";
        predict::CentreLine line;
        predict::NoProgress quiet;
        const predict::NearbyList list = predict::NearbyTransits(
            c, body, start, predict::kSearchDays, predict::kNearbyRadiusKm, line, quiet);
        for (const predict::NearbyCrossing& r : list) {
            platform::CalendarEvent e;
            e.uid = Uid(kind, target, r.time);
            e.start = CalendarTime(r.time);
            e.end = CalendarTime(r.time + orbit::Duration(orbit::TicksPerSecond), true);
            e.summary = station + " " + name + "中心线 " + Number(r.groundDistanceKm, 1) + "千米外";
            e.description = "中心线经过 " + Number(r.latitudeDeg, 6) + "," +
                            Number(r.longitudeDeg, 6) + " 于 " + Local(r.time, zone) +
                            "\n距观测点 " + Number(r.groundDistanceKm, 1) + " 千米";
            e.location = Number(r.latitudeDeg, 6) + "," + Number(r.longitudeDeg, 6);
            events.push_back(e);
        }
    }

    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const orbit::DateTime stamp =
        orbit::DateTime(1970, 1, 1) +
        orbit::Duration(int64_t(now.time_since_epoch().count()) * orbit::TicksPerSecond);
    if (!platform::WriteFileAtomic(*out, platform::CalendarText(events, CalendarTime(stamp))))
        throw std::runtime_error("cannot write " + *out);
    std::printf("%zu events written to %s\n", events.size(), out->c_str());
    return 0;
}

const cli::RegisterCommand reg("ics",
                               "ics passes|sun|moon|nearby-sun|nearby-moon --out FILE.ics   the "
                               "list as calendar events (UTC)",
                               &RunIcs);

} // namespace
