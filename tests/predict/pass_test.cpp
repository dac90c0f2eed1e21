#include "Reference.h"

#include "platform/FrameworkDate.h"
#include "predict/PassSearch.h"
#include "tracking/TrackingState.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace predict;
using reference::Station;

namespace {

std::vector<SearchRecord> Passes(SearchContext c, orbit::DateTime startLocal, bool onlyVisible)
{
    std::vector<SearchRecord> list(kEventCapacity);
    list.resize(
        size_t(PassSearch(c, startLocal, list.data(), kEventCapacity, kSearchDays, onlyVisible)));
    return list;
}

} // namespace

class ReferencePasses : public ::testing::TestWithParam<const char*> {};

// Rise, culmination and set come from one-second stepping on a minute grid: within 1 s of
// the reference's root finding (plus a few ms of model difference).
TEST_P(ReferencePasses, EveryPassFoundWithinASecond)
{
    const auto site = reference::Load(GetParam());
    Station station(site);
    const auto passes = Passes(station.Context(), site.startUtc, false);
    // The search samples once a minute: a pass that stays above the horizon for less than
    // a minute (culmination a few hundredths of a degree) can slip between two samples.
    size_t k = 0;
    for (const auto& ref : site.Of("pass")) {
        if (k == passes.size() || passes[k].riseTime > ref.end) {
            EXPECT_LT(reference::Seconds(ref.end, ref.start), 60.0)
                << "missed pass at " << ref.start.Ticks();
            continue;
        }
        const SearchRecord& p = passes[k++];
        SCOPED_TRACE(testing::Message() << site.name << " pass " << k);
        EXPECT_NEAR(reference::Seconds(p.riseTime, ref.start), 0.0, 1.01);
        EXPECT_NEAR(reference::Seconds(p.culminationUtc, ref.mid), 0.0, 1.01);
        EXPECT_NEAR(reference::Seconds(p.setTime, ref.end), 0.0, 1.01);
        // Near the zenith one second moves the elevation by up to 0.03 degrees.
        EXPECT_NEAR(p.culminationElevation * 180.0 / M_PI, ref.elevationDeg, 0.05);
    }
    EXPECT_EQ(k, passes.size()) << "a pass the reference does not have";
}

// Visible stretches: edges from minute-then-second scans and the simplified station and Sun
// geometry agree within a few seconds; a stretch shorter than a minute may be missed.
TEST_P(ReferencePasses, VisibleStretchesMatch)
{
    const auto site = reference::Load(GetParam());
    Station station(site);
    const auto visible = Passes(station.Context(), site.startUtc, true);
    const auto ref = site.Of("visible");
    size_t matched = 0;
    for (const auto& v : ref) {
        const SearchRecord* hit = nullptr;
        for (const auto& p : visible)
            if (p.riseTime <= v.mid && v.mid <= p.setTime) hit = &p;
        if (!hit) {
            EXPECT_LT(reference::Seconds(v.end, v.start), 60.0)
                << "missed a long visible stretch at " << v.start.Ticks();
            continue;
        }
        ++matched;
        SCOPED_TRACE(testing::Message() << site.name << " stretch at tick " << v.start.Ticks());
        EXPECT_NEAR(reference::Seconds(hit->startTime, v.start), 0.0, 3.0);
        EXPECT_NEAR(reference::Seconds(hit->endTime, v.end), 0.0, 3.0);
        EXPECT_NEAR(reference::Seconds(hit->peakTime, v.mid), 0.0, 3.0);
    }
    EXPECT_EQ(matched, visible.size()) << "a visible pass the reference does not have";
}

INSTANTIATE_TEST_SUITE_P(Sites, ReferencePasses,
                         ::testing::Values("wenzhou", "xining_line", "perth_line"));

TEST(PassSearch, PassInProgressAtTheStartIsFoundWhole)
{
    const auto site = reference::Load("wenzhou");
    Station station(site);
    const auto ref = site.Of("pass");
    // Start a minute after the second pass's culmination.
    const orbit::DateTime start = ref[1].mid.AddMinutes(1);
    const auto passes = Passes(station.Context(), start, false);
    ASSERT_FALSE(passes.empty());
    EXPECT_NEAR(reference::Seconds(passes[0].riseTime, ref[1].start), 0.0, 1.01);
    EXPECT_NEAR(reference::Seconds(passes[0].culminationUtc, ref[1].mid), 0.0, 1.01);
}

