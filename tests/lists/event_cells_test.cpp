// The lists read every instant in the zone in force at that instant: checked against
// clock readings computed here from UTC and the published offsets, with the host's zone
// set through TZ.
#include "Reference.h"

#include "../TzScope.h"
#include "lists/EventCells.h"
#include "predict/ChaserFields.h"
#include "predict/PassSearch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>

using orbit::DateTime;

namespace {

// "H:MM:SS" (rounded to the second) and "yyyy/M/d" of a UTC instant shifted by whole minutes.
std::string Clock(const DateTime& utc, int offsetMinutes)
{
    const int64_t s = (utc.Ticks() + orbit::TicksPerSecond / 2) / orbit::TicksPerSecond +
                      int64_t(offsetMinutes) * 60;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d:%02d", int(s / 3600 % 24), int(s / 60 % 60),
                  int(s % 60));
    return text;
}

std::string Day(const DateTime& utc, int offsetMinutes)
{
    const DateTime local(utc.Ticks() + orbit::TicksPerSecond / 2 +
                         int64_t(offsetMinutes) * orbit::TicksPerMinute);
    return std::to_string(local.Year()) + "/" + std::to_string(local.Month()) + "/" +
           std::to_string(local.Day());
}

// Checks every row's date and times against the offset function; returns the offsets seen.
std::set<int> CheckRows(const predict::PassList& passes, const lists::Grid& grid,
                        const std::function<int(const DateTime&)>& offset)
{
    std::set<int> seen;
    EXPECT_EQ(grid.size(), passes.size() + 1);
    std::string previousDay;
    for (size_t i = 0; i < passes.size() && i + 1 < grid.size(); ++i) {
        const predict::PassEvent& p = passes[i];
        const DateTime from = p.visible ? p.shownStart : p.rise;
        const DateTime to = p.visible ? p.shownEnd : p.set;
        const std::string expected = Clock(p.peak, offset(p.peak)) + "(" +
                                     Clock(from, offset(from)) + "-" + Clock(to, offset(to)) +
                                     ")" + (p.visible ? " 可见" : "");
        const lists::GridRow& row = grid[i + 1];
        EXPECT_EQ(row[1], expected) << "row " << i + 1;
        const std::string day = Day(p.peak, offset(p.peak));
        EXPECT_EQ(row[0], day == previousDay ? "" : day) << "row " << i + 1;
        previousDay = day;
        seen.insert(offset(p.peak));
    }
    return seen;
}

} // namespace

TEST(ListTimes, IndiaIsFiveAndAHalfHoursAhead)
{
    TzScope tz("Asia/Kolkata");
    ASSERT_TRUE(tz.Applied()) << "the system does not know Asia/Kolkata";
    auto site = reference::Load("wenzhou");
    site.lonDeg = 77.5946; // Bengaluru
    site.latDeg = 12.9716;
    site.heightKm = 0.9;
    reference::Station station(site);
    station.state.zone = orbit::Zone::Host();
    const auto c = station.Context();
    const predict::PassList passes = predict::PassSearch(c, site.startUtc, 10, false);
    ASSERT_GT(passes.size(), 10u);
    const auto seen = CheckRows(passes, lists::PassListCells(c, station.state.zone, passes, false),
                                [](const DateTime&) { return 5 * 60 + 30; });
    EXPECT_EQ(seen, std::set<int>{330});
}

TEST(ListTimes, AcrossTheEndOfSummerTimeInBerlin)
{
    TzScope tz("Europe/Berlin");
    ASSERT_TRUE(tz.Applied()) << "the system does not know Europe/Berlin";
    auto site = reference::Load("wenzhou");
    site.lonDeg = 13.405;
    site.latDeg = 52.52;
    site.heightKm = 0.04;
    reference::Station station(site);
    station.state.zone = orbit::Zone::Host();
    const auto c = station.Context();
    // Summer time ends on 2026-10-25 at 01:00 UTC: CEST (+2) before, CET (+1) after.
    const DateTime change(2026, 10, 25, 1, 0, 0);
    const predict::PassList passes = predict::PassSearch(c, DateTime(2026, 10, 20), 10, false);
    ASSERT_GT(passes.size(), 10u);
    const auto seen =
        CheckRows(passes, lists::PassListCells(c, station.state.zone, passes, false),
                  [&](const DateTime& utc) { return utc < change ? 120 : 60; });
    EXPECT_EQ(seen, (std::set<int>{60, 120}));
}

// An element set's age at each event: past the model's week every row says "误差很大" in
// place of "推荐" (passes too), past two weeks the header says the set has expired; young
// sets keep their recommendations. The same passes searched at three ages of one set.
TEST(ListAges, OldSetsMarkEveryRowAndNeverRecommend)
{
    auto site = reference::Load("wenzhou");
    reference::Station station(site);
    const auto c = station.Context();
    const DateTime epoch = c.sgp4.Elements().epoch;
    const struct {
        double startDays;
        bool marked, expired;
    } cases[] = {{0, false, false}, {7.5, true, false}, {30, true, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.startDays);
        predict::PassList passes = predict::PassSearch(c, epoch.AddDays(k.startDays), 3, false);
        predict::AddChaserNumbers(c, passes);
        ASSERT_GT(passes.size(), 3u);
        const lists::Grid grid = lists::PassListCells(c, station.state.zone, passes, false);
        EXPECT_EQ(lists::IsExpired(grid), k.expired);
        EXPECT_EQ(grid[0][lists::kFlagColumn], k.expired ? "已过期" : "");
        int recommended = 0;
        for (size_t i = 1; i < grid.size(); ++i) {
            const std::string& flag = grid[i][lists::kFlagColumn];
            recommended += flag == "推荐";
            if (k.marked) {
                EXPECT_EQ(flag, "误差很大") << "row " << i;
                EXPECT_NE(grid[i][6].find(k.expired ? "已过期" : "误差很大"), std::string::npos)
                    << grid[i][6];
            } else {
                EXPECT_NE(grid[i][6].find("时刻误差约±"), std::string::npos) << grid[i][6];
            }
        }
        if (k.marked) {
            EXPECT_EQ(recommended, 0);
        }
    }
}
