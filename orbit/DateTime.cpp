/*
 * Converts between calendar dates and microsecond ticks, and derives the Julian date and sidereal
 * angles from the tick count. Date parts and element-set epochs become ticks through
 * DaysBeforeYear and AbsoluteDays. FromTicks runs the conversion backwards through 400-, 100-, 4-
 * and 1-year cycles. Year, Month, Day and DayOfYearOf each rerun FromTicks, so reading several
 * fields converts the tick count several times. Invalid date parts throw std::logic_error through
 * ContractViolation, and instants outside years 1 to 9999 throw std::out_of_range.
 */
#include "orbit/DateTime.h"

#include "orbit/Angles.h"

#include <cassert>
#include <cmath>
#include <stdexcept>

namespace orbit {

namespace {

// Row 1 is for leap years. Column 0 is unused, so a month number from 1 to 12 indexes the row
// directly.
constexpr int kDaysPerMonth[2][13] = {{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                      {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
// Days elapsed before the first of each month, so DayOfYear only adds the day number; for example,
// March in a leap year starts after 60 days.
constexpr int kCumulativeDays[2][13] = {{0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
                                        {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};

// Calendar construction is a contract: the program only builds dates from decoded
// date values, element epochs and additions. Assertions guard it in debug builds;
// release builds throw rather than silently build a wrong instant.
[[noreturn]] void ContractViolation(const char* what)
{
    throw std::logic_error(what);
}

// Days from 0001-01-01 to 1 January of year y under the Gregorian leap rules; for y = 2000 this is
// 729635 + 499 - 19 + 4 = 730119.
int64_t DaysBeforeYear(int64_t y)
{
    return 365 * (y - 1) + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400;
}

} // namespace

bool DateTime::IsLeapYear(int year)
{
    // Checking the year here also guards DaysInMonth, DayOfYear and AbsoluteDays, which all pass
    // through this function.
    if (year < 1 || year > 9999) ContractViolation("Invalid year");
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DateTime::DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12) ContractViolation("Invalid year and month");
    return kDaysPerMonth[IsLeapYear(year) ? 1 : 0][month];
}

int DateTime::DayOfYear(int year, int month, int day)
{
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        ContractViolation("Invalid year, month and day");
    return day + kCumulativeDays[IsLeapYear(year) ? 1 : 0][month];
}

int64_t DateTime::AbsoluteDays(int year, int month, int day)
{
    // The minus one makes 0001-01-01 day 0, the origin of the tick count.
    return DayOfYear(year, month, day) + DaysBeforeYear(year) - 1;
}

bool DateTime::IsValid(int year, int month, int day, int hour, int minute, int second,
                       int microsecond)
{
    // Year and month are tested before DaysInMonth is called, so an invalid date returns false
    // instead of throwing.
    if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
    if (day < 1 || day > DaysInMonth(year, month)) return false;
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59 &&
           microsecond >= 0 && microsecond <= 999999;
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int microsecond)
{
    if (!IsValid(year, month, day, hour, minute, second, microsecond))
        ContractViolation("Invalid date");
    ticks_ = AbsoluteDays(year, month, day) * TicksPerDay +
             (int64_t(hour) * 3600 + int64_t(minute) * 60 + second) * TicksPerSecond + microsecond;
}

DateTime::DateTime(int year, double dayOfYear)
{
    if (year < 1 || year > 9999) throw std::out_of_range("Epoch year out of range");
    const double days = double(DaysBeforeYear(year)) + dayOfYear - 1.0;
    // Also refuses NaN; inside this range the product fits the tick count.
    if (!(days >= 0.0 && days < double(CalendarDays)))
        throw std::out_of_range("Epoch day out of range");
    // Truncation here equals floor, because days has already been checked to be non-negative.
    ticks_ = static_cast<int64_t>(days * double(TicksPerDay));
}

void DateTime::ThrowOutOfRange()
{
    throw std::out_of_range("Time out of range");
}

void DateTime::FromTicks(int& year, int& month, int& day) const
{
    if (ticks_ < 0 || ticks_ >= CalendarDays * TicksPerDay)
        throw std::out_of_range("Time outside the years 1 to 9999");
    int64_t days = ticks_ / TicksPerDay;
    const int64_t a = days / 146097;
    int64_t r = days % 146097;
    int64_t b = r / 36524;
    // The last day of a 400-year cycle gives 146096 / 36524 = 4. Clamping b to 3 leaves r = 36524,
    // which ends on 31 December of year 400. The clamp on d does the same for day 366 of a leap
    // year.
    if (b == 4) b = 3;
    r -= b * 36524;
    const int64_t c = r / 1461;
    r %= 1461;
    int64_t d = r / 365;
    if (d == 4) d = 3;
    r -= d * 365;
    year = int(400 * a + 100 * b + 4 * c + d + 1);
    const int leap = IsLeapYear(year) ? 1 : 0;
    int m = 1;
    // Subtracts whole months until r falls inside one, leaving r as the zero-based day of that
    // month.
    while (m <= 12 && r >= kDaysPerMonth[leap][m]) {
        r -= kDaysPerMonth[leap][m];
        ++m;
    }
    month = m;
    day = int(r + 1);
}

int DateTime::Year() const
{
    int y, m, d;
    FromTicks(y, m, d);
    return y;
}

int DateTime::Month() const
{
    int y, m, d;
    FromTicks(y, m, d);
    return m;
}

int DateTime::Day() const
{
    int y, m, d;
    FromTicks(y, m, d);
    return d;
}

int DateTime::DayOfYearOf() const
{
    int y, m, d;
    FromTicks(y, m, d);
    return DayOfYear(y, m, d);
}

double DateTime::JulianDate() const
{
    // Tick 0 maps to Julian date 1721425.5, and each day of ticks adds one.
    return double(ticks_) / double(TicksPerDay) + 1721425.5;
}

double DateTime::GreenwichSiderealTime() const
{
    const double jd = JulianDate();
    // jd0 is the preceding 0 h UT. The polynomial uses centuries from it, and the elapsed part of
    // the day is scaled by the sidereal rate.
    const double jd0 = std::floor(jd + 0.5) - 0.5;
    const double t = (jd0 - 2451545.0) / 36525.0;
    const double seconds = 24110.54841 + t * (8640184.812866 + t * (0.093104 - t * 6.2e-6)) +
                           (jd - jd0) * 86400.0 * 1.00273790935;
    // Dividing by 240 turns seconds of sidereal time into degrees, because 86400 s span 360
    // degrees. The sum can be many turns, and NormalizeAngle reduces it to one.
    return NormalizeAngle(DegreesToRadians(seconds / 240.0));
}

double DateTime::LocalSiderealTime(double longitudeRad) const
{
    return NormalizeAngle(GreenwichSiderealTime() + longitudeRad);
}

} // namespace orbit
