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
};

// The element sets of a file of 2-line or 3-line records (a name line is optional); lines
// that belong to no set are skipped. Throws orbit::TleException on a malformed set.
std::vector<orbit::Tle> ReadElementSets(std::istream& in);

// Every pair (older, newer) with 0 < age <= maxAgeDays, sets taken in epoch order.
std::vector<PairError> PairErrors(const std::vector<orbit::Tle>& sets, double maxAgeDays);

enum class ErrorPart { Along, Cross, Radial };
double PartOf(const PairError& e, ErrorPart part);

// Least squares of the squared errors on c2 t^2 + c3 t^3 + c4 t^4 (t in days): the mean
// square of an error that grows as a random rate times t plus a random acceleration
// times t^2. No constant or linear term: at age 0 a set agrees with itself.
MeanSquareModel FitMeanSquare(const std::vector<PairError>& pairs, ErrorPart part);

// The pairs whose age lies within halfWidthDays of ageDays and their RMS per part.
struct AgeBin {
    double ageDays = 0;
    int pairs = 0;
    PositionErrorRms rms;
};
AgeBin BinAround(const std::vector<PairError>& pairs, double ageDays, double halfWidthDays);

} // namespace predict
