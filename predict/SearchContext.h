// What the searches read of the tracking state: the propagator, the observer, the site.
#pragma once

#include "astro/Ephemeris.h"
#include "orbit/Observer.h"
#include "orbit/SGP4.h"
#include "tracking/TrackingState.h"

namespace predict {

struct SearchContext {
    orbit::SGP4& sgp4;
    orbit::Observer& observer;
    astro::Site site;
    double standardMagnitude = -2.0;
    double targetSize = 0.05; // km

    // The station's elevation (rad) at a UTC instant.
    double Elevation(const orbit::DateTime& utc) const
    {
        return orbit::SatelliteLookAngle(sgp4, observer, utc).elevation;
    }
    orbit::LookAngle Look(const orbit::DateTime& utc) const
    {
        return orbit::SatelliteLookAngle(sgp4, observer, utc);
    }
};

astro::Site SiteOf(const tracking::TrackingState& state);
// The state must hold its tracking objects.
SearchContext ContextOf(tracking::TrackingState& state);

} // namespace predict