TEST(PassSearch, LowPassesHaveNoStretchAndAreNeverVisible)
{
    const auto site = reference::Load("wenzhou");
    Station station(site);
    const auto passes = Passes(station.Context(), site.startUtc, false);
    int below10 = 0, between = 0;
    for (const auto& p : passes) {
        const double culm = p.culminationElevation * 180.0 / M_PI;
        if (culm <= 10.0) {
            ++below10;
            EXPECT_EQ(p.startTime.Ticks(), 0);
            EXPECT_EQ(p.endTime.Ticks(), 0);
            EXPECT_EQ(p.windowStart.Ticks(), 0);
            EXPECT_EQ(p.windowEnd.Ticks(), 0);
            EXPECT_FALSE(p.visibleFlag);
        } else if (culm < 11.0) {
            ++between;
            EXPECT_NE(p.startTime.Ticks(), 0);
            EXPECT_NE(p.endTime.Ticks(), 0);
            EXPECT_FALSE(p.visibleFlag);
        } else {
            // The 10-degree moments lie inside the pass, in order.
            EXPECT_LT(p.riseTime, p.startTime);
            EXPECT_LT(p.startTime, p.endTime);
            EXPECT_LT(p.endTime, p.setTime);
        }
    }
    EXPECT_GT(below10, 0);
}

TEST(PassSearch, ZoneShiftsEveryTimeButTheUtcCulmination)
{
    const auto site = reference::Load("wenzhou");
    Station utc(site, 0), local(site, 8);
    const auto a = Passes(utc.Context(), site.startUtc, false);
    const auto b = Passes(local.Context(), site.startUtc.AddHours(8), false);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(b[0].riseTime, a[0].riseTime.AddHours(8));
    EXPECT_EQ(b[0].peakTime, a[0].peakTime.AddHours(8));
    EXPECT_EQ(b[0].culminationUtc, a[0].culminationUtc);
}

TEST(PassList, CellsFollowTheListRules)
{
    const auto site = reference::Load("wenzhou");
    Station station(site, 8);
    auto c = station.Context();
    const double start = platform::UtcToLocal(site.startUtc, 8);
    EventList all, visible;
    PassSearch(c, start, all, false);
    PassSearch(c, start, visible, true);
    ASSERT_GT(all.count, visible.count);
    ASSERT_GT(visible.count, 0);

    const Grid g = PassListCells(c, all, false);
    ASSERT_EQ(g.size(), size_t(all.count + 1));
    EXPECT_EQ(g[0][0], "日期");
    EXPECT_EQ(g[0][4], "星等");
    int marked = 0;
    for (int i = 0; i < all.count; ++i) {
        const auto& r = all.records[size_t(i)];
        const auto& row = g[size_t(i + 1)];
        EXPECT_EQ(row[4] == "不可见", !r.visibleFlag);
        EXPECT_EQ(row[1].find(" 可见") != std::string::npos, r.visibleFlag);
        marked += r.visibleFlag;
        // Date only on the first pass of each day.
        const bool sameDay = i > 0 && platform::DayNumber(all.records[size_t(i - 1)].peakTime) ==
                                          platform::DayNumber(r.peakTime);
        EXPECT_EQ(row[0].empty(), sameDay);
    }
    EXPECT_EQ(marked, visible.count);
    for (const auto& row : PassListCells(c, visible, true))
        EXPECT_EQ(row[1].find(" 可见"), std::string::npos);
}

TEST(PassList, MagnitudeIsTruncatedToHundredths)
{
    const auto site = reference::Load("wenzhou");
    Station station(site, 8);
    auto c = station.Context();
    EventList list;
    list.count = 2;
    for (auto& r : list.records) r.visibleFlag = true;
    list.records[0].peakRange = 600.0; // m = -0.49485
    list.records[1].peakRange = 300.0;
    const Grid g = PassListCells(c, list, true);
    EXPECT_EQ(g[1][4], "-0.49");
    EXPECT_EQ(g[2][4], "-2");
}

TEST(PassList, RecommendationThresholds)
{
    const struct {
        int e;
        double sun;
        bool yes;
    } cases[] = {
        {35, -6.4, false},  // A = -5
        {65, -5.6, false},  // A = -5
        {65, -6.6, true},   // A = -6 and high
        {35, -8.6, true},   // A = -8
        {35, -8.4, false},  // A = -7
        {29, -20.0, false}, // too low
    };
    for (const auto& c : cases) EXPECT_EQ(IsRecommended(c.e, c.sun), c.yes) << c.e << " " << c.sun;
}

TEST(PassVisibility, VisibleOnlyInOneHalfMovesThePeak)
{
    int moved = 0;
    for (const char* name : {"wenzhou", "xining_line", "perth_line"}) {
        const auto site = reference::Load(name);
        Station station(site);
        for (const auto& p : Passes(station.Context(), site.startUtc, true)) {
            EXPECT_LE(p.peakElevation, p.culminationElevation + 1e-12);
            EXPECT_GE(p.peakElevation, kElevenDegrees);
            if (p.peakTime == p.culminationUtc) continue;
            ++moved;
            // The peak moved to the nearer edge of the visibility window.
            EXPECT_TRUE(p.peakTime == p.windowStart || p.peakTime == p.windowEnd);
            EXPECT_LT(p.peakElevation, p.culminationElevation);
        }
    }
    EXPECT_GT(moved, 0);
}
