#include "Reference.h"

#include "orbit/Observer.h"
#include "predict/BodyPlace.h"
#include "predict/TransitSearch.h"
#include "predict/TransitStrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

using namespace predict;

namespace {

constexpr double kDeg = M_PI / 180.0;

orbit::GeodeticPoint SitePoint(const reference::Site& s)
{
    return orbit::GeodeticPoint(s.latDeg, s.lonDeg, s.heightKm, true);
}

// The point x km from p towards azimuth az on the WGS-72 ellipsoid (local radii).
orbit::GeodeticPoint Moved(const orbit::GeodeticPoint& p, double az, double x)
{
    const double f = orbit::kEarthFlattening, e2 = f * (2 - f), a = orbit::kEarthRadiusKm;
    const double s2 = std::sin(p.latitude) * std::sin(p.latitude);
    const double n = a / std::sqrt(1 - e2 * s2);
    const double m = a * (1 - e2) / std::pow(1 - e2 * s2, 1.5);
    orbit::GeodeticPoint q = p;
    q.latitude += x * std::cos(az) / (m + p.altitude);
    q.longitude += x * std::sin(az) / ((n + p.altitude) * std::cos(p.latitude));
    return q;
}

// The station against the true discs, written out here apart from the search: the angle
// between the two directions, and the sum of the body's semi-diameter (the Sun 959.63" at
// 1 au, the Moon a 1737.4 km sphere at its distance from the site) and the station's radius.
struct Overlap {
    double separationDeg = 180, touchDeg = 0, bodyAltitude = -1;
};

orbit::SpaceVector Direction(double northAzimuth, double altitude)
{
    return orbit::SpaceVector(std::sin(northAzimuth) * std::cos(altitude),
                              std::cos(northAzimuth) * std::cos(altitude), std::sin(altitude));
}

Overlap OverlapAt(const SearchContext& c, TransitBody body, const orbit::DateTime& e)
{
    const orbit::LookAngle look = c.Look(e);
    const BodyPlace place = BodyFromSite(body, e, c.site);
    const orbit::SpaceVector s = Direction(look.azimuth, look.elevation);
    const orbit::SpaceVector b = Direction(place.NorthAzimuth(), place.Altitude());
    const orbit::SpaceVector x(s.y * b.z - s.z * b.y, s.z * b.x - s.x * b.z, s.x * b.y - s.y * b.x);
    const double d = double(place.seen.distance);
    const double bodyRad =
        body == TransitBody::Sun ? 959.63 / 3600 * kDeg * 149597870.7 / d : std::asin(1737.4 / d);
    Overlap o;
    o.separationDeg = std::atan2(x.w, s.Dot(b)) / kDeg;
    o.touchDeg = (bodyRad + std::atan(0.5 * c.targetSize / look.range)) / kDeg;
    o.bodyAltitude = place.Altitude();
    return o;
}

struct Observed {
    orbit::GeodeticPoint point;
    orbit::Observer observer;
    SearchContext c;
    Observed(orbit::SGP4& sgp4, const orbit::GeodeticPoint& p, double sizeKm)
        : point(p), observer(p), c{sgp4, observer,
                                   astro::Site{p.longitude / kDeg, p.latitude / kDeg, p.altitude}}
    {
        c.targetSize = sizeKm;
    }
};

// Whether an observer at p sees the station touch the true disc over the half minute around
// mid: the pass scan stepping in hundredths near the body, on the overlap above.
bool TransitSeenFrom(orbit::SGP4& sgp4, TransitBody body, const orbit::GeodeticPoint& p,
                     const orbit::DateTime& mid, double sizeKm)
{
    const Observed o(sgp4, p, sizeKm);
    const PassScan scan = ScanPass(mid.AddSeconds(-15), mid.AddSeconds(15), [&](const auto& e) {
        const Overlap v = OverlapAt(o.c, body, e);
        TransitMeasure m;
        m.bodyAltitude = v.bodyAltitude;
        m.separationDeg = v.separationDeg;
        m.touchDeg = v.touchDeg;
        return m;
    });
    return scan.found;
}

// Walks from x (inside) towards x + step * n until the transit disappears, then halves the
// last step down to 5 m: the strip's edge.
double Edge(const std::function<bool(double)>& seen, double x, double step)
{
    while (seen(x + step)) x += step;
    double lo = x, hi = x + step;
    while (std::fabs(hi - lo) > 0.005) {
        const double m = 0.5 * (lo + hi);
        (seen(m) ? lo : hi) = m;
    }
    return 0.5 * (lo + hi);
}

struct StripCase {
    const char* site;
    const char* kind;
    const char* mid; // the reference's mid-time (transits) or nearest point (crossings)
    TransitBody body;
    // For a crossing: the observer stands at the reference's point of the line, not at the
    // site.
    bool atCrossing = false;
};

constexpr double kStationSizeKm = 0.05;

} // namespace

