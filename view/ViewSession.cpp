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

void ViewSession::GoLive(orbit::DateTime now)
{
    mode_ = DisplayMode::Live;
    selected_ = -1;
    displayed_ = now;
}

void ViewSession::ShowList(ListKind kind, std::vector<ReplaySpan> rows)
{
    list_ = kind;
    rows_ = std::move(rows);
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
    displayed_ = rows_[size_t(row)].first;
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
            const ReplaySpan& span = rows_[size_t(selected_)];
            if (displayed_ >= span.loopEnd) displayed_ = span.loopStart;
        }
    }
    lastTickMode_ = mode_;
    return frame;
}

} // namespace view
