/*
 * Uses the same day-count double as platform/DateValue, but takes its calendar from
 * orbit::DateTime's absolute day count, with 1899-12-30 as day 693593. ToFrameworkDate breaks a
 * DateTime into fields and encodes them, and FromFrameworkDate decodes a value and rebuilds a
 * DateTime. UtcToLocal and LocalToUtc add a Zone conversion on the DateTime side of these two.
 */
#include "platform/FrameworkDate.h"

#include "platform/HostClock.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace platform {

namespace {
constexpr int64_t kMsPerDay = 86400000;
// Absolute day (0001-01-01 = 0) of 1899-12-30.
constexpr int64_t kFrameworkEpochDay = 693593;

// Values of 0001-01-01 00:00 (minus the time of day) to 9999-12-31 23:59:59.999; outside,
// the conversions to integers would overflow.
void CheckInCalendar(double value)
{
    // 0001-01-01 is day -693593 here, and its times lie below that because they are subtracted,
    // hence one day lower.
    constexpr double first = -double(kFrameworkEpochDay) - 1.0;
    constexpr double last = double(orbit::CalendarDays - kFrameworkEpochDay);
    if (!(value > first && value < last)) throw std::out_of_range("Date value out of range");
}
} // namespace

double EncodeDate(int year, int month, int day)
{
    // For example, 1899-12-30 gives 693593 - 693593 = 0.
    return double(orbit::DateTime::AbsoluteDays(year, month, day) - kFrameworkEpochDay);
}

double EncodeTime(int hour, int minute, int second, int millisecond)
{
    return double(int64_t(hour) * 3600000 + int64_t(minute) * 60000 + int64_t(second) * 1000 +
                  millisecond) /
           double(kMsPerDay);
}

double CombineDateTime(double date, double time)
{
    return date < 0 ? date - time : date + time;
}

void DecodeDateTime(double value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond)
{
    CheckInCalendar(value);
    const int64_t total = std::llround(value * double(kMsPerDay));
    // Tracing -1.25: total is -108000000, days is -1, ms becomes 21600000, that is 06:00.
    const int64_t days = total / kMsPerDay; // truncation: negative values keep their day
    int64_t ms = total % kMsPerDay;
    if (ms < 0) ms = -ms;
    // The day is shifted back to an absolute day and turned into the ticks of that midnight, whose
    // FromTicks yields the date.
    const orbit::DateTime d((days + kFrameworkEpochDay) * orbit::TicksPerDay);
    d.FromTicks(year, month, day);
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    millisecond = int(ms % 1000);
}

double ToFrameworkDate(const orbit::DateTime& t)
{
    int y, m, d;
    t.FromTicks(y, m, d);
    // Dividing the microseconds by 1000 drops what lies below the millisecond.
    return CombineDateTime(EncodeDate(y, m, d),
                           EncodeTime(t.Hour(), t.Minute(), t.Second(), t.Microsecond() / 1000));
}

orbit::DateTime FromFrameworkDate(double value)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
    // The millisecond goes back as microseconds, so a round trip keeps millisecond precision.
    return orbit::DateTime(y, mo, d, h, mi, s, ms * 1000);
}

double UtcToLocal(const orbit::DateTime& utc, const orbit::Zone& zone)
{
    return ToFrameworkDate(zone.ToLocal(utc));
}

orbit::DateTime LocalToUtc(double localValue, const orbit::Zone& zone)
{
    return zone.ToUtc(FromFrameworkDate(localValue));
}

double Now()
{
    using namespace std::chrono;
    const int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // The host's minutes east of UTC turn the UTC milliseconds into local clock time.
    const int64_t localMs = ms + int64_t(HostClockAt(ms / 1000).minutes) * 60000;
    // 1970-01-01 is day 25569 of the count; the clock is after it.
    return CombineDateTime(double(25569 + localMs / kMsPerDay),
                           EncodeTime(0, 0, 0, int(localMs % kMsPerDay)));
}

int DayNumber(double value)
{
    CheckInCalendar(value);
    // Truncation toward zero: -1.25 gives -1, so DayFraction returns -0.25.
    return int(std::trunc(value));
}

double DayFraction(double value)
{
    return value - DayNumber(value);
}

} // namespace platform
