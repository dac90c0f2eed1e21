#include "Reference.h"

#include "predict/NearbyTransits.h"

#include <gtest/gtest.h>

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
