/*
 * Sets up the tracking state for the command-line commands and holds their shared text helpers.
 * PrepareTracking and PrepareSite both fill the data folders, settings and zone, then lay the site
 * options over them. PrepareTracking must build the propagators or throw, while PrepareSite
 * carries on without elements. StartTime reads --start through the state's zone, so it needs the
 * zone already set. WarnIfStale and AgeWarning report element age on stderr, and CsvTime,
 * PrintGrid and CsvLine format output.
 */
#include "cli/Tracking.h"

#include "cli/Context.h"
#include "netservice/ElementSets.h"
#include "orbit/SGP4.h"
#include "orbit/Tle.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "predict/ChaserFields.h"
#include "predict/TransitStrip.h"
#include "tracking/LocalTime.h"
#include "tracking/Settings.h"
#include "tracking/Startup.h"

#include <cmath>
#include <cstdio>

namespace cli {

namespace {

// --site, --site-name and --zone over what set.dat and the host say. A --site without
// --site-name has no name: the one in set.dat belongs to the saved site.
void ApplySiteOptions(const GlobalOptions& options, tracking::TrackingState& state)
{
    if (options.site) {
        state.siteLongitude = options.site->lonDeg;
        state.siteLatitude = options.site->latDeg;
        state.siteAltitude = options.site->altKm;
        state.siteCity.clear();
    }
    if (options.siteName) state.siteCity = *options.siteName;
    // --zone is applied last, so it overrides the zone from the host or the settings.
    if (options.zoneMinutes) state.zone = orbit::Zone::Fixed(*options.zoneMinutes);
}

} // namespace

void PrepareTracking(const GlobalOptions& options, tracking::TrackingState& state, bool warnAtStart)
{
    state.appFolder = DataDir(options);
    state.shareFolder = ShareDir(options);
    if (options.tleFile.empty()) {
        // The startup load reads the data folder. Its failure outcomes are turned into messages
        // that name kjz.dat.
        const auto r = tracking::LoadStartupState(state, false);
        if (r.outcome == tracking::StartupOutcome::FileMissing)
            throw UsageError("cannot read " + platform::PathToUtf8(state.appFolder / "kjz.dat") +
                             " (use --data DIR or --tle FILE)");
        if (r.outcome == tracking::StartupOutcome::ElementsUnreadable)
            throw UsageError("the first record of " + platform::PathToUtf8(state.appFolder / "kjz.dat") +
                             " cannot be read");
        // A nonzero --target is loaded over the startup state. A result of 0 or less is refused.
        if (options.target && *options.target != 0) {
            if (tracking::LoadTarget(state, state.elementList, *options.target) <= 0)
                throw UsageError("kjz.dat has no readable record " +
                                 std::to_string(*options.target));
            state.currentTarget = *options.target;
        }
    } else {
        // With --tle, the host zone is set before the settings are read. Only the element lines
        // are stored here; BuildTrackingObjects below turns them into tracking objects.
        state.zone = orbit::Zone::Host();
        tracking::LoadSettings(state);
        const TleLines t = LoadTleLines(options);
        state.tleLine1 = t.line1;
        state.tleLine2 = t.line2;
    }
    ApplySiteOptions(options, state);
    // The site is checked after the options, so a bad saved site overridden by --site does not
    // stop the command.
    if (const std::string problem = tracking::SiteProblem(state); !problem.empty())
        throw UsageError(problem);
    // Any exception from building is rethrown as a UsageError carrying its text.
    try {
        tracking::BuildTrackingObjects(state);
    } catch (const std::exception& e) {
        throw UsageError(std::string("element set rejected: ") + e.what());
    }
    // Passing false lets a command that computes for another instant warn for that instant itself.
    if (warnAtStart) WarnIfStale(options, state);
}

void PrepareSite(const GlobalOptions& options, tracking::TrackingState& state, bool checkSite)
{
    state.appFolder = DataDir(options);
    state.shareFolder = ShareDir(options);
    state.zone = orbit::Zone::Host();
    tracking::LoadSettings(state);
    ApplySiteOptions(options, state);
    // The site problem is thrown only when checkSite asks for it.
    if (const std::string problem = tracking::SiteProblem(state); checkSite && !problem.empty())
        throw UsageError(problem);
    try {
        const TleLines t = LoadTleLines(options);
        state.tle = std::make_unique<orbit::Tle>("CMS", t.line1, t.line2);
        state.tleLine1 = t.line1;
        state.tleLine2 = t.line2;
    } catch (const std::exception&) {
        state.tle.reset(); // the output says so with a null epoch
    }
}

void WarnIfStale(const GlobalOptions& options, const tracking::TrackingState& state)
{
    orbit::DateTime start;
    try {
        // StartTime throws for a bad --start or an element-age problem. Both are left for the
        // command to report.
        start = StartTime(options, state);
    } catch (const UsageError&) {
        return; // the command itself reports the bad --start
    }
    WarnIfStale(state, start, "the start");
}

std::string AgeWarning(double ageDays, double speedKmPerS, const std::string& epochUtc,
                       const char* at)
{
    // The negated test also returns no warning for a NaN age. An age of exactly kStaleDays does
    // not warn either.
    if (!(std::fabs(ageDays) > kStaleDays)) return "";
    const std::string head = "the elements (epoch " + epochUtc + " UTC) are " +
                             predict::AmountText(std::fabs(ageDays)) + " days " +
                             (ageDays < 0 ? "younger" : "older") + " than " + at + ": ";
    // A finite uncertainty gives a +- figure. Otherwise the text says whether the set has expired
    // or is past the error model's limit.
    const double s = predict::AgeTimeUncertaintyS(ageDays, speedKmPerS);
    if (std::isfinite(s))
        return head + "event times +-" + predict::AmountText(s) +
               " s (about 95%, as uncertainty --age gives it); run update";
    if (predict::Expired(ageDays))
        return head + "the set has expired, times may be off by minutes; run update";
    return head + "past the error model's " + predict::LimitText(predict::kElementAgeLimitDays) +
           " days, times may be off by minutes; run update";
}

void WarnIfStale(const tracking::TrackingState& state, const orbit::DateTime& at,
                 const char* atText)
{
    if (!state.tle) return;
    const orbit::DateTime epoch = state.tle->Epoch();
    const double ageDays = (at - epoch).TotalDays();
    // Without a propagator, as after PrepareSite, the speed stays unknown and is passed on as
    // such.
    double speed = predict::kUnknown;
    if (state.sgp4) speed = predict::StationSpeedKmPerS(*state.sgp4, epoch);
    const std::string text = AgeWarning(ageDays, speed, netservice::EpochText(epoch), atText);
    if (!text.empty()) std::fprintf(stderr, "tiaoqiong-cli: warning: %s\n", text.c_str());
}

bool LoadsAsTarget(const std::vector<std::string>& list, int k)
{
    // Only a result of exactly 1 counts as loaded.
    return tracking::TryLoadTarget(list, k) == 1;
}

orbit::DateTime StartTime(const GlobalOptions& options, const tracking::TrackingState& state)
{
    // Now is an instant: the zone (perhaps --zone, not the host's) only names it.
    const orbit::DateTime start = options.start.empty() ? netservice::UtcNow() : [&] {
        const auto v = platform::TextToDateTime(options.start);
        if (!v)
            throw UsageError("bad time for --start: \"" + options.start +
                             "\" (use yyyy/M/d H:mm:ss)");
        // --start is local time in the state's zone and is converted to UTC through that zone.
        return tracking::LocalToUtc(*v, state.zone);
    }();
    // The age check runs only when tracking objects exist, so commands prepared with PrepareSite
    // are not refused.
    if (tracking::HasTrackingObjects(state))
        if (const std::string problem = tracking::ElementAgeProblem(state, start); !problem.empty())
            throw UsageError(problem);
    return start;
}

std::string CsvTime(const orbit::DateTime& utc, const orbit::Zone& zone)
{
    // An unset instant gives empty text, which TimeCell and IsoTime carry through as empty.
    return utc.Ticks() == 0 ? std::string()
                            : platform::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz",
                                                       tracking::UtcToLocal(utc, zone));
}

