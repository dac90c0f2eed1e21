/*
 * Maps set.dat's twelve lines to and from the tracking state. SettingsLines writes all twelve in a
 * fixed order, but ApplySettingsLines reads back only the site, the two switches, the city, the
 * tag and the altitude. The element date and TLE lines come from the element file instead.
 * LoadSettings reads through DataFile, while SaveSettings always writes into appFolder.
 */
#include "tracking/Settings.h"

#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Text.h"

namespace tracking {

void ApplySettingsLines(TrackingState& state, const std::vector<std::string>& lines)
{
    state.dataHost = BuiltInDataHost();
    state.requestLine = BuiltInRequestLine();
    // Both helpers take a 1-based line number; a line past the end gives no value, and that stops
    // the apply.
    auto number = [&](size_t line) -> std::optional<double> {
        if (line > lines.size()) return std::nullopt;
        return platform::TextToFloat(lines[line - 1]);
    };
    auto integer = [&](size_t line) -> std::optional<long long> {
        if (line > lines.size()) return std::nullopt;
        return platform::TextToInt(lines[line - 1]);
    };
    const auto lon = number(1);
    if (!lon) return;
    state.siteLongitude = *lon;
    const auto lat = number(2);
    if (!lat) return;
    state.siteLatitude = *lat;
    const auto autoUpdate = integer(6);
    if (!autoUpdate) return;
    const auto onlyVisible = integer(7);
    if (!onlyVisible) return;
    state.autoUpdate = *autoUpdate != 0;
    state.onlyVisible = *onlyVisible != 0;
    if (lines.size() < 11) return;
    state.siteCity = platform::CutUtf8AsGbk(lines[7], 99);
    state.dataTag = platform::CutUtf8AsGbk(lines[10], 9);
    if (lines.size() <= 11) return;
    const auto alt = number(12);
    if (!alt) return;
    state.siteAltitude = *alt;
}

bool LoadSettings(TrackingState& state)
{
    const auto lines = platform::ReadLines(DataFile(state, "set.dat"), true);
    if (!lines) return false;
    ApplySettingsLines(state, *lines);
    return true;
}

std::vector<std::string> SettingsLines(const TrackingState& state)
{
    return {platform::FloatToText(state.siteLongitude),
            platform::FloatToText(state.siteLatitude),
            platform::IntToText(state.elementDate),
            state.tleLine1,
            state.tleLine2,
            state.autoUpdate ? "1" : "0",
            state.onlyVisible ? "1" : "0",
            state.siteCity,
            state.dataHost,
            state.requestLine,
            state.dataTag,
            platform::FloatToText(state.siteAltitude)};
}

bool SaveSettings(const TrackingState& state)
{
    return platform::WriteLinesAtomic(state.appFolder / "set.dat", SettingsLines(state), true);
}

} // namespace tracking
