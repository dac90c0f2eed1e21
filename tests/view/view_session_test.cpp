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

Duration Seconds(int64_t s)
{
    return Duration(s * orbit::TicksPerSecond);
}

const DateTime kNow(2026, 9, 21, 2, 50, 0);
// The solar transit over Xining on 2026-09-21: in at 02:59:30.12, out 0.63 s later.
const DateTime kTransitIn = DateTime(2026, 9, 21, 2, 59, 30) + Ms(120);

predict::TransitEvent Transit()
{
    predict::TransitEvent t;
    t.start = kTransitIn;
    t.end = kTransitIn + Ms(630);
    t.middle = kTransitIn + Ms(315);
    return t;
}

// A visible pass: up from 02:57:10 to 03:07:40, shown (sunlit in a dark sky) 03:01:00-03:04:02.
predict::PassEvent Pass()
{
    predict::PassEvent p;
    p.rise = DateTime(2026, 9, 21, 2, 57, 10);
    p.set = DateTime(2026, 9, 21, 3, 7, 40);
    p.shownStart = DateTime(2026, 9, 21, 3, 1, 0);
    p.shownEnd = DateTime(2026, 9, 21, 3, 4, 2);
    p.visible = true;
    return p;
}

// A pass in daylight: nothing visible, so its replay runs from rise to set.
predict::PassEvent DarkPass()
{
    predict::PassEvent p;
    p.rise = DateTime(2026, 9, 22, 1, 0, 0);
    p.set = DateTime(2026, 9, 22, 1, 0, 12);
    p.shownStart = DateTime(2026, 9, 22, 1, 0, 3);
    p.shownEnd = DateTime(2026, 9, 22, 1, 0, 9);
    return p;
}

predict::NearbyCrossing Crossing()
{
    predict::NearbyCrossing n;
    n.time = DateTime(2026, 9, 23, 4, 0, 0);
    return n;
}

// n rows of the kind a list shows.
predict::EventLists RowsOf(ListKind kind, int n)
{
    predict::EventLists rows;
    for (int i = 0; i < n; ++i) {
        if (kind == ListKind::Passes)
            rows.passes.push_back(Pass());
        else if (view::IsNearby(kind))
            rows.nearby.push_back(Crossing());
        else
            rows.transits.push_back(Transit());
    }
    return rows;
}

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
        s.ShowList(c.kind, RowsOf(c.kind, c.rows));
        EXPECT_EQ(s.RowCount(), c.rows);
        EXPECT_EQ(s.Select(c.line), c.action);
        EXPECT_EQ(s.Mode(), c.mode);
        const bool replay = c.action == RowAction::Replay;
        EXPECT_EQ(s.SelectedRow(), replay ? c.line : -1);
        // A pass starts at its visible stretch, a transit at its entry, a crossing 12 s early.
        const DateTime first = c.kind == ListKind::Passes ? Pass().shownStart
                               : view::IsNearby(c.kind)   ? Crossing().time - Seconds(12)
                                                          : kTransitIn;
        EXPECT_EQ(s.Displayed(), replay ? first : kNow);
        EXPECT_EQ(s.List(), c.kind);
    }
}

TEST(ViewSession, PassReplayStepsFiveSecondsAndStartsOverAfterTheEnd)
{
    ViewSession s;
    // A pass without a visible part plays from rise to set, here after a visible one.
    predict::EventLists rows;
    rows.passes = {Pass(), DarkPass()};
    s.ShowList(ListKind::Passes, rows);
    ASSERT_EQ(s.Select(1), RowAction::Replay);
    const DateTime rise = DarkPass().rise;
    EXPECT_EQ(s.Displayed(), rise);

    const auto f1 = s.Tick(kNow, Never);
    EXPECT_EQ(f1.instant, rise + Seconds(5));
    EXPECT_TRUE(f1.redrawSky);
    s.Tick(kNow, Never);
    // The third step passes the set: it is drawn, and the clock starts over.
    const auto f3 = s.Tick(kNow, Never);
    EXPECT_EQ(f3.instant, rise + Seconds(15));
    EXPECT_EQ(s.Displayed(), rise);
    EXPECT_EQ(s.Tick(kNow, Never).instant, rise + Seconds(5));

    // Seeking to two seconds before the set: the next step wraps.
    s.Seek(DarkPass().set - Seconds(2));
    s.Tick(kNow, Never);
    EXPECT_EQ(s.Displayed(), rise);
    EXPECT_EQ(s.Mode(), DisplayMode::PassReplay);
    EXPECT_EQ(s.SelectedRow(), 1);

    // The visible pass loops over its visible stretch only.
    s.Select(0);
    s.Seek(Pass().shownEnd - Seconds(1));
    s.Tick(kNow, Never);
    EXPECT_EQ(s.Displayed(), Pass().shownStart);
}

TEST(ViewSession, TransitReplayStepsAHundredthAndLoopsWithoutDrift)
{
    ViewSession s;
    s.ShowList(ListKind::SolarTransits, RowsOf(ListKind::SolarTransits, 1));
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
        const auto f = s.Tick(kNow + Seconds(i), stationUp);
        EXPECT_EQ(f.instant, kNow + Seconds(i));
        EXPECT_TRUE(f.redrawSky);
    }
    EXPECT_EQ(s.Displayed(), kNow + Seconds(2));
    EXPECT_EQ(asked.back(), s.Displayed());

    up = false;
    int redrawn = 0;
    for (int i = 0; i < 180; ++i) redrawn += s.Tick(kNow, stationUp).redrawSky;
    EXPECT_EQ(redrawn, 3);

    // The first live tick after a replay redraws at once; the replay never asks.
    s.ShowList(ListKind::Passes, RowsOf(ListKind::Passes, 1));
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
    s.ShowList(ListKind::LunarTransits, RowsOf(ListKind::LunarTransits, 1));
    s.Select(0);
    s.Tick(kNow, Never);
    // Rows of another kind than the list's are not part of it.
    s.ShowList(ListKind::LunarNearby, RowsOf(ListKind::LunarTransits, 2));
    EXPECT_EQ(s.Mode(), DisplayMode::Live);
    EXPECT_EQ(s.SelectedRow(), -1);
    EXPECT_EQ(s.RowCount(), 0);
    EXPECT_TRUE(s.Rows().transits.empty());
    EXPECT_EQ(s.Select(0), RowAction::SiteTransits);

    s.ShowList(ListKind::SolarTransits, RowsOf(ListKind::SolarTransits, 1));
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