namespace {

size_t DisplayWidth(const std::string& s)
{
    size_t width = 0;
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The sequence length comes from the UTF-8 lead byte: below 0x80 it is one byte, below
        // 0xE0 two, below 0xF0 three, otherwise four. For example, "45°" is four bytes and width
        // 3, while two CJK characters are six bytes and width 4.
        const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // Two-byte sequences (such as the degree sign) are narrow; CJK is three bytes, wide.
        width += len >= 3 ? 2 : 1;
        i += len;
    }
    return width;
}

} // namespace

void PrintGrid(const lists::Grid& grid)
{
    std::array<size_t, lists::kGridColumns> widths{};
    for (const auto& row : grid)
        for (size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    for (const auto& row : grid) {
        std::string line;
        for (size_t c = 0; c < row.size(); ++c) {
            if (widths[c] == 0) continue;
            line += row[c];
            // Each cell except the last is padded to its column width plus two spaces. Trailing
            // spaces are trimmed after the loop.
            if (c + 1 < row.size()) line += std::string(widths[c] - DisplayWidth(row[c]) + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
    }
}

std::string CsvLine(const std::vector<std::string>& cells)
{
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) line += ',';
        const std::string& c = cells[i];
        // A cell containing a comma, quote or newline is wrapped in quotes with inner quotes
        // doubled, so a"b becomes "a""b".
        if (c.find_first_of(",\"\n") == std::string::npos) {
            line += c;
        } else {
            line += '"';
            for (char ch : c) line += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            line += '"';
        }
    }
    return line;
}

} // namespace cli
