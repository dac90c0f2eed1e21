#include "Reference.h"

#include "lists/EventCells.h"
#include "platform/DateValue.h"
#include "predict/PassSearch.h"
#include "tracking/TrackingState.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace predict;
using reference::Station;

namespace {

PassList Passes(SearchContext c, orbit::DateTime start, bool onlyVisible)
{
    return PassSearch(c, start, kSearchDays, onlyVisible);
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
        if (k == passes.size() || passes[k].rise > ref.end) {
            EXPECT_LT(reference::Seconds(ref.end, ref.start), 60.0)
                << "missed pass at " << ref.start.Ticks();
            continue;
        }
        const PassEvent& p = passes[k++];
        SCOPED_TRACE(testing::Message() << site.name << " pass " << k);
        EXPECT_NEAR(reference::Seconds(p.rise, ref.start), 0.0, 1.01);
        EXPECT_NEAR(reference::Seconds(p.culmination, ref.mid), 0.0, 1.01);
        EXPECT_NEAR(reference::Seconds(p.set, ref.end), 0.0, 1.01);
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
        const PassEvent* hit = nullptr;
        for (const auto& p : visible)
            if (p.rise <= v.mid && v.mid <= p.set) hit = &p;
        if (!hit) {
            EXPECT_LT(reference::Seconds(v.end, v.start), 60.0)
                << "missed a long visible stretch at " << v.start.Ticks();
            continue;
        }
        ++matched;
        SCOPED_TRACE(testing::Message() << site.name << " stretch at tick " << v.start.Ticks());
        EXPECT_NEAR(reference::Seconds(hit->shownStart, v.start), 0.0, 3.0);
        EXPECT_NEAR(reference::Seconds(hit->shownEnd, v.end), 0.0, 3.0);
        EXPECT_NEAR(reference::Seconds(hit->peak, v.mid), 0.0, 3.0);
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
    EXPECT_NEAR(reference::Seconds(passes[0].rise, ref[1].start), 0.0, 1.01);
    EXPECT_NEAR(reference::Seconds(passes[0].culmination, ref[1].mid), 0.0, 1.01);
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
            EXPECT_EQ(p.shownStart.Ticks(), 0);
            EXPECT_EQ(p.shownEnd.Ticks(), 0);
            EXPECT_EQ(p.visibleStart.Ticks(), 0);
            EXPECT_EQ(p.visibleEnd.Ticks(), 0);
            EXPECT_FALSE(p.visible);
        } else if (culm < 11.0) {
            ++between;
            EXPECT_NE(p.shownStart.Ticks(), 0);
            EXPECT_NE(p.shownEnd.Ticks(), 0);
            EXPECT_FALSE(p.visible);
        } else {
            // The 10-degree moments lie inside the pass, in order.
            EXPECT_LT(p.rise, p.shownStart);
            EXPECT_LT(p.shownStart, p.shownEnd);
            EXPECT_LT(p.shownEnd, p.set);
        }
    }
    EXPECT_GT(below10, 0);
}

TEST(PassList, CellsFollowTheListRules)
{
    const auto site = reference::Load("wenzhou");
    Station station(site, 8 * 60);
    auto c = station.Context();
    const orbit::Zone zone = station.state.zone;
    const PassList all = Passes(c, site.startUtc, false);
    const PassList visible = Passes(c, site.startUtc, true);
    ASSERT_GT(all.size(), visible.size());
    ASSERT_GT(visible.size(), 0u);

    const lists::Grid g = lists::PassListCells(c, zone, all, false);
    ASSERT_EQ(g.size(), all.size() + 1);
    EXPECT_EQ(g[0][0], "日期");
    EXPECT_EQ(g[0][4], "星等");
    size_t marked = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& r = all[i];
        const auto& row = g[i + 1];
        EXPECT_EQ(row[4] == "不可见", !r.visible);
        EXPECT_EQ(row[1].find(" 可见") != std::string::npos, r.visible);
        marked += r.visible;
        // Date only on the first pass of each local day.
        const auto day = [&](const orbit::DateTime& t) { return zone.ToLocal(t).Ticks() / orbit::TicksPerDay; };
        const bool sameDay = i > 0 && day(all[i - 1].peak) == day(r.peak);
        EXPECT_EQ(row[0].empty(), sameDay);
    }
    EXPECT_EQ(marked, visible.size());
    for (const auto& row : lists::PassListCells(c, zone, visible, true))
        EXPECT_EQ(row[1].find(" 可见"), std::string::npos);
}

TEST(PassList, MagnitudeIsTruncatedToHundredths)
{
    const auto site = reference::Load("wenzhou");
    Station station(site, 8 * 60);
    auto c = station.Context();
    PassList list(2);
    for (auto& r : list) {
        r.visible = true;
        r.peak = r.shownStart = r.shownEnd = site.startUtc;
    }
    list[0].peakRangeKm = 600.0; // m = -0.49485
    list[1].peakRangeKm = 300.0;
    const lists::Grid g = lists::PassListCells(c, station.state.zone, list, true);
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
    for (const auto& c : cases)
        EXPECT_EQ(lists::IsRecommended(c.e, c.sun), c.yes) << c.e << " " << c.sun;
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
            if (p.peak == p.culmination) continue;
            ++moved;
            // The peak moved to the nearer edge of the visibility window.
            EXPECT_TRUE(p.peak == p.visibleStart || p.peak == p.visibleEnd);
            EXPECT_LT(p.peakElevation, p.culminationElevation);
        }
    }
    EXPECT_GT(moved, 0);
}
