// How far the station predicted from an element set may be off, by the age of the set (days
// from its epoch to the predicted instant), along the track, across it and radially.
// Calibrated on the station's real consecutive element sets of one week so that about 95 % of
// the pairs in every age bin lie within the bound, each pair judged by a fit that left its
// newer set out (docs/element-age.md; tools/fit_element_age.cpp recomputes the constants).
#pragma once

#include <optional>

namespace predict {

// Per part of the position error, km. ElementErrorAt fills it with the error scale: half
// the calibrated bound, so that kUncertaintySigmas of it is the bound every text states.
struct PositionErrorRms {
    double alongKm = 0;
    double crossKm = 0;
    double radialKm = 0;
};

// The age bins of the calibration: (0, 1], (1, 2], (2, 3], (3, 5], (5, 7] days.
inline constexpr int kAgeBinCount = 5;
inline constexpr double kAgeBinEndDays[kAgeBinCount] = {1, 2, 3, 5, 7};

// How fast the bound grows with age in each bin (km per day; tools/fit_element_age.cpp
// prints them). The bound at age t in bin k is the largest of rate_k t and the bound at the
// end of every earlier bin: it never shrinks with age.
inline constexpr PositionErrorRms kBoundKmPerDay[kAgeBinCount] = {{5.902497, 0.3291106, 0.2513795},
                                                                  {6.975487, 0.3052535, 0.2134318},
                                                                  {13.15156, 0.2872691, 0.2030223},
                                                                  {5.883531, 0.2227594, 0.1937877},
                                                                  {8.911422, 0.2119656, 0.1698613}};

// The data span 6.6 days; beyond a week the bound is not extrapolated.
inline constexpr double kElementAgeLimitDays = 7.0;
// The bounds shown to the user are this many times the error scale.
inline constexpr double kUncertaintySigmas = 2.0;

// The calibrated bound at an age from a table of rates (the magnitude of the age: a
// prediction before the epoch is as uncertain as one after it), km per part; zero past the
// last bin.
PositionErrorRms ErrorBoundAt(const PositionErrorRms (&kmPerDay)[kAgeBinCount], double ageDays);

// The error scale at an age: the calibrated bound (about 95 %) of each part divided by
// kUncertaintySigmas; nothing past kElementAgeLimitDays or for an age that is not a number.
std::optional<PositionErrorRms> ElementErrorAt(double ageDays);

// The calibrated bound (about 95 %) on the time of an event from the along-track error
// alone: kUncertaintySigmas times the scale, over the station's speed (km/s). It is the
// number `uncertainty --age` prints.
double AlongTrackTimeUncertaintyS(const PositionErrorRms& rms, double speedKmPerS);

} // namespace predict
