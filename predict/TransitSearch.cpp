#include "predict/TransitSearch.h"

#include "astro/Ephemeris.h"
#include "predict/PassSearch.h"

#include <cmath>
#include <exception>
#include <thread>

namespace predict {

using orbit::DateTime;

namespace {

const orbit::Duration kSecond(orbit::TicksPerSecond);

} // namespace

void BodyAzimuthAltitude(const SearchContext& c, TransitBody body, const DateTime& utc,
                         double& azimuth, double& altitude)
{
    const astro::SphericalPosition eq = body == TransitBody::Sun
                                            ? astro::SunEquatorial(utc, 10)
                                            : astro::MoonTopocentric(utc, 10, c.site);
    const astro::SphericalPosition h = astro::BodyHorizontal(utc, eq, c.site);
    azimuth = double(h.angle1 + astro::kPi);
    altitude = double(h.angle2);
}

double TransitSeparationDeg(double bodyAz, double bodyAlt, double stationAz, double stationAlt)
{
    double dA = std::fabs(bodyAz - stationAz);
    if (dA > M_PI) dA = 2.0 * M_PI - dA;
    const double dAScaled = dA * std::cos(stationAlt);
    const double dh = std::fabs(bodyAlt - stationAlt);
    return std::acos(std::cos(dAScaled) * std::cos(dh)) * 180.0 / M_PI;
}

namespace {

} // namespace

TransitStepResult TransitStep(double separationDeg, double bodyAltitude, bool inside)
{
    TransitStepResult r;
    if (!(bodyAltitude > kMinBodyAltitude)) return r;
    r.ends = separationDeg > kDiscRadiusDeg && inside;
    r.starts = separationDeg <= kDiscRadiusDeg && !inside;
    r.fine = separationDeg < 5.0 * kDiscRadiusDeg;
    return r;
}

namespace {

TransitMeasure Measure(const SearchContext& c, TransitBody body, const DateTime& utc)
{
    TransitMeasure m;
    const orbit::LookAngle look = c.Look(utc);
    double ab, hb;
    BodyAzimuthAltitude(c, body, utc, ab, hb);
    m.bodyAltitude = hb;
    m.stationElevation = look.elevation;
    if (hb > kMinBodyAltitude)
        m.separationDeg = TransitSeparationDeg(ab, hb, look.azimuth, look.elevation);
    return m;
}

// The transit a scan of a pass found.
TransitEvent RecordTransit(const SearchContext& c, TransitBody body, const PassEvent& pass,
                           const PassScan& scan)
{
    TransitEvent t;
    t.body = body;
    t.passRise = pass.rise;
    t.passSet = pass.set;
    t.start = scan.start;
    t.end = scan.end;
    t.middle = DateTime((scan.start.Ticks() + scan.end.Ticks()) / 2);
    t.endElevation = scan.endElevation;
    t.startRangeKm = c.Look(scan.start).range;
    if (body == TransitBody::Moon) {
        const auto sun = astro::BodyHorizontal(t.middle, astro::SunEquatorial(t.middle, 10), c.site);
        t.night = sun.angle2 < 0;
    }
    return t;
}

} // namespace

TransitList TransitSearchPlain(const SearchContext& c, TransitBody body, DateTime start, int days)
{
    const PassList passes = PassSearch(c, start, days, false);
    TransitList list;
    for (const PassEvent& pass : passes) {
        const PassScan scan = ScanPass(pass.rise, pass.set,
                                       [&](const DateTime& e) { return Measure(c, body, e); });
        if (scan.found) list.push_back(RecordTransit(c, body, pass, scan));
    }
    return list;
}

namespace {

// Bound on how fast the Sun or the Moon can change altitude or move across the sky seen
// from the ground: the Earth's rotation (0.00418 deg/s) plus the Moon's own motion and
// parallax (below 0.0002 deg/s), with room to spare.
constexpr double kBodyRateRadPerSec = 0.005 * M_PI / 180.0;
// Steps between two exact evaluations of the body while the station is far from it.
constexpr int kAnchorSeconds = 10;

struct BodySample {
    DateTime time;
    double az = 0, alt = 0;
};

// One pass of the fast search: the same steps as the plain loop, except that in a
// one-second step the body is computed only when the station might be within the fine
// zone. The body is sampled exactly every kAnchorSeconds; between two samples its place
// lies within the samples' spread plus the rate bound, and the separation as measured
// changes by at most |dAzimuth| + |dAltitude| (both terms of it are 1-Lipschitz), so a
// step whose separation exceeds the fine zone by more than that cannot do anything.
bool TransitInPass(const SearchContext& c, TransitBody body, const PassEvent& pass,
                   TransitEvent& out)
{
    const double seconds = double((pass.set - pass.rise).Ticks()) / 1e6;
    BodySample a, b;
    a.time = pass.rise;
    BodyAzimuthAltitude(c, body, a.time, a.az, a.alt);
    // The body never reaches 10 degrees during the pass: no step can count.
    if (a.alt + kBodyRateRadPerSec * (seconds + 1.0) <= kMinBodyAltitude) return false;
    b.time = a.time;
    b.az = a.az;
    b.alt = a.alt;

    const double fine = 5.0 * kDiscRadiusDeg;
    bool inside = false;
    PassScan scan;
    for (DateTime e = pass.rise; e < pass.set; e = e + kSecond) {
        const DateTime& u = e;
        if (!inside) {
            // Bracket u by two exact samples of the body.
            if (u < a.time || u > b.time) {
                a.time = u;
                BodyAzimuthAltitude(c, body, a.time, a.az, a.alt);
                b.time = u.AddSeconds(kAnchorSeconds);
                BodyAzimuthAltitude(c, body, b.time, b.az, b.alt);
            }
            double dAz = std::fabs(b.az - a.az);
            if (dAz > M_PI) dAz = 2.0 * M_PI - dAz;
            const double spread =
                dAz + std::fabs(b.alt - a.alt) + 2.0 * kBodyRateRadPerSec * kAnchorSeconds;
            const double highest = std::max(a.alt, b.alt) + spread;
            if (highest <= kMinBodyAltitude) continue; // the body is too low in this step
            const orbit::LookAngle look = c.Look(u);
            const double nearest = TransitSeparationDeg(a.az, a.alt, look.azimuth, look.elevation) -
                                   spread * 180.0 / M_PI;
            if (nearest >= fine) continue; // not even the fine zone can be reached
        }
        // The plain step, unchanged.
        const TransitMeasure m = Measure(c, body, u);
        const TransitStepResult step = TransitStep(m.separationDeg, m.bodyAltitude, inside);
        if (step.ends) {
            scan.found = true;
            scan.end = e;
            scan.endElevation = m.stationElevation;
            out = RecordTransit(c, body, pass, scan);
            return true;
        }
        if (step.starts) {
            scan.start = e;
            inside = true;
        }
        if (step.fine) e = e.AddSeconds(-0.99);
    }
    return false;
}

} // namespace

TransitList TransitSearch(const SearchContext& c, TransitBody body, DateTime start, int days)
{
    const PassList passes = PassSearch(c, start, days, false);
    const int passCount = int(passes.size());

    // Passes are independent: two threads take alternate passes, each with its own
    // propagator and observer (their caches are not shared), then the rows are taken in
    // pass order as the plain search takes them.
    std::vector<TransitEvent> found(passes.size());
    std::vector<char> hit(passes.size(), 0);
    const auto work = [&](const SearchContext& ctx, int first) {
        for (int p = first; p < passCount; p += 2)
            hit[size_t(p)] = TransitInPass(ctx, body, passes[size_t(p)], found[size_t(p)]);
    };
    orbit::SGP4 sgp4Copy = c.sgp4;
    orbit::Observer observerCopy = c.observer;
    const SearchContext second{sgp4Copy, observerCopy, c.site, c.standardMagnitude, c.targetSize};
    std::exception_ptr failure;
    std::thread helper([&] {
        try {
            work(second, 1);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    try {
        work(c, 0);
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (failure) std::rethrow_exception(failure);

    TransitList list;
    for (size_t p = 0; p < passes.size(); ++p)
        if (hit[p]) list.push_back(found[p]);
    return list;
}

} // namespace predict
