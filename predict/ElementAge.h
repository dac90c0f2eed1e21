// How far the station predicted from an element set may be off, by the age of the set (days
// from its epoch to the predicted instant): the RMS of the position error along the track,
// across it and radially. Fitted to the station's real consecutive element sets of one week
// (docs/element-age.md; tools/fit_element_age.cpp recomputes the constants).
#pragma once

#include <optional>

namespace predict {

struct PositionErrorRms {
    double alongKm = 0;
    double crossKm = 0;
    double radialKm = 0;
};

// Mean square of one part of the error: c2 t^2 + c3 t^3 + c4 t^4 km^2, t in days.
struct MeanSquareModel {
    double c2 = 0, c3 = 0, c4 = 0;
    double RmsAt(double ageDays) const;
};

// The fitted coefficients (tools/fit_element_age.cpp prints them).
inline constexpr MeanSquareModel kAlongErrorModel{58.13477321, -17.39286076, 1.944838837};
inline constexpr MeanSquareModel kCrossErrorModel{0.02896248235, -0.001777908169,
                                                    0.0003289208444};
inline constexpr MeanSquareModel kRadialErrorModel{0.03036205589, -0.002498318679,
                                                     0.0001074741623};

// The data span 6.6 days; beyond a week the model is not extrapolated.
inline constexpr double kElementAgeLimitDays = 7.0;
// Bounds shown to the user are this many RMS (about 95%).
inline constexpr double kUncertaintySigmas = 2.0;

// The RMS errors at an age (its magnitude: a prediction before the epoch is as uncertain as
// one after it); nothing past kElementAgeLimitDays or for an age that is not a number.
std::optional<PositionErrorRms> ElementErrorAt(double ageDays);

// About 95% bound on the time of an event from the along-track error alone: 2 RMS over the
// station's speed (km/s).
double AlongTrackTimeUncertaintyS(const PositionErrorRms& rms, double speedKmPerS);

} // namespace predict
