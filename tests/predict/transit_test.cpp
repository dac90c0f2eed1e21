#include "Reference.h"

#include "platform/FrameworkDate.h"
#include "predict/NearbyTransits.h"
#include "predict/TransitSearch.h"
#include "tracking/TrackingState.h"

#include <gtest/gtest.h>

using namespace predict;

namespace {

struct Station {
    tracking::TrackingState state;
    explicit Station(const reference::Site& site, int zone = 0)
    {
        state.siteLongitude = site.lonDeg;
        state.siteLatitude = site.latDeg;
        state.siteAltitude = site.heightKm;
        state.zoneHours = zone;
        state.tleLine1 = site.line1;
        state.tleLine2 = site.line2;
        tracking::BuildTrackingObjects(state);
    }
    SearchContext Context() { return ContextOf(state); }
};

std::vector<SearchRecord> Transits(SearchContext c, TransitBody body, orbit::DateTime startLocal,
                                   bool plain = false, int days = kSearchDays)
{
    std::vector<SearchRecord> list(kEventCapacity);
    const int n = plain ? TransitSearchPlain(c, body, startLocal, list.data(), kEventCapacity, days)
                        : TransitSearch(c, body, startLocal, list.data(), kEventCapacity, days);
    list.resize(size_t(n));
    return list;
}

} // namespace

class ReferenceTransits : public ::testing::TestWithParam<const char*> {};

