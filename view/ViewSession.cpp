#include "view/ViewSession.h"

#include <utility>

namespace view {

bool IsSolar(ListKind kind)
{
    return kind == ListKind::SolarTransits || kind == ListKind::SolarNearby;
}

bool IsNearby(ListKind kind)
{
    return kind == ListKind::SolarNearby || kind == ListKind::LunarNearby;
}

bool IsTransitList(ListKind kind)
{
    return kind != ListKind::Passes;
}

ReplaySpan SpanOf(const predict::PassEvent& pass)
{
    const orbit::DateTime from = pass.visible ? pass.shownStart : pass.rise;
    return {from, from, pass.visible ? pass.shownEnd : pass.set};
}

ReplaySpan SpanOf(const predict::TransitEvent& transit)
{
    return {transit.start, transit.start, transit.end};
}

ReplaySpan SpanOf(const predict::NearbyCrossing& crossing)
{
    return {crossing.ReplayStart(), crossing.ReplayStart(), crossing.ReplayEnd()};
}

namespace {

template <class Event>
std::vector<ReplaySpan> SpansOf(const std::vector<Event>& events)
{
    std::vector<ReplaySpan> spans;
    spans.reserve(events.size());
    for (const Event& e : events) spans.push_back(SpanOf(e));
    return spans;
}

} // namespace

void ViewSession::GoLive(orbit::DateTime now)
{
    mode_ = DisplayMode::Live;
    selected_ = -1;
    displayed_ = now;
}

void ViewSession::ShowList(ListKind kind, predict::EventLists rows)
{
    list_ = kind;
    rows_ = std::move(rows);
    // Only the list of the kind shown has rows, so that a row index means one thing.
    if (kind != ListKind::Passes) rows_.passes.clear();
    if (kind != ListKind::SolarTransits && kind != ListKind::LunarTransits) rows_.transits.clear();
    if (!IsNearby(kind)) rows_.nearby.clear();
    spans_ = kind == ListKind::Passes ? SpansOf(rows_.passes)
             : IsNearby(kind)         ? SpansOf(rows_.nearby)
                                      : SpansOf(rows_.transits);
    selected_ = -1;
    mode_ = DisplayMode::Live;
}

RowAction ViewSession::Select(int row)
{
    const int n = RowCount();
    if (row < 0 || row > n) return RowAction::None;
    if (row == n) {
        if (list_ == ListKind::Passes) return RowAction::None;
        return IsNearby(list_) ? RowAction::SiteTransits : RowAction::NearbySearch;
    }
    // A crossing near the site is watched on its pass, so it replays like one.
    mode_ = list_ == ListKind::SolarTransits || list_ == ListKind::LunarTransits
                ? DisplayMode::TransitReplay
                : DisplayMode::PassReplay;
    selected_ = row;
    displayed_ = spans_[size_t(row)].first;
    return RowAction::Replay;
}

void ViewSession::Seek(orbit::DateTime instant)
{
    if (mode_ != DisplayMode::Live) displayed_ = instant;
}

Frame ViewSession::Tick(orbit::DateTime now, const std::function<bool(orbit::DateTime)>& stationUp)
{
    Frame frame;
    if (mode_ == DisplayMode::Live) {
        displayed_ = now;
        frame.instant = now;
        if (!stationUp(now)) {
            // Below the horizon the chart changes slowly: once a minute, and at once when
            // a replay has just ended.
            ++idleTicks_;
            if (lastTickMode_ != DisplayMode::Live) idleTicks_ = kIdleRedrawTicks;
            frame.redrawSky = idleTicks_ >= kIdleRedrawTicks;
            if (frame.redrawSky) idleTicks_ = 0;
        }
    } else {
        displayed_ = displayed_ + (mode_ == DisplayMode::PassReplay ? kPassStep : kTransitStep);
        // The step that reaches the end is still drawn; the clock then starts over.
        frame.instant = displayed_;
        if (selected_ >= 0 && selected_ < RowCount()) {
            const ReplaySpan& span = spans_[size_t(selected_)];
            if (displayed_ >= span.loopEnd) displayed_ = span.loopStart;
        }
    }
    lastTickMode_ = mode_;
    return frame;
}

} // namespace view
