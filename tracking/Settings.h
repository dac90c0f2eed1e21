// set.dat: twelve lines of settings, GBK, CR LF, written whole.
#pragma once

#include "tracking/TrackingState.h"

#include <string>
#include <vector>

namespace tracking {

// Reads lines 1, 2, 6, 7, then (11 lines or more) 8 and 11, then (12 or more) 12, stopping
// at the first missing or unconvertible line; what was read before stays.
void ApplySettingsLines(TrackingState& state, const std::vector<std::string>& lines);
// Reads appFolder/set.dat; false when the file cannot be read (nothing changes then).
bool LoadSettings(TrackingState& state);
std::vector<std::string> SettingsLines(const TrackingState& state);
// Writes appFolder/set.dat atomically; callers ignore a failure, as the window does.
bool SaveSettings(const TrackingState& state);

} // namespace tracking