// The search steps in hundredths near the body; its separation formula and the Moon's
// topocentric place are approximations worth a few milliseconds: 0.03 s.
TEST_P(ReferenceTransits, EveryTransitFoundToHundredths)
{
    const auto site = reference::Load(GetParam());
    Station station(site);
    for (const auto& [body, kind] : {std::pair{TransitBody::Sun, "solar"}, std::pair{TransitBody::Moon, "lunar"}}) {
        const auto found = Transits(station.Context(), body, site.startUtc);
        const auto ref = site.Of(kind);
        ASSERT_EQ(found.size(), ref.size()) << site.name << " " << kind;
        for (size_t i = 0; i < ref.size(); ++i) {
            SCOPED_TRACE(testing::Message() << site.name << " " << kind << " " << i);
            EXPECT_NEAR(reference::Seconds(found[i].startTime, ref[i].start), 0.0, 0.03);
            EXPECT_NEAR(reference::Seconds(found[i].peakTime, ref[i].mid), 0.0, 0.03);
            EXPECT_NEAR(reference::Seconds(found[i].endTime, ref[i].end), 0.0, 0.03);
            EXPECT_NEAR(found[i].peakElevation * 180.0 / M_PI, ref[i].elevationDeg, 0.01);
            printf("%s %s start %+.4f mid %+.4f end %+.4f\n", site.name.c_str(), kind,
                   reference::Seconds(found[i].startTime, ref[i].start),
                   reference::Seconds(found[i].peakTime, ref[i].mid),
                   reference::Seconds(found[i].endTime, ref[i].end));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sites, ReferenceTransits,
                         ::testing::Values("wenzhou", "xining_line", "perth_line"));

namespace {

// Offset (km) of point q from the line through p along the direction (dLon, dLat), on a
// local flat map at p: the across-track distance.
double AcrossTrackKm(double pLon, double pLat, double dLon, double dLat, double qLon, double qLat)
{
    const double k = 6370.0 * M_PI / 180.0;
    const double c = std::cos(pLat * M_PI / 180.0);
    const double ux = dLon * c, uy = dLat, n = std::hypot(ux, uy);
    const double vx = (qLon - pLon) * c * k, vy = (qLat - pLat) * k;
    return std::fabs(ux * vy - uy * vx) / n;
}

} // namespace

// Every reference crossing is listed, and our nearest point lies on the reference's centre
// line to within a few hundred metres across the track (the two sample the line at
// different instants, so only the across-track offset is comparable).
TEST_P(ReferenceTransits, EveryNearbyCrossingOnTheReferenceLine)
{
    const auto site = reference::Load(GetParam());
    Station station(site);
    auto c = station.Context();
    for (const auto& [body, kind] :
         {std::pair{TransitBody::Sun, "nearby_solar"}, std::pair{TransitBody::Moon, "nearby_lunar"}}) {
        CentreLine line;
        EventList list;
        NoProgress quiet;
        NearbyTransits(c, body, platform::ToFrameworkDate(site.startUtc), kSearchDays, kNearbyRadiusKm,
                       line, list, quiet);
        const auto ref = site.Of(kind);
        ASSERT_EQ(list.count, int(ref.size())) << site.name << " " << kind;
        for (size_t i = 0; i < ref.size(); ++i) {
            SCOPED_TRACE(testing::Message() << site.name << " " << kind << " " << i);
            const EventRecord& r = list.records[i];
            const orbit::DateTime t = platform::FromFrameworkDate(r.peakTime);
            EXPECT_GE(reference::Seconds(t, ref[i].start), -1.0);
            EXPECT_LE(reference::Seconds(t, ref[i].end), 1.0);
            // Direction of our line at the nearest point.
            size_t k = 0;
            while (k + 1 < line.Count() && line[k].time < r.peakTime) ++k;
            const size_t a = k > 0 ? k - 1 : k, b = a + 1;
            const double offset = AcrossTrackKm(line[a].longitude, line[a].latitude,
                                                line[b].longitude - line[a].longitude,
                                                line[b].latitude - line[a].latitude, ref[i].lonDeg,
                                                ref[i].latDeg);
            EXPECT_LT(offset, 0.5);
            printf("%s %s across %.3f km, ground %.1f vs %.1f\n", site.name.c_str(), kind, offset,
                   r.culminationElevation, ref[i].distKm);
        }
    }
}

// The fast searches skip only steps that provably do nothing: they must give the plain
// searches' rows exactly, at several sites, zones and spans.
TEST(FastSearches, SameRowsAsThePlainLoops)
{
    // Transits over ten days; the centre line over two days holding crossings of both
    // bodies (the plain trace takes seconds per day).
    struct Case { const char* site; double lon, lat; int zone; int startHours; int days; int traceDays; };
    const Case cases[] = {
        {"xining_line", 101.76792, 36.63887, 0, 0, 10, 2},  // two solar transits; crossings on day 1
        {"perth_line", 115.63892, -32.26078, 8, 96, 10, 2}, // a lunar transit; lunar crossings
        {"wenzhou", 120.654, 28.0178, 8, 0, 3, 2},
        {"wenzhou", -70.0, -33.4, -4, 11, 2, 1},            // another hemisphere and zone
    };
    for (const auto& k : cases) {
        const auto site = reference::Load(k.site);
        reference::Site where = site;
        where.lonDeg = k.lon;
        where.latDeg = k.lat;
        Station station(where, k.zone);
        auto c = station.Context();
        const orbit::DateTime start = site.startUtc.AddHours(k.zone + k.startHours);
        for (const auto body : {TransitBody::Sun, TransitBody::Moon}) {
            SCOPED_TRACE(testing::Message() << k.site << " " << k.lon << " body " << int(body));
            const auto fast = Transits(c, body, start, false, k.days);
            const auto plain = Transits(c, body, start, true, k.days);
            ASSERT_EQ(fast.size(), plain.size());
            for (size_t i = 0; i < fast.size(); ++i) {
                EXPECT_EQ(fast[i].startTime, plain[i].startTime);
                EXPECT_EQ(fast[i].endTime, plain[i].endTime);
                EXPECT_EQ(fast[i].peakElevation, plain[i].peakElevation);
                EXPECT_EQ(fast[i].nightFlag, plain[i].nightFlag);
            }
            CentreLine a, b;
            NoProgress quiet;
            TraceCentreLine(c, body, start, k.traceDays, kNearbyRadiusKm, a, quiet);
            TraceCentreLinePlain(c, body, start, k.traceDays, kNearbyRadiusKm, b, quiet);
            ASSERT_EQ(a.Count(), b.Count());
            for (size_t i = 0; i < a.Count(); ++i) {
                EXPECT_EQ(a[i].time, b[i].time);
                EXPECT_EQ(a[i].longitude, b[i].longitude);
                EXPECT_EQ(a[i].latitude, b[i].latitude);
                EXPECT_EQ(a[i].altitude, b[i].altitude);
                EXPECT_EQ(a[i].daylight, b[i].daylight);
            }
            printf("%s body %d: %zu transits, %zu traced points\n", k.site, int(body), fast.size(), a.Count());
        }
    }
}
