// UTC instants and durations as microsecond ticks since 0001-01-01 00:00:00 on the
// proleptic Gregorian calendar, with Julian date and Greenwich sidereal angle.
#pragma once

#include <compare>
#include <cstdint>

namespace orbit {

inline constexpr int64_t TicksPerDay = 86400000000LL;
inline constexpr int64_t TicksPerHour = 3600000000LL;
inline constexpr int64_t TicksPerMinute = 60000000LL;
inline constexpr int64_t TicksPerSecond = 1000000LL;
inline constexpr int64_t TicksPerMillisecond = 1000LL;
inline constexpr int64_t TicksPerMicrosecond = 1LL;
// Days from 0001-01-01 to 10000-01-01: the calendar's years 1 to 9999.
inline constexpr int64_t CalendarDays = 3652059LL;

class Duration {
public:
    constexpr Duration() = default;
    constexpr explicit Duration(int64_t ticks) : ticks_(ticks) {}
    constexpr int64_t Ticks() const { return ticks_; }
    double TotalDays() const { return double(ticks_) / double(TicksPerDay); }
    double TotalHours() const { return double(ticks_) / double(TicksPerHour); }
    double TotalMinutes() const { return double(ticks_) / double(TicksPerMinute); }
    double TotalSeconds() const { return double(ticks_) / double(TicksPerSecond); }
    constexpr auto operator<=>(const Duration&) const = default;
    constexpr Duration operator+(Duration o) const { return Duration(ticks_ + o.ticks_); }
    constexpr Duration operator-(Duration o) const { return Duration(ticks_ - o.ticks_); }

private:
    int64_t ticks_ = 0;
};

class DateTime {
public:
    // 0001-01-01 00:00:00.
    constexpr DateTime() = default;
    constexpr explicit DateTime(int64_t ticks) : ticks_(ticks) {}
    // Asserts "Invalid date" on parts out of range.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             int microsecond = 0);
    // Element-set epoch form: fractional day of year, 1.0 = 1 January 00:00. Throws
    // std::out_of_range when the year or the instant falls outside years 1 to 9999 (a day
    // count that is not finite included): epochs come from files and the network.
    DateTime(int year, double dayOfYear);

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);
    static int DayOfYear(int year, int month, int day);
    static int64_t AbsoluteDays(int year, int month, int day);
    static bool IsValid(int year, int month, int day, int hour, int minute, int second,
                        int microsecond);

    constexpr int64_t Ticks() const { return ticks_; }

    // Throws std::out_of_range for an instant outside years 1 to 9999.
    void FromTicks(int& year, int& month, int& day) const;
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return int((ticks_ % TicksPerDay) / TicksPerHour); }
    int Minute() const { return int((ticks_ % TicksPerHour) / TicksPerMinute); }
    int Second() const { return int((ticks_ % TicksPerMinute) / TicksPerSecond); }
    int Microsecond() const { return int(ticks_ % TicksPerSecond); }
    int DayOfYearOf() const;

    DateTime Add(Duration d) const { return DateTime(ticks_ + d.Ticks()); }
    DateTime AddDays(double days) const { return AddScaled(days, TicksPerDay); }
    DateTime AddHours(double hours) const { return AddScaled(hours, TicksPerHour); }
    DateTime AddMinutes(double minutes) const { return AddScaled(minutes, TicksPerMinute); }
    DateTime AddSeconds(double seconds) const { return AddScaled(seconds, TicksPerSecond); }
    DateTime AddMicroseconds(double us) const { return AddScaled(us, TicksPerMicrosecond); }

    // The Add* forms throw std::out_of_range when the sum would not fit the tick count
    // (a hostile epoch or amount), rather than overflow.

    // -1, 0 or 1 by tick count.
    int Compare(const DateTime& other) const
    {
        return ticks_ < other.ticks_ ? -1 : (ticks_ > other.ticks_ ? 1 : 0);
    }
    constexpr auto operator<=>(const DateTime&) const = default;
    DateTime operator+(Duration d) const { return Add(d); }
    DateTime operator-(Duration d) const { return DateTime(ticks_ - d.Ticks()); }
    Duration operator-(const DateTime& o) const { return Duration(ticks_ - o.ticks_); }

    double JulianDate() const;
    // Greenwich mean sidereal angle (IAU 1982 polynomial from the preceding 0 h UT), rad.
    double GreenwichSiderealTime() const;
    double LocalSiderealTime(double longitudeRad) const;

private:
    // Far outside the calendar and far inside int64_t, so neither the conversion nor the
    // sum below can overflow.
    static constexpr double kTickLimit = 4.0e18;
    [[noreturn]] static void ThrowOutOfRange();
    DateTime AddScaled(double amount, int64_t unit) const
    {
        const double delta = amount * double(unit);
        if (!(delta > -kTickLimit && delta < kTickLimit) || double(ticks_) <= -kTickLimit ||
            double(ticks_) >= kTickLimit)
            ThrowOutOfRange();
        // Truncation toward zero of the product, as the conversion to integer does.
        return DateTime(ticks_ + static_cast<int64_t>(delta));
    }
    int64_t ticks_ = 0;
};

} // namespace orbit
