#include "predict/ElementAge.h"

#include <algorithm>
#include <cmath>

namespace predict {

double MeanSquareModel::RmsAt(double ageDays) const
{
    const double t = ageDays;
    return std::sqrt(std::max(0.0, t * t * (c2 + t * (c3 + t * c4))));
}

std::optional<PositionErrorRms> ElementErrorAt(double ageDays)
{
    const double t = std::fabs(ageDays);
    if (!(t <= kElementAgeLimitDays)) return std::nullopt;
    return PositionErrorRms{kAlongErrorModel.RmsAt(t), kCrossErrorModel.RmsAt(t),
                            kRadialErrorModel.RmsAt(t)};
}

double AlongTrackTimeUncertaintyS(const PositionErrorRms& rms, double speedKmPerS)
{
    return kUncertaintySigmas * rms.alongKm / speedKmPerS;
}

} // namespace predict
