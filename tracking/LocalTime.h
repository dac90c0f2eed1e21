// The user's clock: a UTC instant as the window's local date value in the site's zone, and
// back. The only bridge between the core's instants and the date values of the texts.
#pragma once

#include "orbit/DateTime.h"
#include "orbit/Zone.h"

namespace tracking {

// The date value of an instant's own clock reading; microseconds below the millisecond
// are dropped. Throws std::out_of_range outside years 1 to 9999.
double ToDateValue(const orbit::DateTime& t);
orbit::DateTime FromDateValue(double value);
// The local date value of a UTC instant in a zone, and back.
double UtcToLocal(const orbit::DateTime& utc, const orbit::Zone& zone);
orbit::DateTime LocalToUtc(double localValue, const orbit::Zone& zone);

} // namespace tracking
