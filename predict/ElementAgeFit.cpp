/*
 * Fits the element-age model from real element sets. PairErrors propagates each set to every later
 * set's epoch and splits the difference into the later set's along-track, cross-track and radial
 * frame. From those pairs, HeldOutBounds gives each pair a bound fitted without its newer set.
 * CalibrationFactors scales those bounds until they hold enough pairs, and FitBoundRates gives the
 * rates times a factor. HeldOut sums up the coverage and RMS per age bin.
 */
#include "predict/ElementAgeFit.h"

#include "orbit/SGP4.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace predict {

namespace {

using orbit::SpaceVector;

SpaceVector Cross(const SpaceVector& a, const SpaceVector& b)
{
    return SpaceVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

SpaceVector Unit(const SpaceVector& a)
{
    // The stored w is used as the vector's length.
    return SpaceVector(a.x / a.w, a.y / a.w, a.z / a.w);
}

// A line qualifies when it starts with the set's line number and a space and is at least a full
// line long.
bool IsElementLine(const std::string& line, char number)
{
    return line.size() >= orbit::Tle::kLineLength && line[0] == number && line[1] == ' ';
}

std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

} // namespace

std::vector<orbit::Tle> ReadElementSets(std::istream& in)
{
    std::vector<orbit::Tle> sets;
    std::string name, previous, line;
    while (std::getline(in, line)) {
        line = Trimmed(line);
        if (IsElementLine(line, '2') && IsElementLine(previous, '1')) {
            sets.emplace_back(name, previous, line);
            name.clear();
            previous.clear();
            continue;
        }
        if (!IsElementLine(line, '1')) name = line;
        previous = line;
    }
    return sets;
}

std::vector<PairError> PairErrors(const std::vector<orbit::Tle>& unordered, double maxAgeDays)
{
    std::vector<orbit::Tle> sets = unordered;
    // The stable sort keeps sets with equal epochs in input order; the pair indices refer to this
    // sorted order.
    std::stable_sort(sets.begin(), sets.end(),
                     [](const orbit::Tle& a, const orbit::Tle& b) { return a.Epoch() < b.Epoch(); });
    std::vector<orbit::SGP4> models;
    models.reserve(sets.size());
    for (const auto& s : sets) models.emplace_back(s);

    std::vector<PairError> pairs;
    for (size_t newer = 1; newer < sets.size(); ++newer) {
        const orbit::DateTime at = sets[newer].Epoch();
        const orbit::InertialState truth = models[newer].FindPosition(at);
        const SpaceVector radial = Unit(truth.position);
        const SpaceVector cross = Unit(Cross(truth.position, truth.velocity));
        // The cross product of the unit normal and the unit radial completes a right-handed frame
        // whose along axis points the way the newer set moves.
        const SpaceVector along = Cross(cross, radial);
        for (size_t older = 0; older < newer; ++older) {
            const double age = (at - sets[older].Epoch()).TotalSeconds() / 86400.0;
            // Equal epochs (age 0) and pairs older than the limit are skipped.
            if (!(age > 0.0 && age <= maxAgeDays)) continue;
            const SpaceVector d = models[older].FindPosition(at).position - truth.position;
            pairs.push_back({age, d.Dot(along), d.Dot(cross), d.Dot(radial), truth.velocity.w,
                             int(older), int(newer)});
        }
    }
    // The pairs are returned ordered by age.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const PairError& a, const PairError& b) { return a.ageDays < b.ageDays; });
    return pairs;
}

double PartOf(const PairError& e, ErrorPart part)
{
    switch (part) {
    case ErrorPart::Along: return e.alongKm;
    case ErrorPart::Cross: return e.crossKm;
    case ErrorPart::Radial: return e.radialKm;
    }
    return 0.0;
}

double& PartOf(PositionErrorRms& e, ErrorPart part)
{
    switch (part) {
    case ErrorPart::Along:
        return e.alongKm;
    case ErrorPart::Cross:
        return e.crossKm;
    case ErrorPart::Radial:
        // Any part other than along or cross is treated as radial.
        break;
    }
    return e.radialKm;
}

int AgeBinOf(double ageDays)
{
    // NaN and ages that are not positive fall outside every bin. An age of 3.5 days lands in bin
    // 3, which ends at 5.
    if (!(ageDays > 0.0)) return -1;
    for (int k = 0; k < kAgeBinCount; ++k)
        if (ageDays <= kAgeBinEndDays[k]) return k;
    return -1;
}

namespace {

double Quantile(std::vector<double> v, double q)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    // The quantile interpolates between order statistics. With 5 values and q = 0.9, h = 3.6, so
    // the result is v[3] + 0.6 (v[4] − v[3]).
    const double h = double(v.size() - 1) * q;
    const size_t i = size_t(h);
    if (i + 1 >= v.size()) return v.back();
    return v[i] + (h - double(i)) * (v[i + 1] - v[i]);
}

// The share of pairs within their scaled bounds, per bin (index kAgeBinCount: all pairs).
std::array<double, kAgeBinCount + 1> Within(const std::vector<PairError>& pairs,
                                            const std::vector<PositionErrorRms>& heldOut,
                                            ErrorPart part, double factor)
{
    std::array<int, kAgeBinCount + 1> in{}, all{};
    for (size_t i = 0; i < pairs.size(); ++i) {
        const int k = AgeBinOf(pairs[i].ageDays);
        if (k < 0) continue;
        PositionErrorRms b = heldOut[i];
        const bool inside = std::fabs(PartOf(pairs[i], part)) <= factor * PartOf(b, part);
        // Each pair counts once in its bin and once in the last slot, which holds the total.
        for (const size_t at : {size_t(k), size_t(kAgeBinCount)}) {
            ++all[at];
            in[at] += inside ? 1 : 0;
        }
    }
    std::array<double, kAgeBinCount + 1> share{};
    // An empty bin reports 1.0, so it never holds back the calibration.
    for (size_t k = 0; k < share.size(); ++k) share[k] = all[k] ? double(in[k]) / all[k] : 1.0;
    return share;
}

} // namespace

