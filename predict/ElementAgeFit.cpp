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
    return SpaceVector(a.x / a.w, a.y / a.w, a.z / a.w);
}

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
        const SpaceVector along = Cross(cross, radial);
        for (size_t older = 0; older < newer; ++older) {
            const double age = (at - sets[older].Epoch()).TotalSeconds() / 86400.0;
            if (!(age > 0.0 && age <= maxAgeDays)) continue;
            const SpaceVector d = models[older].FindPosition(at).position - truth.position;
            pairs.push_back({age, d.Dot(along), d.Dot(cross), d.Dot(radial)});
        }
    }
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

MeanSquareModel FitMeanSquare(const std::vector<PairError>& pairs, ErrorPart part)
{
    // Normal equations of y = c2 t^2 + c3 t^3 + c4 t^4, solved by Gaussian elimination with
    // partial pivoting.
    std::array<std::array<double, 4>, 3> a{};
    for (const auto& p : pairs) {
        const double t = p.ageDays;
        const double basis[3] = {t * t, t * t * t, t * t * t * t};
        const double e = PartOf(p, part);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) a[size_t(i)][size_t(j)] += basis[i] * basis[j];
            a[size_t(i)][3] += basis[i] * e * e;
        }
    }
    for (size_t col = 0; col < 3; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < 3; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        std::swap(a[col], a[pivot]);
        if (a[col][col] == 0.0) return {}; // fewer than three distinct ages
        for (size_t r = col + 1; r < 3; ++r) {
            const double f = a[r][col] / a[col][col];
            for (size_t k = col; k < 4; ++k) a[r][k] -= f * a[col][k];
        }
    }
    double c[3];
    for (int i = 2; i >= 0; --i) {
        double s = a[size_t(i)][3];
        for (int k = i + 1; k < 3; ++k) s -= a[size_t(i)][size_t(k)] * c[k];
        c[i] = s / a[size_t(i)][size_t(i)];
    }
    return {c[0], c[1], c[2]};
}

AgeBin BinAround(const std::vector<PairError>& pairs, double ageDays, double halfWidthDays)
{
    AgeBin bin;
    bin.ageDays = ageDays;
    double sa = 0, sc = 0, sr = 0;
    for (const auto& p : pairs) {
        if (std::fabs(p.ageDays - ageDays) > halfWidthDays) continue;
        ++bin.pairs;
        sa += p.alongKm * p.alongKm;
        sc += p.crossKm * p.crossKm;
        sr += p.radialKm * p.radialKm;
    }
    if (bin.pairs > 0) {
        const double n = bin.pairs;
        bin.rms = {std::sqrt(sa / n), std::sqrt(sc / n), std::sqrt(sr / n)};
    }
    return bin;
}

} // namespace predict
