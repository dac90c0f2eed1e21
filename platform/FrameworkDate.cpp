#include "platform/FrameworkDate.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace platform {

namespace {
constexpr int64_t kMsPerDay = 86400000;
// Absolute day (0001-01-01 = 0) of 1899-12-30.
constexpr int64_t kFrameworkEpochDay = 693593;
} // namespace

double EncodeDate(int year, int month, int day)
{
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
    const int64_t total = std::llround(value * double(kMsPerDay));
    const int64_t days = total / kMsPerDay; // truncation: negative values keep their day
    int64_t ms = total % kMsPerDay;
    if (ms < 0) ms = -ms;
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
    return CombineDateTime(EncodeDate(y, m, d),
                           EncodeTime(t.Hour(), t.Minute(), t.Second(), t.Microsecond() / 1000));
}

orbit::DateTime FromFrameworkDate(double value)
{
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(value, y, mo, d, h, mi, s, ms);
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
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const int ms = int(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&secs, &local);
    return CombineDateTime(EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                           EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, ms));
}

int DayNumber(double value)
{
    return int(std::trunc(value));
}

double DayFraction(double value)
{
    return value - DayNumber(value);
}

} // namespace platform
