/*
 * Converts between orbit::DateTime and the platform's double date values field by field, with time
 * kept to the millisecond. The zone pair shifts to or from local time on the DateTime side of that
 * conversion.
 */
#include "tracking/LocalTime.h"

#include "platform/DateValue.h"

namespace tracking {

double ToDateValue(const orbit::DateTime& t)
{
    int y, m, d;
    t.FromTicks(y, m, d);
    return platform::CombineDateTime(
        platform::EncodeDate(y, m, d),
        platform::EncodeTime(t.Hour(), t.Minute(), t.Second(), t.Microsecond() / 1000));
}

orbit::DateTime FromDateValue(double value)
{
    int y, mo, d, h, mi, s, ms;
    platform::DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    // Milliseconds are scaled back to microseconds, so any sub-millisecond part dropped by
    // ToDateValue stays lost after a round trip.
    return orbit::DateTime(y, mo, d, h, mi, s, ms * 1000);
}

double UtcToLocal(const orbit::DateTime& utc, const orbit::Zone& zone)
{
    return ToDateValue(zone.ToLocal(utc));
}

orbit::DateTime LocalToUtc(double localValue, const orbit::Zone& zone)
{
    return zone.ToUtc(FromDateValue(localValue));
}

} // namespace tracking
