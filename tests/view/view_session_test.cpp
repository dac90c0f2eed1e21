// The window's view without the window: list clicks, the replay clocks and their loops,
// and when the live sky chart is drawn anew.
#include "view/ViewSession.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using orbit::DateTime;
using orbit::Duration;
using view::DisplayMode;
using view::ListKind;
using view::RowAction;
using view::ViewSession;

Duration Ms(int64_t ms)
{
    return Duration(ms * orbit::TicksPerMillisecond);
}

const DateTime kNow(2026, 9, 21, 2, 50, 0);
// The solar transit over Xining on 2026-09-21: in at 02:59:30.12, out 0.63 s later.
const DateTime kTransitIn = DateTime(2026, 9, 21, 2, 59, 30) + Ms(120);
const view::ReplaySpan kTransit{kTransitIn, kTransitIn, kTransitIn + Ms(630)};
// A pass shown from 03:01:00 to 03:04:02 (its visible stretch).
const view::ReplaySpan kPass{DateTime(2026, 9, 21, 3, 1, 0), DateTime(2026, 9, 21, 3, 1, 0),
                             DateTime(2026, 9, 21, 3, 4, 2)};

bool Never(DateTime)
{
    return false;
}

TEST(ViewSession, ClicksOnEachKindOfList)
{
    struct Case {
        ListKind kind;
        int rows;
        int line;
        RowAction action;
        DisplayMode mode;
    };
    const Case cases[] = {
        {ListKind::Passes, 2, 1, RowAction::Replay, DisplayMode::PassReplay},
        {ListKind::Passes, 2, 2, RowAction::None, DisplayMode::Live},
        {ListKind::Passes, 0, 0, RowAction::None, DisplayMode::Live},
        {ListKind::SolarTransits, 1, 0, RowAction::Replay, DisplayMode::TransitReplay},
        {ListKind::LunarTransits, 1, 1, RowAction::NearbySearch, DisplayMode::Live},
        {ListKind::SolarTransits, 0, 0, RowAction::NearbySearch, DisplayMode::Live},
        {ListKind::SolarNearby, 2, 1, RowAction::Replay, DisplayMode::PassReplay},
        {ListKind::LunarNearby, 2, 2, RowAction::SiteTransits, DisplayMode::Live},
        {ListKind::LunarNearby, 0, 0, RowAction::SiteTransits, DisplayMode::Live},
        {ListKind::SolarTransits, 1, 2, RowAction::None, DisplayMode::Live},
        {ListKind::SolarTransits, 1, -1, RowAction::None, DisplayMode::Live},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " rows " << c.rows << " line " << c.line);
        ViewSession s;
        s.GoLive(kNow);
        s.ShowList(c.kind, std::vector<view::ReplaySpan>(size_t(c.rows), kPass));
        EXPECT_EQ(s.Select(c.line), c.action);
        EXPECT_EQ(s.Mode(), c.mode);
        const bool replay = c.action == RowAction::Replay;
        EXPECT_EQ(s.SelectedRow(), replay ? c.line : -1);
        EXPECT_EQ(s.Displayed(), replay ? kPass.first : kNow);
        EXPECT_EQ(s.List(), c.kind);
    }
}

TEST(ViewSession, PassReplayStepsFiveSecondsAndStartsOverAfterTheEnd)
{
    ViewSession s;
    // A pass without a visible part plays from rise to set, here after a visible one.
    const view::ReplaySpan dark{DateTime(2026, 9, 22, 1, 0, 0), DateTime(2026, 9, 22, 1, 0, 0),
                                DateTime(2026, 9, 22, 1, 0, 12)};
    s.ShowList(ListKind::Passes, {kPass, dark});
    ASSERT_EQ(s.Select(1), RowAction::Replay);
    EXPECT_EQ(s.Displayed(), dark.first);

    const auto f1 = s.Tick(kNow, Never);
    EXPECT_EQ(f1.instant, dark.first + Duration(5 * orbit::TicksPerSecond));
    EXPECT_TRUE(f1.redrawSky);
    s.Tick(kNow, Never);
    // The third step passes the set: it is drawn, and the clock starts over.
    const auto f3 = s.Tick(kNow, Never);
    EXPECT_EQ(f3.instant, dark.first + Duration(15 * orbit::TicksPerSecond));
    EXPECT_EQ(s.Displayed(), dark.loopStart);
    EXPECT_EQ(s.Tick(kNow, Never).instant, dark.loopStart + Duration(5 * orbit::TicksPerSecond));

    // Seeking to two seconds before the end: the next step wraps.
    s.Seek(dark.loopEnd - Duration(2 * orbit::TicksPerSecond));
    s.Tick(kNow, Never);
    EXPECT_EQ(s.Displayed(), dark.loopStart);
    EXPECT_EQ(s.Mode(), DisplayMode::PassReplay);
    EXPECT_EQ(s.SelectedRow(), 1);
}

