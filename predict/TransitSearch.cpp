#include "predict/TransitSearch.h"

#include "orbit/Angles.h"
#include "predict/BodyPlace.h"
#include "predict/PassSearch.h"
#include "predict/TwoCores.h"

#include <algorithm>
#include <cmath>

namespace predict {

using orbit::DateTime;

void BodyAzimuthAltitude(const SearchContext& c, TransitBody body, const DateTime& utc,
                         double& azimuth, double& altitude)
{
    const BodyPlace p = BodyFromSite(body, utc, c.site);
    azimuth = p.NorthAzimuth();
    altitude = p.Altitude();
}

double BodySemiDiameterDeg(TransitBody body, double distanceKm)
{
    if (body == TransitBody::Sun) return kSunSemiDiameterAt1AuDeg * kAuKm / distanceKm;
    return orbit::RadiansToDegrees(std::asin(std::min(1.0, kMoonMeanRadiusKm / distanceKm)));
}

double StationRadiusDeg(double sizeKm, double rangeKm)
{
    return orbit::RadiansToDegrees(std::atan2(0.5 * std::max(0.0, sizeKm), rangeKm));
}

double TransitSeparationDeg(double bodyAz, double bodyAlt, double stationAz, double stationAlt)
{
    // The angle between the two unit vectors from its sine and cosine: exact at the few
    // arc-minutes that matter, where the arc cosine of a dot product loses digits.
    const double dA = bodyAz - stationAz;
    const double cb = std::cos(bodyAlt), sb = std::sin(bodyAlt);
    const double cs = std::cos(stationAlt), ss = std::sin(stationAlt);
    const double x = cs * std::sin(dA);
    const double y = cb * ss - sb * cs * std::cos(dA);
    const double dot = sb * ss + cb * cs * std::cos(dA);
    return orbit::RadiansToDegrees(std::atan2(std::hypot(x, y), dot));
}

TransitStepResult TransitStep(double separationDeg, double touchDeg, double bodyAltitude,
                              bool inside)
{
    TransitStepResult r;
    if (!(bodyAltitude > kMinBodyAltitude)) return r;
    r.ends = separationDeg > touchDeg && inside;
    r.starts = separationDeg <= touchDeg && !inside;
    r.fine = separationDeg < kFineZoneDeg;
    return r;
}

namespace {

TransitMeasure Measure(const SearchContext& c, TransitBody body, const DateTime& utc)
{
    TransitMeasure m;
    const orbit::LookAngle look = c.Look(utc);
    const BodyPlace place = BodyFromSite(body, utc, c.site);
    const double hb = place.Altitude();
    m.bodyAltitude = hb;
    m.stationElevation = look.elevation;
    if (hb > kMinBodyAltitude) {
        m.separationDeg =
            TransitSeparationDeg(place.NorthAzimuth(), hb, look.azimuth, look.elevation);
        m.touchDeg = BodySemiDiameterDeg(body, double(place.seen.distance)) +
                     StationRadiusDeg(c.targetSize, look.range);
    }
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
    if (body == TransitBody::Moon)
        t.night = BodyFromSite(TransitBody::Sun, t.middle, c.site).horizontal.angle2 < 0;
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

// Steps between two exact evaluations of the body while the station is far from it.
constexpr int kAnchorSeconds = 10;

struct BodySample {
    DateTime time;
    double az = 0, alt = 0;
};

// One pass of the fast search: the plain scan, except that a one-second step outside a
// transit computes the body only when the station might be within the fine zone. The
// body is sampled exactly every kAnchorSeconds; between two samples its place lies within
// the samples' spread plus the rate bound. The separation is an angle on the sphere, so the
// body's motion changes it by at most the arc it moves, which is at most |dAzimuth| +
// |dAltitude|: a step whose separation exceeds the fine zone by more than that cannot do
// anything.
bool TransitInPass(const SearchContext& c, TransitBody body, const PassEvent& pass,
                   TransitEvent& out)
{
    const double seconds = double((pass.set - pass.rise).Ticks()) / 1e6;
    BodySample a, b;
    a.time = pass.rise;
    BodyAzimuthAltitude(c, body, a.time, a.az, a.alt);
    // The body never reaches 10 degrees during the pass: no step can count.
    if (a.alt + kBodyRateRadPerSec * (seconds + 1.0) <= kMinBodyAltitude) return false;
    b = a;

    const auto cannotStart = [&](const DateTime& u) {
        // Bracket u by two exact samples of the body.
        if (u < a.time || u > b.time) {
            a.time = u;
            BodyAzimuthAltitude(c, body, a.time, a.az, a.alt);
            b.time = u.AddSeconds(kAnchorSeconds);
            BodyAzimuthAltitude(c, body, b.time, b.az, b.alt);
        }
        const double spread = std::fabs(orbit::SignedAngle(b.az - a.az)) +
                              std::fabs(b.alt - a.alt) + 2.0 * kBodyRateRadPerSec * kAnchorSeconds;
        const double highest = std::max(a.alt, b.alt) + spread;
        if (highest <= kMinBodyAltitude) return true; // the body is too low in this step
        const orbit::LookAngle look = c.Look(u);
        const double nearest = TransitSeparationDeg(a.az, a.alt, look.azimuth, look.elevation) -
                               orbit::RadiansToDegrees(spread);
        return nearest >= kFineZoneDeg; // not even the fine zone can be reached
    };
    const PassScan scan = ScanPass(
        pass.rise, pass.set, [&](const DateTime& e) { return Measure(c, body, e); }, cannotStart);
    if (scan.found) out = RecordTransit(c, body, pass, scan);
    return scan.found;
}

} // namespace

TransitList TransitSearch(const SearchContext& c, TransitBody body, DateTime start, int days)
{
    const PassList passes = PassSearch(c, start, days, false);
    const int passCount = int(passes.size());

    // Passes are independent: the two threads take alternate passes, then the rows are
    // taken in pass order as the plain search takes them.
    std::vector<TransitEvent> found(passes.size());
    std::vector<char> hit(passes.size(), 0);
    OnTwoCores(c, [&](const SearchContext& ctx, int first) {
        for (int p = first; p < passCount; p += 2)
            hit[size_t(p)] = TransitInPass(ctx, body, passes[size_t(p)], found[size_t(p)]);
    });

    TransitList list;
    for (size_t p = 0; p < passes.size(); ++p)
        if (hit[p]) list.push_back(found[p]);
    return list;
}

} // namespace predict