class StripByBruteForce : public ::testing::TestWithParam<StripCase> {};

// The observer walks across the centre line (perpendicular to it, as the strip says it
// runs) until the station no longer touches the true disc on either side. The width agrees
// within 1% or 0.05 km and the site's offset within 3% or 0.1 km; the offset also agrees
// with the reference's distance of the site from the line, which was found independently.
TEST_P(StripByBruteForce, WidthAndOffsetMatchTheSearch)
{
    const StripCase& k = GetParam();
    const auto site = reference::Load(k.site);
    reference::Station station(site);
    orbit::SGP4& sgp4 = *station.state.sgp4;
    reference::Event ref;
    for (const auto& e : site.Of(k.kind))
        if (reference::Seconds(e.mid, reference::ParseIso(k.mid)) == 0) ref = e;
    ASSERT_EQ(ref.kind, k.kind);
    // The reference's distance of the site from the line is on its nearby row; its crossing
    // point lies on the line.
    double refOffset = k.atCrossing ? 0.0 : -1.0;
    for (const auto& e : site.Of(std::string("nearby_") + k.kind))
        if (std::fabs(reference::Seconds(e.mid, ref.mid)) < 2) refOffset = e.distKm;
    ASSERT_GE(refOffset, 0);

    const orbit::GeodeticPoint home =
        k.atCrossing ? orbit::GeodeticPoint(ref.latDeg, ref.lonDeg, site.heightKm, true)
                     : SitePoint(site);
    const TransitStrip strip = StripAt(sgp4, k.body, home, ref.mid, kStationSizeKm);
    ASSERT_TRUE(strip.valid);
    // The closest approach is the middle of the transit (same instant within the steps).
    EXPECT_NEAR(reference::Seconds(strip.closestUtc, ref.mid), 0.0, 0.02);

    const double across = strip.lineAzimuth + M_PI / 2;
    // Signed offset of the centre line from the site along 'across'.
    const double offset = strip.offsetKm * std::cos(strip.offsetAzimuth - across);
    const auto seen = [&](double x) {
        return TransitSeenFrom(sgp4, k.body, Moved(home, across, x), ref.mid, kStationSizeKm);
    };
    ASSERT_TRUE(seen(offset));
    const double hi = Edge(seen, offset, 0.05);
    const double lo = Edge(seen, offset, -0.05);
    const double width = hi - lo, centre = 0.5 * (hi + lo);
    std::printf("%s %s: width %.3f km (search %.3f), offset %.3f km %s (search %.3f, "
                "reference %.3f), line %.1f deg\n",
                k.site, k.kind, strip.WidthKm(), width, strip.offsetKm,
                CompassPoint(strip.offsetAzimuth).c_str(), std::fabs(centre), refOffset,
                strip.lineAzimuth / kDeg);
    const auto tolerance = [](double v) { return std::max(0.1, 0.03 * std::fabs(v)); };
    EXPECT_NEAR(strip.WidthKm(), width, std::max(0.05, 0.01 * width));
    EXPECT_NEAR(offset, centre, tolerance(centre));
    EXPECT_NEAR(strip.offsetKm, refOffset, tolerance(refOffset));
}

