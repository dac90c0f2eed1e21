#include "Reference.h"

#include "lists/EventCells.h"
#include "platform/DateValue.h"
#include "predict/NearbyTransits.h"
#include "predict/TransitSearch.h"
#include "tracking/TrackingState.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace predict;
using reference::Station;

namespace {

TransitList Transits(SearchContext c, TransitBody body, orbit::DateTime start, bool plain = false,
                     int days = kSearchDays)
{
    return plain ? TransitSearchPlain(c, body, start, days) : TransitSearch(c, body, start, days);
}

} // namespace

class ReferenceTransits : public ::testing::TestWithParam<const char*> {};

// The search steps in hundredths near the body and its Moon's topocentric place is worth a
// few milliseconds. The reference takes a 16' disc for both bodies, the search the true
// discs and the station's size: on these transits of half a second to a second that moves
// start and end by up to 0.015 s. Within 0.03 s.
TEST_P(ReferenceTransits, EveryTransitFoundToHundredths)
{
    const auto site = reference::Load(GetParam());
    Station station(site);
    for (const auto& [body, kind] :
         {std::pair{TransitBody::Sun, "solar"}, std::pair{TransitBody::Moon, "lunar"}}) {
        const auto found = Transits(station.Context(), body, site.startUtc);
        const auto ref = site.Of(kind);
        ASSERT_EQ(found.size(), ref.size()) << site.name << " " << kind;
        for (size_t i = 0; i < ref.size(); ++i) {
            SCOPED_TRACE(testing::Message() << site.name << " " << kind << " " << i);
            EXPECT_NEAR(reference::Seconds(found[i].start, ref[i].start), 0.0, 0.03);
            EXPECT_NEAR(reference::Seconds(found[i].middle, ref[i].mid), 0.0, 0.03);
            EXPECT_NEAR(reference::Seconds(found[i].end, ref[i].end), 0.0, 0.03);
            EXPECT_NEAR(found[i].endElevation * 180.0 / M_PI, ref[i].elevationDeg, 0.01);
            printf("%s %s start %+.4f mid %+.4f end %+.4f\n", site.name.c_str(), kind,
                   reference::Seconds(found[i].start, ref[i].start),
                   reference::Seconds(found[i].middle, ref[i].mid),
                   reference::Seconds(found[i].end, ref[i].end));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sites, ReferenceTransits,
                         ::testing::Values("wenzhou", "xining_line", "perth_line"));

// Every reference crossing is listed at the reference's closest approach of the continuous
// centre line: its time, place and distance from the site, not those of a traced point.
TEST_P(ReferenceTransits, EveryNearbyCrossingAtTheReferenceClosestApproach)
{
    const auto site = reference::Load(GetParam());
    Station station(site);
    auto c = station.Context();
    for (const auto& [body, kind] : {std::pair{TransitBody::Sun, "nearby_solar"},
                                     std::pair{TransitBody::Moon, "nearby_lunar"}}) {
        CentreLine line;
        NoProgress quiet;
        const NearbyList list =
            NearbyTransits(c, body, site.startUtc, kSearchDays, kNearbyRadiusKm, line, quiet);
        const auto ref = site.Of(kind);
        ASSERT_EQ(list.size(), ref.size()) << site.name << " " << kind;
        ASSERT_EQ(line.Closest().size(), list.size());
        for (size_t i = 0; i < ref.size(); ++i) {
            SCOPED_TRACE(testing::Message() << site.name << " " << kind << " " << i);
            const NearbyCrossing& r = list[i];
            const double km = 6370.0 * M_PI / 180.0;
            const double east = (r.longitudeDeg - ref[i].lonDeg) * km *
                                std::cos(ref[i].latDeg * M_PI / 180.0),
                         north = (r.latitudeDeg - ref[i].latDeg) * km;
            printf("%s %s dt %+.4f s, place %.3f km, distance %.3f vs %.3f\n", site.name.c_str(),
                   kind, reference::Seconds(r.time, ref[i].mid), std::hypot(east, north),
                   r.groundDistanceKm, ref[i].distKm);
            EXPECT_NEAR(reference::Seconds(r.time, ref[i].mid), 0.0, 0.02);
            EXPECT_LT(std::hypot(east, north), 0.1);
            // The reference traces at height 0: Wenzhou's 10 m move a low line by up to 50 m.
            EXPECT_NEAR(r.groundDistanceKm, ref[i].distKm, 0.07);
            // The map pages' copy of the same point.
            EXPECT_EQ(line.Closest()[i].time, r.time);
            EXPECT_EQ(line.Closest()[i].latitude, r.latitudeDeg);
        }
    }
}

// The fast searches skip only steps that provably do nothing: they must give the plain
// searches' rows exactly, at several sites and spans.
TEST(FastSearches, SameRowsAsThePlainLoops)
{
    // Transits over ten days; the centre line over two days holding crossings of both
    // bodies (the plain trace takes seconds per day).
    struct Case {
        const char* site;
        double lon, lat;
        int startHours;
        int days;
        int traceDays;
    };
    const Case cases[] = {
        {"xining_line", 101.76792, 36.63887, 0, 10, 2},  // two solar transits; crossings on day 1
        {"perth_line", 115.63892, -32.26078, 96, 10, 2}, // a lunar transit; lunar crossings
        {"wenzhou", 120.654, 28.0178, 0, 3, 2},
        {"wenzhou", -70.0, -33.4, 7, 2, 1}, // another hemisphere
    };
    for (const auto& k : cases) {
        const auto site = reference::Load(k.site);
        reference::Site where = site;
        where.lonDeg = k.lon;
        where.latDeg = k.lat;
        Station station(where);
        auto c = station.Context();
        const orbit::DateTime start = site.startUtc.AddHours(k.startHours);
        for (const auto body : {TransitBody::Sun, TransitBody::Moon}) {
            SCOPED_TRACE(testing::Message() << k.site << " " << k.lon << " body " << int(body));
            const auto fast = Transits(c, body, start, false, k.days);
            const auto plain = Transits(c, body, start, true, k.days);
            ASSERT_EQ(fast.size(), plain.size());
            for (size_t i = 0; i < fast.size(); ++i) {
                EXPECT_EQ(fast[i].start, plain[i].start);
                EXPECT_EQ(fast[i].end, plain[i].end);
                EXPECT_EQ(fast[i].middle, plain[i].middle);
                EXPECT_EQ(fast[i].endElevation, plain[i].endElevation);
                EXPECT_EQ(fast[i].startRangeKm, plain[i].startRangeKm);
                EXPECT_EQ(fast[i].passRise, plain[i].passRise);
                EXPECT_EQ(fast[i].night, plain[i].night);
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
            printf("%s body %d: %zu transits, %zu traced points\n", k.site, int(body), fast.size(),
                   a.Count());
        }
    }
}

// The pass scan on synthetic measurements: the station sweeps past the body centre at
// 'miss' degrees of closest approach, moving 'rate' degrees a second.
namespace {

struct Sweep {
    orbit::DateTime closest;
    double missDeg = 0, rateDegPerSec = 1.0, bodyAltitude = 0.8; // rad
    double touchDeg = 0.25;
    TransitMeasure operator()(const orbit::DateTime& e) const
    {
        const double along = reference::Seconds(e, closest) * rateDegPerSec;
        TransitMeasure m;
        m.separationDeg = std::hypot(along, missDeg);
        m.touchDeg = touchDeg;
        m.bodyAltitude = bodyAltitude;
        m.stationElevation = 0.5;
        return m;
    }
};

const orbit::DateTime kRise(2026, 9, 21, 2, 55, 0);
const orbit::DateTime kSet(2026, 9, 21, 3, 5, 0);

} // namespace

// The discs' sizes at the ends of their ranges: the Sun at perihelion and aphelion, the Moon
// from close to perigee and from apogee, and a 50 m station 400 km away (25.8" across).
TEST(TransitScan, DiscSizes)
{
    const struct {
        TransitBody body;
        double distanceKm, arcmin;
    } cases[] = {
        {TransitBody::Sun, 0.98329 * kAuKm, 16.266},
        {TransitBody::Sun, 1.01671 * kAuKm, 15.731},
        {TransitBody::Moon, 356500, 16.754},
        {TransitBody::Moon, 406700, 14.686},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(BodySemiDiameterDeg(c.body, c.distanceKm) * 60, c.arcmin, 0.001)
            << c.distanceKm;
    EXPECT_NEAR(StationRadiusDeg(0.05, 400) * 3600, 12.89, 0.01);
    EXPECT_EQ(StationRadiusDeg(-1, 400), 0.0); // no size, no disc
}

TEST(TransitScan, DiscEdgeAndBodyLimit)
{
    const orbit::DateTime closest = orbit::DateTime(2026, 9, 21, 3, 0, 0).AddMicroseconds(333333);
    const double r = Sweep{}.touchDeg;
    struct Case {
        double miss, alt;
        bool found;
        const char* why;
    } cases[] = {
        {r + 0.0005, 0.8, false, "grazing just outside the touching discs"},
        {r - 0.0005, 0.8, true, "grazing just inside"},
        {0.0, kMinBodyAltitude, false, "body exactly at 10 degrees"},
        {0.0, kMinBodyAltitude + 1e-6, true, "body just above 10 degrees"},
    };
    for (const auto& c : cases) {
        const PassScan scan = ScanPass(kRise, kSet, Sweep{closest, c.miss, 1.0, c.alt});
        EXPECT_EQ(scan.found, c.found) << c.why;
        if (!scan.found) continue;
        // Start and end fall on hundredths of a second from the whole-second grid.
        EXPECT_EQ((scan.start - kRise).Ticks() % 10000, 0) << c.why;
        EXPECT_EQ((scan.end - kRise).Ticks() % 10000, 0) << c.why;
        EXPECT_LE(scan.start, closest);
        EXPECT_GE(scan.end, closest);
    }
    // Just inside the edge the chord is a few hundredths of a second long.
    const PassScan graze = ScanPass(kRise, kSet, Sweep{closest, r - 0.0005, 1.0});
    EXPECT_LE(reference::Seconds(graze.end, graze.start), 0.1);
    // A central crossing at 1 deg/s lasts twice the touching separation, timed to a hundredth.
    const PassScan central = ScanPass(kRise, kSet, Sweep{closest, 0.0, 1.0});
    EXPECT_NEAR(reference::Seconds(central.end, central.start), 2 * r, 0.011);
    EXPECT_NEAR(reference::Seconds(central.start, closest), -r, 0.011);
}

TEST(TransitScan, CrossingStillInProgressAtTheSetIsDropped)
{
    const PassScan scan = ScanPass(kRise, kSet, Sweep{kSet, 0.0, 0.01}); // slow, centred on the set
    EXPECT_FALSE(scan.found);
}

namespace {

CentreLine Line(std::initializer_list<std::pair<double, double>> secondsAndLat)
{
    CentreLine line;
    const orbit::DateTime t0(2026, 9, 20, 12);
    for (const auto& [sec, lat] : secondsAndLat) {
        CentreLinePoint p;
        p.time = t0.AddSeconds(sec);
        p.latitude = lat;
        p.longitude = 120.0;
        p.altitude = 40;
        line.Append(p);
    }
    return line;
}

} // namespace

TEST(NearbyGrouping, GapsSplitCrossingsAndTheNearestPointIsListed)
{
    const auto site = reference::Load("wenzhou");
    reference::Site at = site;
    at.lonDeg = 120.0;
    at.latDeg = 28.0;
    Station station(at, 8 * 60);
    auto c = station.Context();
    const orbit::Zone zone = station.state.zone;
    // Points 9.9 s apart stay one crossing; a 10 s gap splits. Latitudes chosen so that
    // the nearest point of each crossing is known (the site is at 28 N on the same meridian).
    const CentreLine line = Line({{0, 29.0},
                                  {9.9, 28.5},
                                  {19.8, 28.1},
                                  {29.7, 29.2}, // one crossing
                                  {39.7, 27.0},
                                  {40.69, 27.5}, // two points
                                  {100, 28.3},
                                  {101, 28.2},
                                  {102, 28.25}});
    const NearbyList list = GroupCrossings(c, TransitBody::Sun, line);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].latitudeDeg, 28.1);
    EXPECT_EQ(list[0].time, orbit::DateTime(2026, 9, 20, 12).AddSeconds(19.8));
    EXPECT_NEAR(list[0].groundDistanceKm, 0.1 * 6370.0 * M_PI / 180.0, 1e-6);
    EXPECT_EQ(list[1].latitudeDeg, 27.0); // a two-point crossing: its first point
    // At the end of the data the group ends one point early: neither of the last two
    // points is compared, so the crossing is listed at its first point.
    EXPECT_EQ(list[2].latitudeDeg, 28.3);

    // Two points in all: one row at the first point, with its real distance (not the
    // 100000 km a group starts from when its first point is never compared).
    const NearbyList two = GroupCrossings(c, TransitBody::Sun, Line({{0, 28.5}, {1, 28.4}}));
    ASSERT_EQ(two.size(), 1u);
    EXPECT_NEAR(two[0].groundDistanceKm, 0.5 * 6370.0 * M_PI / 180.0, 1e-6);

    const lists::Grid g = lists::NearbyListCells(c, zone, TransitBody::Sun, list);
    ASSERT_EQ(g.size(), 5u);
    EXPECT_EQ(g[4][0], "");
    EXPECT_EQ(g[4][1], "点此查询当前位置的凌日");
    EXPECT_EQ(g[1][4], "11km");
    EXPECT_EQ(g[1][0], "2026/9/20"); // 12:00:19 UTC is 20:00:19 at UTC+8
    EXPECT_EQ(g[1][1], "20:00:19.80"); // to the hundredth, as the transit list

    const lists::Grid empty = lists::NearbyListCells(c, zone, TransitBody::Moon, {});
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[1][0], "附近无");
    EXPECT_EQ(empty[1][1], "点此查询当前位置的凌月");
    const lists::Grid noTransit = lists::TransitListCells(c, zone, TransitBody::Sun, {});
    EXPECT_EQ(noTransit[1][0], "当前位置无");
    EXPECT_EQ(noTransit[1][1], "点此查询附近的凌日");
    // Text output has no window prompts: the closing row only says there is nothing.
    const lists::Grid text = lists::NearbyListCells(c, zone, TransitBody::Sun, list, false);
    EXPECT_EQ(text.size(), 4u);
    const lists::Grid noneText = lists::TransitListCells(c, zone, TransitBody::Sun, {}, false);
    ASSERT_EQ(noneText.size(), 2u);
    EXPECT_EQ(noneText[1][0], "当前位置无");
    EXPECT_EQ(noneText[1][1], "");
}

namespace {

struct CountingProgress final : Progress {
    int begun = 0, steps = 0, ended = 0, maximum = 0;
    void Begin(int m) override
    {
        ++begun;
        maximum = m;
    }
    void Step() override { ++steps; }
    void End() override { ++ended; }
};

} // namespace

// The window's progress dialog stops the live view's timer until End: a search that fails
// half-way (here the elements decay within hours) must still end it, the plain trace too.
TEST(NearbyTransits, ProgressEndsOnceAlsoWhenTheSearchFails)
{
    tracking::TrackingState state;
    state.siteLongitude = 120;
    state.siteLatitude = 28;
    state.siteAltitude = 0;
    state.tleLine1 = "1 48274U 21035A   26143.84595380  .00015119  00000+0  99999+0 0  9994";
    state.tleLine2 = "2 48274  41.4681 110.0180 0011089 269.2332  90.7236 15.59764195289365";
    tracking::BuildTrackingObjects(state);
    const SearchContext c = ContextOf(state);
    const orbit::DateTime start(2026, 5, 23, 21, 0, 0);
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain" : "fast");
        CountingProgress progress;
        CentreLine line;
        EXPECT_ANY_THROW(
            plain ? TraceCentreLinePlain(c, TransitBody::Sun, start, 2, 0, line, progress)
                  : TraceCentreLine(c, TransitBody::Sun, start, 2, 0, line, progress));
        EXPECT_EQ(progress.begun, 1);
        EXPECT_EQ(progress.ended, 1);
        EXPECT_LE(progress.steps, progress.maximum);
    }
}
