/*
 * Converts between calendar fields and the day-count double described in the header, with
 * std::chrono's proleptic Gregorian calendar and 1899-12-30 as day zero. EncodeDate and EncodeTime
 * build the parts, and CombineDateTime joins them by the sign rule for negative days.
 * DecodeDateTime and DayNumber check the range before converting to integers. Now shifts the
 * system clock by the host's offset at that instant.
 */
#include "platform/DateValue.h"

#include "platform/HostClock.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace platform {

namespace {
constexpr int64_t kMsPerDay = 86400000;
// Day 0 of the count; the proleptic Gregorian calendar on both sides of it.
constexpr std::chrono::sys_days kDayZero{std::chrono::year{1899} / 12 / 30};
// Valid day numbers lie in [kFirstDay, kEndDay): kEndDay is the day after 9999-12-31.
constexpr int64_t kFirstDay =
    (std::chrono::sys_days{std::chrono::year{1} / 1 / 1} - kDayZero).count();
constexpr int64_t kEndDay =
    (std::chrono::sys_days{std::chrono::year{10000} / 1 / 1} - kDayZero).count();

// Values of 0001-01-01 00:00 (minus the time of day) to 9999-12-31 23:59:59.999; outside,
// the conversions to integers would overflow.
void CheckInCalendar(double value)
{
    // One below kFirstDay, because on negative days the time is subtracted: noon of the first day
    // is kFirstDay - 0.5; the negated test also rejects NaN.
    constexpr double first = double(kFirstDay) - 1.0;
    constexpr double last = double(kEndDay);
    if (!(value > first && value < last)) throw std::out_of_range("Date value out of range");
}
} // namespace

bool IsValidDate(int year, int month, int day)
{
    using namespace std::chrono;
    // The range is checked before building the date, so a negative month or day never wraps
    // through the unsigned casts.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           year_month_day{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                          std::chrono::day{unsigned(day)}}
               .ok();
}

double EncodeDate(int year, int month, int day)
{
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                              std::chrono::day{unsigned(day)}};
    // For example, 1900-01-01 is two days after day zero and gives 2.0.
    return double((sys_days{date} - kDayZero).count());
}

double EncodeTime(int hour, int minute, int second, int millisecond)
{
    // For example, 06:00 gives 21600000 / 86400000 = 0.25.
    return double(int64_t(hour) * 3600000 + int64_t(minute) * 60000 + int64_t(second) * 1000 +
                  millisecond) /
           double(kMsPerDay);
}

double CombineDateTime(double date, double time)
{
    // For example, date -1 and time 0.25 give -1.25, which is 1899-12-29 06:00.
    return date < 0 ? date - time : date + time;
}

void DecodeDateTime(double value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond)
{
    CheckInCalendar(value);
    const int64_t total = std::llround(value * double(kMsPerDay));
    // Tracing -1.25: total is -108000000, days is -1, ms is -21600000 and becomes 21600000, that
    // is 06:00.
    const int64_t days = total / kMsPerDay; // truncation: negative values keep their day
    int64_t ms = total % kMsPerDay;
    if (ms < 0) ms = -ms;
    // Rounding to the millisecond can still carry a value past either end.
    if (days < kFirstDay || days >= kEndDay) throw std::out_of_range("Date value out of range");
    const std::chrono::year_month_day date{kDayZero + std::chrono::days{days}};
    year = int(date.year());
    month = int(unsigned(date.month()));
    day = int(unsigned(date.day()));
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    millisecond = int(ms % 1000);
}

double Now()
{
    using namespace std::chrono;
    const int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Adding the host's minutes east of UTC turns the UTC reading into local clock time.
    const int64_t localMs = ms + int64_t(HostClockAt(ms / 1000).minutes) * 60000;
    // 1970-01-01 is day 25569 of the count; the clock is after it.
    return CombineDateTime(double(25569 + localMs / kMsPerDay),
                           EncodeTime(0, 0, 0, int(localMs % kMsPerDay)));
}

int DayNumber(double value)
{
    CheckInCalendar(value);
    // Truncation toward zero gives -1 for -1.25, so DayFraction returns -0.25 on negative days.
    return int(std::trunc(value));
}

double DayFraction(double value)
{
    return value - DayNumber(value);
}

} // namespace platform