BoundRates FitBoundRates(const std::vector<PairError>& pairs, const PositionErrorRms& factor)
{
    BoundRates rates;
    for (int k = 0; k < kAgeBinCount; ++k) {
        for (const ErrorPart part : kErrorParts) {
            std::vector<double> perDay;
            for (const auto& p : pairs)
                if (AgeBinOf(p.ageDays) == k)
                    perDay.push_back(std::fabs(PartOf(p, part)) / p.ageDays);
            PositionErrorRms f = factor;
            PartOf(rates.bin[k], part) = Quantile(perDay, kRateQuantile) * PartOf(f, part);
        }
    }
    return rates;
}

std::vector<PositionErrorRms> HeldOutBounds(const std::vector<PairError>& pairs)
{
    std::vector<PositionErrorRms> bounds;
    bounds.reserve(pairs.size());
    for (const auto& p : pairs) {
        std::vector<PairError> rest;
        for (const auto& q : pairs)
            if (q.older != p.newer && q.newer != p.newer) rest.push_back(q);
        const BoundRates rates = FitBoundRates(rest, {1, 1, 1});
        bounds.push_back(ErrorBoundAt(rates.bin, p.ageDays));
    }
    return bounds;
}

PositionErrorRms CalibrationFactors(const std::vector<PairError>& pairs,
                                    const std::vector<PositionErrorRms>& heldOut)
{
    PositionErrorRms factors;
    for (const ErrorPart part : kErrorParts) {
        int hundredths = 100;
        // The factor rises from 1.00 in steps of 0.01 until every bin holds at least 90 % and all
        // pairs together hold 95 %. If that never happens, the loop ends at 5.00.
        for (; hundredths < 500; ++hundredths) {
            const auto share = Within(pairs, heldOut, part, hundredths / 100.0);
            const bool binsHold =
                std::all_of(share.begin(), share.end() - 1, [](double s) { return s >= 0.9; });
            if (binsHold && share.back() >= 0.95) break;
        }
        PartOf(factors, part) = hundredths / 100.0;
    }
    return factors;
}

HeldOutTable HeldOut(const std::vector<PairError>& pairs,
                     const std::vector<PositionErrorRms>& heldOut, const PositionErrorRms& factor,
                     const BoundRates& rates)
{
    HeldOutTable table;
    PositionErrorRms f = factor;
    for (const ErrorPart part : kErrorParts) {
        // Coverage uses the held-out bounds times the factor, while the RMS bounds below use the
        // given rates.
        const auto share = Within(pairs, heldOut, part, PartOf(f, part));
        for (int k = 0; k < kAgeBinCount; ++k) PartOf(table.bin[k].within, part) = share[size_t(k)];
        PartOf(table.within, part) = share.back();
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        const int k = AgeBinOf(pairs[i].ageDays);
        if (k < 0) continue;
        HeldOutBin& b = table.bin[k];
        const PairError& p = pairs[i];
        const PositionErrorRms bound = ErrorBoundAt(rates.bin, p.ageDays);
        ++b.pairs;
        b.rms.alongKm += p.alongKm * p.alongKm;
        b.rms.crossKm += p.crossKm * p.crossKm;
        b.rms.radialKm += p.radialKm * p.radialKm;
        b.boundRms.alongKm += bound.alongKm * bound.alongKm;
        b.boundRms.crossKm += bound.crossKm * bound.crossKm;
        b.boundRms.radialKm += bound.radialKm * bound.radialKm;
        b.timeRmsS += p.TimeS() * p.TimeS();
        // The bound in time is the along-track bound over the newer set's speed.
        const double boundS = bound.alongKm / p.speedKmPerS;
        b.timeBoundRmsS += boundS * boundS;
    }
    for (HeldOutBin& b : table.bin) {
        // Sums of squares become RMS values; a bin with no pairs keeps its zeros.
        if (b.pairs == 0) continue;
        const double n = b.pairs;
        for (double* v : {&b.rms.alongKm, &b.rms.crossKm, &b.rms.radialKm, &b.boundRms.alongKm,
                          &b.boundRms.crossKm, &b.boundRms.radialKm, &b.timeRmsS, &b.timeBoundRmsS})
            *v = std::sqrt(*v / n);
    }
    return table;
}

} // namespace predict
