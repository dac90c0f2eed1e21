/*
 * Keeps the nearby-search radius in its own one-line file. Every value, whether loaded or saved,
 * passes through ClampNearbyRadius.
 */
#include "tracking/NearbyRadius.h"

#include "platform/Files.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>

namespace tracking {

double ClampNearbyRadius(double km)
{
    // std::clamp would pass NaN through unchanged, and infinity would become a bound, so both fall
    // to the default instead.
    if (!std::isfinite(km)) return kDefaultNearbyRadiusKm;
    return std::clamp(km, kMinNearbyRadiusKm, kMaxNearbyRadiusKm);
}

double LoadNearbyRadius(const std::filesystem::path& appFolder)
{
    const auto lines = platform::ReadLines(appFolder / kNearbyRadiusFile, false);
    if (!lines || lines->empty()) return kDefaultNearbyRadiusKm;
    const auto km = platform::TextToFloat(lines->front());
    return km ? ClampNearbyRadius(*km) : kDefaultNearbyRadiusKm;
}

bool SaveNearbyRadius(const std::filesystem::path& appFolder, double km)
{
    // The value is clamped before writing, so the file never holds a radius outside the range.
    return platform::WriteLinesAtomic(appFolder / kNearbyRadiusFile,
                                      {platform::FloatToText(ClampNearbyRadius(km))}, false);
}

} // namespace tracking
