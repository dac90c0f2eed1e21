// The radius of the window's nearby search: how far from the site a transit's centre line
// may pass to be listed. Kept in a file of its own beside set.dat (one line, km), so set.dat
// keeps its twelve lines.
#pragma once

#include <filesystem>

namespace tracking {

inline constexpr double kDefaultNearbyRadiusKm = 300.0;
inline constexpr double kMinNearbyRadiusKm = 10.0;
inline constexpr double kMaxNearbyRadiusKm = 2000.0;
inline constexpr const char* kNearbyRadiusFile = "fjbj.dat";

// Into [kMinNearbyRadiusKm, kMaxNearbyRadiusKm]; the default for a value that is no number.
double ClampNearbyRadius(double km);
// The stored radius (clamped), or the default when the file is missing or unreadable.
double LoadNearbyRadius(const std::filesystem::path& appFolder);
// Writes the radius atomically; false when it cannot be written (the radius then holds for
// this session only).
bool SaveNearbyRadius(const std::filesystem::path& appFolder, double km);

} // namespace tracking
