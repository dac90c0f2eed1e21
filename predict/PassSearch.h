// Passes over the site: rise, culmination, set, the 10-degree stretch, and the part that
// is visible to the naked eye (station sunlit, sky dark, at least 10 degrees up).
#pragma once

#include "astro/Ephemeris.h"
#include "orbit/Constants.h"
#include "predict/Events.h"
#include "predict/SearchContext.h"

namespace predict {

inline constexpr double kTenDegrees = 0.17453292519943295;
inline constexpr double kElevenDegrees = 11.0 * 0.017453292519943295;
using orbit::kAstronomicalUnitKm;
using orbit::kShadowRadiusKm;
using orbit::kSunRadiusKm;

// Crossing searches on UTC instants (each has a fixed step limit; at the limit the
// current moment is the result).
orbit::DateTime FindRise(const SearchContext& c, orbit::DateTime t);
orbit::DateTime FindSet(const SearchContext& c, orbit::DateTime t);
orbit::DateTime FindCulmination(const SearchContext& c, orbit::DateTime t, double& elevation);
orbit::DateTime FindRisingTen(const SearchContext& c, orbit::DateTime rise);
orbit::DateTime FindFallingTen(const SearchContext& c, orbit::DateTime set);

// Passes from a start over 'days' days, at most kEventCapacity. With onlyVisible, passes
// without a visible part are dropped.
PassList PassSearch(const SearchContext& c, orbit::DateTime start, int days, bool onlyVisible);

// Decides visibility, sets the visible stretch and narrows the shown stretch and the peak
// to it.
bool PassVisibility(const SearchContext& c, PassEvent& r);

// The station's position for the shadow test: its sub-point turned into (ra, dec, km).
astro::SphericalPosition StationPosition(const SearchContext& c, const orbit::DateTime& utc);
// Station sunlit and sky dark at the site.
bool IsPointVisible(const SearchContext& c, const orbit::DateTime& utc,
                    const astro::SphericalPosition& station);


} // namespace predict
