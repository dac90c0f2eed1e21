#include "Reference.h"

#include "predict/ChaserFields.h"
#include "predict/NearbyTransits.h"
#include "predict/TransitGeometry.h"
#include "predict/TransitStrip.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace predict;

namespace {

void ExpectSameTrace(const CentreLine& a, const CentreLine& b)
{
    ASSERT_EQ(a.Count(), b.Count());
    for (size_t i = 0; i < a.Count(); ++i) {
        EXPECT_EQ(a[i].time, b[i].time) << i;
        EXPECT_EQ(a[i].longitude, b[i].longitude) << i;
        EXPECT_EQ(a[i].latitude, b[i].latitude) << i;
        EXPECT_EQ(a[i].altitude, b[i].altitude) << i;
        EXPECT_EQ(a[i].daylight, b[i].daylight) << i;
    }
}

void ExpectSameRows(const NearbyList& a, const NearbyList& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].time, b[i].time) << i;
        EXPECT_EQ(a[i].latitudeDeg, b[i].latitudeDeg) << i;
        EXPECT_EQ(a[i].longitudeDeg, b[i].longitudeDeg) << i;
        EXPECT_EQ(a[i].bodyAltitude, b[i].bodyAltitude) << i;
        EXPECT_EQ(a[i].slantRangeKm, b[i].slantRangeKm) << i;
        EXPECT_EQ(a[i].groundDistanceKm, b[i].groundDistanceKm) << i;
        EXPECT_EQ(a[i].night, b[i].night) << i;
    }
}

} // namespace

// The fast trace skips only time that cannot give a point, at every radius the window
// offers: the same points and rows as the plain one-second loop.
TEST(FastSearches, NearbyRowsAtEveryRadius)
{
    const auto site = reference::Load("xining_line");
    reference::Station station(site);
    auto c = station.Context();
    NoProgress quiet;
    for (const double radius : {300.0, 1000.0, 2000.0}) {
        for (const auto body : {TransitBody::Sun, TransitBody::Moon}) {
            SCOPED_TRACE(testing::Message() << radius << " km, body " << int(body));
            CentreLine fast, plain;
            TraceCentreLine(c, body, site.startUtc, 1, radius, fast, quiet);
            TraceCentreLinePlain(c, body, site.startUtc, 1, radius, plain, quiet);
            ExpectSameTrace(fast, plain);
            const NearbyList a = GroupCrossings(c, body, fast), b = GroupCrossings(c, body, plain);
            ExpectSameRows(a, b);
            std::printf("%4.0f km body %d: %zu points, %zu rows\n", radius, int(body), fast.Count(),
                        a.size());
        }
    }
}

// Without a distance limit the trace fills its 100000 points within days; both stop at the
// same point.
TEST(FastSearches, NearbyTraceStopsAtThePointCapLikeThePlainLoop)
{
    const auto site = reference::Load("xining_line");
    reference::Station station(site);
    auto c = station.Context();
    NoProgress quiet;
    CentreLine fast, plain;
    TraceCentreLine(c, TransitBody::Sun, site.startUtc, 10, 0, fast, quiet);
    TraceCentreLinePlain(c, TransitBody::Sun, site.startUtc, 10, 0, plain, quiet);
    ASSERT_TRUE(plain.Full());
    ExpectSameTrace(fast, plain);
    ExpectSameRows(GroupCrossings(c, TransitBody::Sun, fast),
                   GroupCrossings(c, TransitBody::Sun, plain));
}

namespace {

// The Xining site of the reference at the plateau's height.
constexpr double kXiningHeightKm = 2.26;

NearbyList Nearby(SearchContext& c, orbit::DateTime start, int days, double radius,
                  CentreLine& line)
{
    NoProgress quiet;
    return NearbyTransits(c, TransitBody::Sun, start, days, radius, line, quiet);
}

const NearbyCrossing* Near(const NearbyList& list, const orbit::DateTime& t)
{
    for (const NearbyCrossing& e : list)
        if (std::fabs(reference::Seconds(e.time, t)) < 10) return &e;
    return nullptr;
}

} // namespace

