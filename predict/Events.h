// What the searches find. Every instant is UTC; an instant that does not apply is the
// default DateTime (tick 0), which texts leave empty. Angles are radians and distances km
// unless a name says otherwise. The lists, pictures, pages and the command line are made
// from these; their local times come from the zone where the text is made.
#pragma once

#include "orbit/DateTime.h"

#include <limits>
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

// A number that is not known: not yet computed (AddChaserNumbers fills them after a
// search), not applicable, or past what the element set's age allows.
inline constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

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

    // Where to look: the station's azimuth (degrees from north through east) at rise,
    // culmination and set, and at the ends of the visible part when it has one.
    double riseAzimuthDeg = kUnknown;
    double culminationAzimuthDeg = kUnknown;
    double setAzimuthDeg = kUnknown;
    double visibleStartAzimuthDeg = kUnknown;
    double visibleEndAzimuthDeg = kUnknown;
    // The element set's age at the peak and the model's bound on the pass's times there
    // (unknown past the model's reach).
    double ageDays = kUnknown;
    double timeUncertaintyS = kUnknown;
};

// What a transit chaser reads first about a transit or a crossing: how sure its time and
// centre line are (about 95% bounds from the element set's age, unknown past 7 days) and
// how wide the ground strip is from which the station touches the disc at all.
struct ChaserBounds {
    double ageDays = kUnknown; // of the element set at the event
    double timeUncertaintyS = kUnknown;
    double lineUncertaintyKm = kUnknown; // the centre line, across its direction
    double widthKm = kUnknown;           // unknown when the strip could not be traced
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

    ChaserBounds chaser;
    double offsetKm = kUnknown;         // from the site across to the centre line
    double offsetAzimuthDeg = kUnknown; // the way from the site to the centre line
};

// A transit whose centre line passes near the site: the line's closest approach to the site,
// found on the continuous line between the traced points.
struct NearbyCrossing {
    TransitBody body = TransitBody::Sun;
    orbit::DateTime time;          // when the centre line passes that point (any microsecond)
    double latitudeDeg = 0;
    double longitudeDeg = 0;
    double bodyAltitude = 0;       // the body's altitude seen from the point
    double slantRangeKm = 0;       // from the point to the station
    double groundDistanceKm = 0;   // from the site to the point
    bool night = false;            // lunar: the Sun below the point's horizon

    ChaserBounds chaser;           // at the point
    double bearingDeg = kUnknown;  // from the site to the point, degrees from north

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
