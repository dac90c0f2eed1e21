// What the searches find. Every instant is UTC; an instant that does not apply is the
// default DateTime (tick 0), which texts leave empty. Angles are radians and distances km
// unless a name says otherwise. The lists, pictures, pages and the command line are made
// from these; their local times come from the zone where the text is made.
#pragma once

#include "orbit/DateTime.h"

#include <vector>

namespace predict {

// At most this many rows in a list.
inline constexpr int kEventCapacity = 200;
inline constexpr int kSearchDays = 10;

enum class TransitBody { Sun, Moon };

inline bool IsSet(const orbit::DateTime& t)
{
    return t.Ticks() != 0;
}

// A pass of the station over the site.
struct PassEvent {
    orbit::DateTime rise, set;        // horizon crossings
    orbit::DateTime culmination;      // greatest elevation of the whole pass
    double culminationElevation = 0;
    // The stretch above 10 degrees (unset when the pass stays lower), cut to the visible
    // part on a visible pass.
    orbit::DateTime shownStart, shownEnd;
    // Where the station is sunlit in a dark sky (set only for passes above 11 degrees).
    orbit::DateTime visibleStart, visibleEnd;
    orbit::DateTime peak;      // greatest elevation within the shown stretch
    double peakElevation = 0;
    double peakRangeKm = 0;    // station's distance at the peak
    bool visible = false;      // a naked-eye pass
};

// The station crossing the disc of the Sun or the Moon, seen from the site.
struct TransitEvent {
    TransitBody body = TransitBody::Sun;
    orbit::DateTime passRise, passSet; // the pass it belongs to
    orbit::DateTime start, end;        // entry and exit, to a hundredth of a second
    orbit::DateTime middle;
    double endElevation = 0;           // the station's, at the exit
    double startRangeKm = 0;           // the station's distance at the entry
    bool night = false;                // lunar: the Sun below the site's horizon at the middle
};

// A transit whose centre line passes near the site: the traced point nearest to it.
struct NearbyCrossing {
    TransitBody body = TransitBody::Sun;
    orbit::DateTime time;          // when the centre line passes that point
    double latitudeDeg = 0;
    double longitudeDeg = 0;
    double bodyAltitude = 0;       // the body's altitude seen from the point
    double slantRangeKm = 0;       // from the point to the station
    double groundDistanceKm = 0;   // from the site to the point
    bool night = false;            // lunar: the Sun below the point's horizon

    // The stretch a replay of the crossing shows.
    orbit::DateTime ReplayStart() const { return time - orbit::Duration(12 * orbit::TicksPerSecond); }
    orbit::DateTime ReplayEnd() const { return time + orbit::Duration(12 * orbit::TicksPerSecond); }
};

using PassList = std::vector<PassEvent>;
using TransitList = std::vector<TransitEvent>;
using NearbyList = std::vector<NearbyCrossing>;

// The lists of the last searches, one of which is on show.
struct EventLists {
    PassList passes;
    TransitList transits;
    NearbyList nearby;
    void Clear()
    {
        passes.clear();
        transits.clear();
        nearby.clear();
    }
};

} // namespace predict
