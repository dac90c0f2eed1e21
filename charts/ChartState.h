// What the drawings of the picture area read of the window: the tracking state, the star
// data, the event list and the view state. The window and the command-line program fill
// one of these and call the same drawing code; the drawings write back only the picture
// title and the map-page-link flag.
#pragma once

#include <string>
#include <vector>

#include "charts/StarData.h"
#include "platform/Bitmap32.h"
#include "platform/Canvas.h"
#include "orbit/DateTime.h"
#include "predict/Events.h"
#include "tracking/TrackingState.h"

namespace charts {

inline constexpr int kPictureWidth = 500;
inline constexpr int kPictureHeight = 657;
// Picture-area scale of a pass picture rendered for saving.
inline constexpr int kSaveScale = 2;
inline constexpr int kTrackCapacity = 10000;

// Which list is shown: the pass list ("过境"), or a solar ("凌日") or lunar ("凌月")
// transit list. A transit list in forecast replay (view mode 1) shows nearby crossings.
enum class ListKind { Passes, Solar, Lunar };

enum ViewMode { kRealTime = 0, kForecastReplay = 1, kSolarReplay = 2, kLunarReplay = 3 };

struct ChartState {
    ChartState(tracking::TrackingState& trackingState, SkyChart& skyChart)
        : tracking(trackingState), sky(skyChart)
    {
        track.reserve(kTrackCapacity);
    }

    tracking::TrackingState& tracking;
    SkyChart& sky;
    // The catalogue behind the chart; its stars are drawn alone when the figures failed.
    const StarCatalog* catalog = nullptr;

    const predict::EventLists* events = nullptr;
    // What to draw: the window copies these from its view session before each drawing, the
    // picture command from its arguments; the drawings never change them.
    ListKind listKind = ListKind::Passes;
    int viewMode = kRealTime;
    int selectedRow = -1;

    std::string targetName = "中国空间站"; // the chooser's text
    std::string elementDateText;           // the element-date caption
    // Local clock for the real-time title and the computation date; 0 reads the system clock.
    double now = 0;
    const platform::Bitmap32* aboutPicture = nullptr;

    // Written by the drawings.
    std::string pictureTitle;
    bool mapPageLinkShown = false;

    // Scratch of the track drawing, kept so a tick does not allocate.
    std::vector<platform::Point> track;

    // The row at index of the list on show, or null for -1, anything outside the list and
    // a list of another kind.
    const predict::PassEvent* PassRow(int index) const
    {
        return listKind == ListKind::Passes && events ? At(events->passes, index) : nullptr;
    }
    const predict::TransitEvent* TransitRow(int index) const
    {
        return listKind != ListKind::Passes && !NearbyList() && events
                   ? At(events->transits, index)
                   : nullptr;
    }
    const predict::NearbyCrossing* NearbyRow(int index) const
    {
        return NearbyList() && events ? At(events->nearby, index) : nullptr;
    }
    bool HasRow(int index) const
    {
        return PassRow(index) || TransitRow(index) || NearbyRow(index);
    }
    // A row of a nearby-transit list is replayed in forecast mode from a transit list.
    bool NearbyList() const { return viewMode == kForecastReplay && listKind != ListKind::Passes; }
    double Now() const;
    // The local date value of a UTC instant in the site's zone (0 for an unset one), and back.
    double Local(const orbit::DateTime& utc) const;
    orbit::DateTime Utc(double local) const;

private:
    template <class T>
    static const T* At(const std::vector<T>& list, int index)
    {
        return index >= 0 && size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
    }
};

} // namespace charts