// The traced points fall on a grid that depends on where the trace starts to append, so a
// crossing's nearest traced point moves with the radius; its closest approach must not.
TEST(NearbyClosestApproach, SameRowAtEveryRadius)
{
    auto site = reference::Load("xining_line");
    site.heightKm = kXiningHeightKm;
    reference::Station station(site);
    auto c = station.Context();
    CentreLine line;
    const NearbyList near = Nearby(c, site.startUtc, 4, 300, line);
    ASSERT_GE(near.size(), 3u);
    for (const double radius : {500.0, 1000.0, 2000.0}) {
        const NearbyList wide = Nearby(c, site.startUtc, 4, radius, line);
        for (const NearbyCrossing& e : near) {
            SCOPED_TRACE(testing::Message() << radius << " km, " << e.time.Ticks());
            const NearbyCrossing* same = Near(wide, e.time);
            ASSERT_NE(same, nullptr);
            EXPECT_NEAR(reference::Seconds(same->time, e.time), 0.0, 0.02);
            EXPECT_NEAR(same->groundDistanceKm, e.groundDistanceKm, 0.05);
            EXPECT_NEAR(same->latitudeDeg, e.latitudeDeg, 1e-3);
        }
    }
}

// Where the site lies inside the strip, the nearby distance is the transit list's offset;
// a site on the line reads (nearly) zero in both lists.
TEST(NearbyClosestApproach, DistanceIsTheTransitOffset)
{
    for (const double height : {kXiningHeightKm, 0.0}) {
        SCOPED_TRACE(height);
        auto site = reference::Load("xining_line");
        site.heightKm = height;
        reference::Station station(site);
        auto c = station.Context();
        TransitList transits = TransitSearch(c, TransitBody::Sun, site.startUtc, 4);
        AddChaserNumbers(c, transits);
        ASSERT_EQ(transits.size(), 1u); // 21 September, about 03:00 UTC
        CentreLine line;
        const NearbyList near = Nearby(c, site.startUtc, 4, 300, line);
        const NearbyCrossing* row = Near(near, transits[0].middle);
        ASSERT_NE(row, nullptr);
        EXPECT_NEAR(row->groundDistanceKm, transits[0].offsetKm, 0.05);
        std::printf("height %.2f km: nearby %.3f km, transit offset %.3f km\n", height,
                    row->groundDistanceKm, transits[0].offsetKm);
        if (height == 0) {
            EXPECT_LT(transits[0].offsetKm, 0.05);
            EXPECT_LT(row->groundDistanceKm, 0.1);
        }
    }
}

// An observer higher up meets the ray earlier: the line stands h cot e nearer to the body,
// along the body's azimuth. Below 10 degrees the shift is tens of km and the ground's
// curvature adds its own part; those points are left out.
TEST(NearbyClosestApproach, LineAtTheSiteHeight)
{
    const auto site = reference::Load("xining_line");
    reference::Site high = site;
    high.heightKm = 3.0;
    reference::Station low(site), up(high);
    auto c0 = low.Context(), c3 = up.Context();
    NoProgress quiet;
    for (const auto body : {TransitBody::Sun, TransitBody::Moon}) {
        CentreLine a, b;
        TraceCentreLine(c0, body, site.startUtc, 3, 2000, a, quiet);
        TraceCentreLine(c3, body, site.startUtc, 3, 2000, b, quiet);
        EXPECT_EQ(a.HeightKm(), 0.0);
        EXPECT_EQ(b.HeightKm(), 3.0);
        size_t compared = 0, j = 0;
        double lowest = 90;
        for (size_t i = 0; i < b.Count(); ++i) {
            while (j < a.Count() && a[j].time < b[i].time) ++j;
            if (j == a.Count() || a[j].time != b[i].time || b[i].altitude < 10) continue;
            const CentreLinePoint &p = a[j], &q = b[i];
            const double shift =
                double(GroundDistance(p.longitude, p.latitude, q.longitude, q.latitude));
            const double expected = 3.0 / std::tan(q.altitude * M_PI / 180.0);
            ASSERT_NEAR(shift / expected, 1.0, 0.02) << q.altitude << " deg";
            const double way = BearingRad(p.longitude, p.latitude, q.longitude, q.latitude);
            ASSERT_NEAR(std::remainder(way * 180.0 / M_PI - q.azimuth, 360.0), 0.0, 1.0);
            lowest = std::min(lowest, q.altitude);
            ++compared;
        }
        EXPECT_GT(compared, 20u);
        std::printf("body %d: %zu points compared, body down to %.1f deg\n", int(body), compared,
                    lowest);
    }
}