// Solar and lunar transits at two sites; the Xining one of 25 September passes 6.9 km off
// the site, so its offset is more than rounding.
INSTANTIATE_TEST_SUITE_P(
    Transits, StripByBruteForce,
    ::testing::Values(
        StripCase{"xining_line", "solar", "2026-09-21T02:59:30.596Z", TransitBody::Sun},
        StripCase{"xining_line", "solar", "2026-09-25T00:41:59.629Z", TransitBody::Sun},
        StripCase{"perth_line", "lunar", "2026-09-23T12:34:20.988Z", TransitBody::Moon},
        // The Moon near apogee (15'), the station 650 km away.
        StripCase{"perth_line", "nearby_lunar", "2026-09-19T14:51:51.423Z", TransitBody::Moon,
                  true}));

namespace {

// The instant between a and b at which the discs start (or stop) overlapping, by bisection on
// the overlap above.
orbit::DateTime TouchBetween(const SearchContext& c, TransitBody body, orbit::DateTime outside,
                             orbit::DateTime inside)
{
    const auto overlaps = [&](const orbit::DateTime& e) {
        const Overlap o = OverlapAt(c, body, e);
        return o.separationDeg <= o.touchDeg;
    };
    EXPECT_FALSE(overlaps(outside));
    EXPECT_TRUE(overlaps(inside));
    while (std::llabs((inside - outside).Ticks()) > 1) {
        const orbit::DateTime m((inside.Ticks() + outside.Ticks()) / 2);
        (overlaps(m) ? inside : outside) = m;
    }
    return inside;
}

} // namespace

// The search's start and end are the first hundredths at which the discs overlap and no longer
// overlap: within 0.01 s after the instants found by bisection on the true discs.
TEST(TransitStrip, StartAndEndAreTheTrueOverlapInstants)
{
    const struct {
        const char* site;
        double lonDeg, latDeg;
        TransitBody body;
        const char* mid;
    } cases[] = {
        {"perth_line", 116.400785, -30.825005, TransitBody::Moon, "2026-09-19T14:51:51.423Z"},
        {"xining_line", 101.76792, 36.63887, TransitBody::Sun, "2026-09-21T02:59:30.596Z"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mid);
        const auto site = reference::Load(k.site);
        reference::Station station(site);
        const Observed o(*station.state.sgp4, orbit::GeodeticPoint(k.latDeg, k.lonDeg, 0.0, true),
                         kStationSizeKm);
        const orbit::DateTime mid = reference::ParseIso(k.mid);
        const TransitList found = TransitSearch(o.c, k.body, mid.AddSeconds(-1800), 1);
        ASSERT_FALSE(found.empty());
        const TransitEvent& t = found.front();
        ASSERT_LT(std::fabs(reference::Seconds(t.middle, mid)), 0.5);
        const orbit::DateTime start = TouchBetween(o.c, k.body, mid.AddSeconds(-10), t.middle);
        const orbit::DateTime end = TouchBetween(o.c, k.body, mid.AddSeconds(10), t.middle);
        std::printf("%s: start %+.4f s, end %+.4f s from the true instants; lasts %.3f s\n", k.mid,
                    reference::Seconds(t.start, start), reference::Seconds(t.end, end),
                    reference::Seconds(end, start));
        EXPECT_GE(reference::Seconds(t.start, start), 0.0);
        EXPECT_LE(reference::Seconds(t.start, start), 0.01);
        EXPECT_GT(reference::Seconds(t.end, end), 0.0);
        EXPECT_LE(reference::Seconds(t.end, end), 0.01);
    }
}

namespace {

// Line 2 with the field at [from, from + 8) (0-based) changed by delta degrees.
std::string Nudged(std::string line2, size_t from, double delta)
{
    char field[16];
    std::snprintf(field, sizeof field, "%8.4f", std::stod(line2.substr(from, 8)) + delta);
    line2.replace(from, 8, field);
    return line2;
}

double SignedOffset(const TransitStrip& s)
{
    return s.offsetKm * std::cos(s.offsetAzimuth - (s.lineAzimuth + M_PI / 2));
}

} // namespace

