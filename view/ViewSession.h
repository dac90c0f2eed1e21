// What the window shows, held apart from the window: which list lies below the map and
// which of its rows is selected, whether the map and the picture follow the clock or
// replay a row, and the instant they show. The window turns clicks into calls here and
// draws what a tick answers; none of this lives in its widgets. Every instant is UTC.
#pragma once

#include "orbit/DateTime.h"
#include "predict/Events.h"

#include <functional>
#include <vector>

namespace view {

// The pass list, a list of transits over the site, or of transits whose centre line
// passes near it.
enum class ListKind { Passes, SolarTransits, LunarTransits, SolarNearby, LunarNearby };

bool IsSolar(ListKind kind);
bool IsNearby(ListKind kind);
bool IsTransitList(ListKind kind); // any list of transits, over the site or near it

enum class DisplayMode {
    Live,          // the clock
    PassReplay,    // a pass, or the pass of a nearby crossing, at five times real speed
    TransitReplay, // a transit over the site at a hundredth of real speed
};

// The part of a list row its replay plays: from first on, and whenever the clock reaches
// loopEnd it starts over at loopStart.
struct ReplaySpan {
    orbit::DateTime first;
    orbit::DateTime loopStart;
    orbit::DateTime loopEnd;
};

// A pass plays its visible stretch, or rise to set when it has none; a transit plays
// entry to exit; a crossing near the site plays the seconds around it.
ReplaySpan SpanOf(const predict::PassEvent& pass);
ReplaySpan SpanOf(const predict::TransitEvent& transit);
ReplaySpan SpanOf(const predict::NearbyCrossing& crossing);

// What a click on a list line asks of the window.
enum class RowAction {
    None,         // a line that does nothing: outside the list, the pass list's last line
    Replay,       // the row's replay has begun
    NearbySearch, // the last line of a transit list: search the transits near the site
    SiteTransits, // the last line of a nearby list: back to the site's own transits
};

// What a tick draws.
struct Frame {
    orbit::DateTime instant; // the map and the picture show this instant
    bool redrawSky = true;   // the sky chart is drawn anew, not only what moves on it
};

class ViewSession {
public:
    static constexpr orbit::Duration kPassStep{5 * orbit::TicksPerSecond};
    static constexpr orbit::Duration kTransitStep{10 * orbit::TicksPerMillisecond};
    // With the station below the horizon the live sky chart is redrawn every this many ticks.
    static constexpr int kIdleRedrawTicks = 60;

    // Back to the clock: nothing selected, the instant shown is now.
    void GoLive(orbit::DateTime now);
    // A new list: the rows of its kind as the search gave them (the other kinds' rows
    // are dropped). Nothing is selected and the view is live.
    void ShowList(ListKind kind, predict::EventLists rows);
    // A click on list line `row` (0 the first row, RowCount() the line after the rows).
    RowAction Select(int row);
    // Moves the replay clock; the live view ignores it, as its next tick shows the clock.
    void Seek(orbit::DateTime instant);
    // One step of the timer. stationUp says whether the station is above the site's
    // horizon at an instant; it is asked only in the live view.
    Frame Tick(orbit::DateTime now, const std::function<bool(orbit::DateTime)>& stationUp);

    ListKind List() const { return list_; }
    const predict::EventLists& Rows() const { return rows_; }
    int RowCount() const { return int(spans_.size()); }
    int SelectedRow() const { return selected_; } // -1: none
    DisplayMode Mode() const { return mode_; }
    // The instant the time box shows; during a replay, the replay clock.
    orbit::DateTime Displayed() const { return displayed_; }

private:
    ListKind list_ = ListKind::Passes;
    predict::EventLists rows_;
    std::vector<ReplaySpan> spans_; // one a row, made when the list is shown
    int selected_ = -1;
    DisplayMode mode_ = DisplayMode::Live;
    DisplayMode lastTickMode_ = DisplayMode::Live;
    orbit::DateTime displayed_;
    int idleTicks_ = 0;
};

} // namespace view