TEST(ViewSession, TransitReplayStepsAHundredthAndLoopsWithoutDrift)
{
    ViewSession s;
    s.ShowList(ListKind::SolarTransits, {kTransit});
    ASSERT_EQ(s.Select(0), RowAction::Replay);
    EXPECT_EQ(s.Displayed(), kTransitIn);
    // 0.63 s in steps of 0.01 s: the 63rd step reaches the exit and starts over. Ten loops
    // later the steps still fall on whole hundredths of the entry.
    for (int loop = 0; loop < 10; ++loop) {
        for (int k = 1; k <= 63; ++k) {
            const auto f = s.Tick(kNow, Never);
            ASSERT_EQ(f.instant, kTransitIn + Ms(10 * k)) << loop << " " << k;
        }
        ASSERT_EQ(s.Displayed(), kTransitIn) << loop;
    }
}

TEST(ViewSession, LiveSkyIsRedrawnEachTickWhileTheStationIsUpElseOnceAMinute)
{
    ViewSession s;
    s.GoLive(kNow);
    std::vector<DateTime> asked;
    bool up = true;
    auto stationUp = [&](DateTime t) {
        asked.push_back(t);
        return up;
    };
    for (int i = 0; i < 3; ++i) {
        const auto f = s.Tick(kNow + Duration(i * orbit::TicksPerSecond), stationUp);
        EXPECT_EQ(f.instant, kNow + Duration(i * orbit::TicksPerSecond));
        EXPECT_TRUE(f.redrawSky);
    }
    EXPECT_EQ(s.Displayed(), kNow + Duration(2 * orbit::TicksPerSecond));
    EXPECT_EQ(asked.back(), s.Displayed());

    up = false;
    int redrawn = 0;
    for (int i = 0; i < 180; ++i) redrawn += s.Tick(kNow, stationUp).redrawSky;
    EXPECT_EQ(redrawn, 3);

    // The first live tick after a replay redraws at once; the replay never asks.
    s.ShowList(ListKind::Passes, {kPass});
    s.Select(0);
    asked.clear();
    s.Tick(kNow, stationUp);
    EXPECT_TRUE(asked.empty());
    s.GoLive(kNow);
    EXPECT_TRUE(s.Tick(kNow, stationUp).redrawSky);
    EXPECT_FALSE(s.Tick(kNow, stationUp).redrawSky);
}

TEST(ViewSession, NewListOrLiveEndsTheReplay)
{
    ViewSession s;
    s.ShowList(ListKind::LunarTransits, {kTransit});
    s.Select(0);
    s.Tick(kNow, Never);
    s.ShowList(ListKind::LunarNearby, {});
    EXPECT_EQ(s.Mode(), DisplayMode::Live);
    EXPECT_EQ(s.SelectedRow(), -1);
    EXPECT_EQ(s.RowCount(), 0);

    s.ShowList(ListKind::SolarTransits, {kTransit});
    s.Select(0);
    s.GoLive(kNow);
    EXPECT_EQ(s.Mode(), DisplayMode::Live);
    EXPECT_EQ(s.SelectedRow(), -1);
    EXPECT_EQ(s.Displayed(), kNow);
    s.Seek(kTransitIn); // nothing to seek in the live view
    EXPECT_EQ(s.Displayed(), kNow);
    EXPECT_EQ(s.List(), ListKind::SolarTransits);
}

} // namespace