// The carry of a station position error to the centre line and to the time: set the orbit
// off by a small angle, measure how far the station moved (along, across, radially) at the
// transit, and compare the predicted shifts with the strip and the closest approach of the
// changed set.
TEST(TransitStrip, PositionErrorsCarryToTheLineAndTheTime)
{
    const auto site = reference::Load("xining_line");
    reference::Station station(site);
    const orbit::GeodeticPoint home = SitePoint(site);
    const orbit::DateTime mid = reference::ParseIso("2026-09-21T02:59:30.596Z");
    const TransitStrip base = StripAt(*station.state.sgp4, TransitBody::Sun, home, mid, 0.05);
    ASSERT_TRUE(base.valid);
    const orbit::InertialState s0 = station.state.sgp4->FindPosition(base.closestUtc);
    const orbit::SpaceVector r = s0.position, v = s0.velocity;
    const orbit::SpaceVector h(r.y * v.z - r.z * v.y, r.z * v.x - r.x * v.z, r.x * v.y - r.y * v.x);
    const orbit::SpaceVector c(h.x / h.w, h.y / h.w, h.z / h.w), u(r.x / r.w, r.y / r.w, r.z / r.w);
    const orbit::SpaceVector a(c.y * u.z - c.z * u.y, c.z * u.x - c.x * u.z, c.x * u.y - c.y * u.x);

    // Inclination, node, mean anomaly.
    for (const auto& [from, delta] : {std::pair{size_t(8), 0.003}, std::pair{size_t(17), 0.004},
                                      std::pair{size_t(43), 0.006}}) {
        SCOPED_TRACE(from);
        orbit::SGP4 changed(orbit::Tle("", site.line1, Nudged(site.line2, from, delta)));
        const orbit::SpaceVector d = changed.FindPosition(base.closestUtc).position - r;
        const double parts[3] = {d.Dot(a), d.Dot(c), d.Dot(u)};
        double line = 0, time = 0;
        for (int i = 0; i < 3; ++i) {
            line += base.lineShiftKm[i] * parts[i];
            time += base.timeShiftS[i] * parts[i];
        }
        const TransitStrip moved = StripAt(changed, TransitBody::Sun, home, mid, 0.05);
        ASSERT_TRUE(moved.valid);
        const double lineActual = SignedOffset(moved) - SignedOffset(base);
        const double timeActual = reference::Seconds(moved.closestUtc, base.closestUtc);
        std::printf("moved %.3f/%.3f/%.3f km: line %.3f km (predicted %.3f), time %.3f s "
                    "(predicted %.3f)\n",
                    parts[0], parts[1], parts[2], lineActual, line, timeActual, time);
        EXPECT_NEAR(lineActual, line, std::max(0.01, 0.05 * std::fabs(line)));
        EXPECT_NEAR(timeActual, time, std::max(0.002, 0.05 * std::fabs(time)));
    }
    // Along-track errors go into the time at about one second per the station's speed in km;
    // across-track ones into the line.
    EXPECT_NEAR(std::fabs(base.timeShiftS[0]) * base.stationSpeedKmPerS, 1.0, 0.15);
    EXPECT_GT(std::fabs(base.lineShiftKm[1]), 0.3);

    const PositionErrorRms rms{10.0, 0.4, 0.3};
    EXPECT_NEAR(TimeUncertaintyS(base, rms), 2 * 10.0 * std::fabs(base.timeShiftS[0]), 0.05);
}

