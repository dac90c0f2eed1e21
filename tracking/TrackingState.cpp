/*
 * Holds the element-set and site logic shared by the window and the command-line program. A target
 * is a seven-line record of the element list. LoadTarget validates record k and copies it into the
 * state, and BuildTrackingObjects then makes the observer, element set and propagator from the
 * state's site and TLE lines. TryLoadTarget runs both on a throwaway state to vet a list, and the
 * problem functions check site and element age in English and Chinese forms that share one check.
 */
#include "tracking/TrackingState.h"

#include "buildconfig.h"
#include "orbit/Observer.h"
#include "orbit/SGP4.h"
#include "orbit/Tle.h"
#include "platform/DataFolder.h"
#include "platform/DateValue.h"
#include "platform/Gbk.h"
#include "platform/Text.h"
#include "tracking/LocalTime.h"

#include <cmath>

namespace tracking {

TrackingState::TrackingState() : dataHost(BuiltInDataHost()), requestLine(BuiltInRequestLine())
{
}
TrackingState::~TrackingState() = default;

int LoadTarget(TrackingState& state, const std::vector<std::string>& list, int k)
{
    if (k < 0) return kLoadTargetFailed;
    const size_t base = size_t(k) * 7;
    // Lines 1 to 6 of the record are needed; line 7 is spare.
    if (base + 6 > list.size()) return kLoadTargetFailed;
    const std::string line1 = platform::CutUtf8AsGbk(list[base + 3], 99);
    const std::string line2 = platform::CutUtf8AsGbk(list[base + 4], 99);
    // Every check runs before the state is touched, so a failure leaves it unchanged; the two
    // characters at index 18 give the year as 20yy, and the six at index 20 give the fractional
    // day of year.
    if (line1.size() < 26) return kLoadTargetFailed;
    const auto year = platform::TextToInt("20" + line1.substr(18, 2));
    const auto dayOfYear = platform::TextToFloat(line1.substr(20, 6));
    if (!year || !dayOfYear || *year < 2000 || *year > 2099) return kLoadTargetFailed;
    if (!(*dayOfYear >= 1.0 && *dayOfYear < 367.0)) return kLoadTargetFailed;
    const orbit::DateTime epoch(int(*year), *dayOfYear);
    const auto sizeMetres = platform::TextToInt(list[base + 2]);
    const auto magnitude = platform::TextToFloat(list[base + 1]);
    if (!sizeMetres || !magnitude) return kLoadTargetFailed;

    state.elementSource = platform::CutUtf8AsGbk(list[base + 5], 99);
    state.tleLine1 = line1;
    state.tleLine2 = line2;
    // The element date depends on state.zone, so the zone must be set before the first load.
    state.elementDate = platform::DayNumber(tracking::UtcToLocal(epoch, state.zone));
    // Size arrives in metres and is kept in km: 50 m becomes 0.05, and transits are offered only
    // for targets larger than 10 m.
    state.targetSize = double(*sizeMetres) * 0.001;
    state.standardMagnitude = *magnitude;
    state.transitButtonsEnabled = state.targetSize > 0.01;
    return 1;
}

void FreeTrackingObjects(TrackingState& state)
{
    state.observer.reset();
    state.sgp4.reset();
    state.tle.reset();
}

void BuildTrackingObjects(TrackingState& state)
{
    // All three objects are built into locals and moved in only at the end, so a throw from any
    // constructor leaves the state with none.
    FreeTrackingObjects(state);
    auto observer = std::make_unique<orbit::Observer>(state.siteLatitude, state.siteLongitude,
                                                      state.siteAltitude);
    auto tle = std::make_unique<orbit::Tle>("CMS", state.tleLine1, state.tleLine2);
    auto sgp4 = std::make_unique<orbit::SGP4>(*tle);
    state.observer = std::move(observer);
    state.tle = std::move(tle);
    state.sgp4 = std::move(sgp4);
}

int TryLoadTarget(const std::vector<std::string>& list, int k)
{
    // The scratch state has the default site and fixed zone; only whether loading and construction
    // succeed matters, and the caller's state is never touched.
    TrackingState scratch;
    if (LoadTarget(scratch, list, k) != 1) return kLoadTargetFailed;
    try {
        BuildTrackingObjects(scratch);
    } catch (const std::exception&) {
        return kLoadTargetFailed;
    }
    return 1;
}

bool HasTrackingObjects(const TrackingState& state)
{
    return state.observer && state.tle && state.sgp4;
}

std::filesystem::path DataFile(const TrackingState& state, const std::string& name)
{
    return platform::DataFile(
        {state.appFolder, state.shareFolder, platform::DataFolders::Problem::None, {}}, name);
}

std::vector<std::string> TargetNames(const std::vector<std::string>& list)
{
    std::vector<std::string> names;
    // Only whole seven-line records count: 15 lines give two names, and the last line is ignored.
    for (size_t i = 0; i + 7 <= list.size(); i += 7) names.push_back(list[i]);
    return names;
}

namespace {

enum class SiteFault { None, Position, Height };

SiteFault FindSiteFault(const TrackingState& state)
{
    const auto within = [](double v, double low, double high) { return v >= low && v <= high; };
    // A NaN coordinate fails both comparisons in within and is reported as a position fault;
    // position is checked before height.
    if (!within(state.siteLongitude, -180.0, 180.0) || !within(state.siteLatitude, -90.0, 90.0))
        return SiteFault::Position;
    // From the Dead Sea shore to above the highest summits.
    if (!within(state.siteAltitude, -0.5, 10.0)) return SiteFault::Height;
    return SiteFault::None;
}

// Days from the epoch to the start, or 0 when the set is near enough to use.
double DaysTooFar(const TrackingState& state, const orbit::DateTime& start)
{
    // Positive when the start lies after the epoch. Example: an epoch 400 days before the start
    // gives 400, past the limit, while 200 days gives 0; needs state.tle.
    const double days = (start - state.tle->Epoch()).TotalDays();
    return std::fabs(days) <= kMaxElementAgeDays ? 0.0 : days;
}

std::string EpochDate(const TrackingState& state)
{
    const orbit::DateTime epoch = state.tle->Epoch();
    return std::to_string(epoch.Year()) + "-" + std::to_string(epoch.Month()) + "-" +
           std::to_string(epoch.Day());
}

} // namespace

std::string SiteProblem(const TrackingState& state)
{
    switch (FindSiteFault(state)) {
    case SiteFault::Position:
        return "the site's longitude must lie in [-180, 180] and its latitude in [-90, 90] degrees";
    case SiteFault::Height:
        return "the site's height must lie between -0.5 and 10 km above the ellipsoid";
    case SiteFault::None:
        break;
    }
    return {};
}

std::string SiteProblemMessage(const TrackingState& state)
{
    const std::string where = "观测位置(经度 " + platform::FloatToText(state.siteLongitude) +
                              ",纬度 " + platform::FloatToText(state.siteLatitude) + ",海拔 " +
                              platform::FloatToText(state.siteAltitude) + " 千米)无效:";
    const char* fix = "。请点 设置观测位置 重新设置。";
    switch (FindSiteFault(state)) {
    case SiteFault::Position:
        return where + "经度应在 -180 到 180 度之间,纬度应在 -90 到 90 度之间" + fix;
    case SiteFault::Height:
        return where + "海拔应在 -0.5 到 10 千米之间" + fix;
    case SiteFault::None:
        break;
    }
    return {};
}

std::string ElementAgeProblem(const TrackingState& state, const orbit::DateTime& start)
{
    const double days = DaysTooFar(state, start);
    if (days == 0.0) return {};
    // The day count is truncated toward zero, so 400.9 days reads as 400.
    return "the element set of " + EpochDate(state) + " lies " +
           std::to_string(long(std::fabs(days))) + " days " + (days > 0 ? "before" : "after") +
           " the search start: too far to predict anything (more than " +
           std::to_string(kMaxElementAgeDays) + " days); fetch a fresh set";
}

std::string ElementAgeProblemMessage(const TrackingState& state, const orbit::DateTime& start)
{
    const double days = DaysTooFar(state, start);
    if (days == 0.0) return {};
    return "轨道参数(" + EpochDate(state) + ")" + (days > 0 ? "比现在早 " : "比现在晚 ") +
           std::to_string(long(std::fabs(days))) + " 天,相差超过 " +
           std::to_string(kMaxElementAgeDays) +
           " 天,无法预报。请点 手动刷新 或 导入 新的轨道参数。";
}

double ApparentMagnitude(double standardMagnitude, double rangeKm)
{
    const double ratio = rangeKm / 300.0;
    // Equals standardMagnitude + 5·log10(rangeKm / 300): at 600 km the target is about 1.5
    // magnitudes fainter, and at 150 km about 1.5 brighter.
    return standardMagnitude - 2.5 * std::log10(1.0 / (ratio * ratio));
}

std::string BuiltInDataHost()
{
    return TQ_DATA_HOST;
}

std::string BuiltInRequestLine()
{
    return std::string("GET http://") + TQ_DATA_HOST + "/kjz.txt HTTP/1.1";
}

} // namespace tracking
