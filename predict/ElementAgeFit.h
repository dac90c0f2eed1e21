// Fitting the element-age model from real consecutive element sets of one object: each set
// is propagated to the epochs of the later ones, where the later set stands for the truth,
// and the difference is split into the truth's along-track, cross-track and radial parts.
// The fitting tool and the test that checks the model's constants share this code.
#pragma once

#include "orbit/Tle.h"
#include "predict/ElementAge.h"

#include <istream>
#include <vector>

namespace predict {

struct PairError {
    double ageDays = 0; // from the older set's epoch to the newer one's
    double alongKm = 0; // older minus newer, along the newer set's velocity side of the orbit
    double crossKm = 0; // along the orbit normal r x v
    double radialKm = 0;
    double speedKmPerS = 0;   // the newer set's, at its epoch: along-track km to seconds
    int older = 0, newer = 0; // the sets, as indices in epoch order
    double TimeS() const { return alongKm / speedKmPerS; }
};

// The element sets of a file of 2-line or 3-line records (a name line is optional); lines
// that belong to no set are skipped. Throws orbit::TleException on a malformed set.
std::vector<orbit::Tle> ReadElementSets(std::istream& in);

// Every pair (older, newer) with 0 < age <= maxAgeDays, sets taken in epoch order.
std::vector<PairError> PairErrors(const std::vector<orbit::Tle>& sets, double maxAgeDays);

enum class ErrorPart { Along, Cross, Radial };
double PartOf(const PairError& e, ErrorPart part);
double& PartOf(PositionErrorRms& e, ErrorPart part);
inline constexpr ErrorPart kErrorParts[3] = {ErrorPart::Along, ErrorPart::Cross, ErrorPart::Radial};

// The bin of an age (0 to kAgeBinCount - 1), or -1 outside (0, 7] days.
int AgeBinOf(double ageDays);

// The rates of the bound, km per day, per bin and part.
struct BoundRates {
    PositionErrorRms bin[kAgeBinCount];
};

// Each bin's rate is this quantile of |error| / age over its pairs (linear between order
// statistics), times the part's calibration factor. The rate form follows the errors'
// growth inside a bin, so a fresh set is not given the bound of a day-old one.
inline constexpr double kRateQuantile = 0.9;
BoundRates FitBoundRates(const std::vector<PairError>& pairs, const PositionErrorRms& factor);

// Each pair's bound (factor 1) from the rates fitted to the pairs left when its newer set is
// left out: neither truth nor prediction in the fit.
std::vector<PositionErrorRms> HeldOutBounds(const std::vector<PairError>& pairs);

// Per part, the smallest factor (in hundredths, from 1) with which the held-out bounds hold at
// least 95 % of all pairs and at least 90 % of those in every bin.
PositionErrorRms CalibrationFactors(const std::vector<PairError>& pairs,
                                    const std::vector<PositionErrorRms>& heldOut);

// One age bin of the held-out table, per part: its pairs, their RMS error, the RMS of the
// bound that the given rates set at their ages, and the share of pairs within their
// held-out bounds times the factor; the along-track part also in seconds of time (over
// each newer set's speed).
struct HeldOutBin {
    int pairs = 0;
    PositionErrorRms rms, boundRms, within;
    double timeRmsS = 0, timeBoundRmsS = 0;
};
struct HeldOutTable {
    HeldOutBin bin[kAgeBinCount];
    PositionErrorRms within; // over all pairs
};
HeldOutTable HeldOut(const std::vector<PairError>& pairs,
                     const std::vector<PositionErrorRms>& heldOut, const PositionErrorRms& factor,
                     const BoundRates& rates);

} // namespace predict
