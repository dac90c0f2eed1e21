/*
 * Evaluates the element-age model. ErrorBoundAt turns the per-bin rates into a bound that never
 * shrinks with age, ElementErrorAt limits it to the week and scales it to the error scale, and
 * AlongTrackTimeUncertaintyS turns the along-track scale into seconds.
 */
#include "predict/ElementAge.h"

#include <algorithm>
#include <cmath>

namespace predict {

PositionErrorRms ErrorBoundAt(const PositionErrorRms (&kmPerDay)[kAgeBinCount], double ageDays)
{
    const double t = std::fabs(ageDays);
    PositionErrorRms b;
    for (int k = 0; k < kAgeBinCount; ++k) {
        const double start = k == 0 ? 0.0 : kAgeBinEndDays[k - 1];
        // The first bin always runs, so age 0 gives zero. At 2.5 days the along-track bound is the
        // largest of 5.90×1, 6.98×2 and 13.15×2.5, which is 32.9 km.
        if (!(t > start || k == 0)) break;
        const double at = std::min(t, kAgeBinEndDays[k]);
        const PositionErrorRms& r = kmPerDay[k];
        b.alongKm = std::max(b.alongKm, r.alongKm * at);
        b.crossKm = std::max(b.crossKm, r.crossKm * at);
        b.radialKm = std::max(b.radialKm, r.radialKm * at);
    }
    // A NaN age or an age past the last bin gives all zeros.
    if (!(t <= kAgeBinEndDays[kAgeBinCount - 1])) return {};
    return b;
}

std::optional<PositionErrorRms> ElementErrorAt(double ageDays)
{
    const double t = std::fabs(ageDays);
    if (!(t <= kElementAgeLimitDays)) return std::nullopt;
    const PositionErrorRms b = ErrorBoundAt(kBoundKmPerDay, t);
    return PositionErrorRms{b.alongKm / kUncertaintySigmas, b.crossKm / kUncertaintySigmas,
                            b.radialKm / kUncertaintySigmas};
}

double AlongTrackTimeUncertaintyS(const PositionErrorRms& rms, double speedKmPerS)
{
    return kUncertaintySigmas * rms.alongKm / speedKmPerS;
}

} // namespace predict