TEST(TransitStrip, CompassAndTexts)
{
    const std::pair<double, const char*> points[] = {
        {0, "北"},          {11.2, "北"},       {11.3, "东北偏北"}, {45, "东北"},
        {67.5, "东北偏东"}, {90, "东"},         {112.5, "东南偏东"}, {135, "东南"},
        {157.5, "东南偏南"}, {180, "南"},        {202.5, "西南偏南"}, {225, "西南"},
        {247.5, "西南偏西"}, {270, "西"},        {292.5, "西北偏西"}, {315, "西北"},
        {337.5, "西北偏北"}, {348.7, "西北偏北"}, {348.8, "北"},     {-90, "西"},
        {720 + 45, "东北"}};
    for (const auto& [deg, name] : points) EXPECT_EQ(CompassPoint(deg * kDeg), name) << deg;
    EXPECT_EQ(DirectionDistanceText(45 * kDeg, 12.4), "东北 12km");
    EXPECT_EQ(DirectionDistanceText(225 * kDeg, 2.46), "西南 2.5km");
    EXPECT_EQ(DirectionDistanceText(0, 9.96), "北 10km");
    EXPECT_EQ(PassDirectionText(292.5 * kDeg, 135 * kDeg), "西北偏西升起 → 东南落下");
    // Bearings on the sphere: east along the equator, north along a meridian, and Xining to
    // Wenzhou (113.04 degrees by hand with the same spherical formula).
    EXPECT_NEAR(BearingRad(10, 0, 11, 0) / kDeg, 90, 1e-9);
    EXPECT_NEAR(BearingRad(10, 0, 10, 5) / kDeg, 0, 1e-9);
    EXPECT_NEAR(BearingRad(10, 5, 10, 0) / kDeg, 180, 1e-9);
    EXPECT_NEAR(BearingRad(101.76792, 36.63887, 120.654, 28.0178) / kDeg, 113.04, 0.01);
}

// The chaser's lines: rounded amounts, the way from the site to the line, and the age limit.
TEST(TransitStrip, ChaserTexts)
{
    ChaserNumbers n;
    n.strip.valid = true;
    n.strip.halfWidthKm = 4.049;
    n.strip.offsetKm = 12.4;
    n.strip.offsetAzimuth = 45 * kDeg; // the line lies north-east of the site
    n.rms = PositionErrorRms{6.5, 0.2, 0.2};
    n.timeUncertaintyS = 0.949;
    n.lineUncertaintyKm = 0.36;
    EXPECT_EQ(UncertaintyText(n), "时刻误差约±0.9秒 中心线误差约±0.4公里 带宽8.1公里");
    EXPECT_EQ(SiteOffsetText(n.strip), "中心线在本地东北12公里");
    n.timeUncertaintyS = 12.6;
    n.strip.offsetKm = 0.04;
    EXPECT_EQ(UncertaintyText(n), "时刻误差约±13秒 中心线误差约±0.4公里 带宽8.1公里");
    EXPECT_EQ(SiteOffsetText(n.strip), "本地在中心线上");
    n.rms.reset();
    n.ageDays = 9.34;
    EXPECT_EQ(UncertaintyText(n), "轨道参数已9.3天,误差很大 带宽8.1公里");
    n.ageDays = 14.6;
    EXPECT_EQ(UncertaintyText(n), "轨道参数已15天,已过期 带宽8.1公里");
    n.strip.valid = false;
    EXPECT_EQ(UncertaintyText(n), "");
    EXPECT_EQ(SiteOffsetText(n.strip), "");
}

// On the reference transit, three days after the epoch of its set: seconds and hundreds of
// metres, and nothing once the set is older than a week.
TEST(TransitStrip, ChaserNumbersFollowTheAgeOfTheSet)
{
    const auto site = reference::Load("xining_line");
    reference::Station station(site);
    const orbit::DateTime mid = reference::ParseIso("2026-09-21T02:59:30.596Z");
    const ChaserNumbers n =
        ChaserNumbersAt(*station.state.sgp4, TransitBody::Sun, SitePoint(site), mid, 0.05);
    ASSERT_TRUE(n.strip.valid && n.rms);
    EXPECT_NEAR(n.ageDays, 2.83, 0.01);
    EXPECT_GT(n.timeUncertaintyS, 1.0);
    EXPECT_LT(n.timeUncertaintyS, 10.0);
    EXPECT_GT(n.lineUncertaintyKm, 0.1);
    EXPECT_LT(n.lineUncertaintyKm, 3.0);
    std::printf("%s | %s\n", UncertaintyText(n).c_str(), SiteOffsetText(n.strip).c_str());
    const ChaserNumbers late = ChaserNumbersAt(*station.state.sgp4, TransitBody::Sun,
                                               SitePoint(site), mid.AddDays(8), 0.05);
    EXPECT_FALSE(late.rms.has_value());
}
