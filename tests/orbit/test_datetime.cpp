// Calendar, Julian date and sidereal angle of the UTC instant type.
#include "orbit/Angles.h"
#include "orbit/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using orbit::DateTime;
using orbit::kPi;

TEST(DateTime, OriginAndJ2000)
{
    EXPECT_EQ(DateTime().Ticks(), 0);
    EXPECT_EQ(DateTime(1, 1, 1).Ticks(), 0);
    EXPECT_DOUBLE_EQ(DateTime().JulianDate(), 1721425.5);
    EXPECT_DOUBLE_EQ(DateTime(2000, 1, 1, 12, 0, 0).JulianDate(), 2451545.0);
}

// Walks every day of the calendar: each date is one day after the one before, and
// splitting its ticks gives the date back. This covers the month tables, every
// century rule and the 4/100/400-year cycle edges of the split.
TEST(DateTime, EveryDateRoundTrips)
{
    int64_t expectedDay = 0;
    int failures = 0;
    for (int y = 1; y <= 9999 && failures < 5; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= DateTime::DaysInMonth(y, m); ++d) {
                const DateTime t(y, m, d, 23, 59, 59, 999999);
                int yy, mm, dd;
                t.FromTicks(yy, mm, dd);
                if (DateTime::AbsoluteDays(y, m, d) != expectedDay || yy != y || mm != m ||
                    dd != d) {
                    ADD_FAILURE() << y << "-" << m << "-" << d << " split as " << yy << "-" << mm
                                  << "-" << dd;
                    ++failures;
                }
                ++expectedDay;
            }
        }
    }
    EXPECT_EQ(expectedDay, 3652059);
}

TEST(DateTime, LeapDaysAndDayOfYear)
{
    // 1900 and 2100 have no 29 February; 2000 has one.
    EXPECT_EQ(DateTime(1900, 2, 28).AddDays(1), DateTime(1900, 3, 1));
    EXPECT_EQ(DateTime(2000, 2, 28).AddDays(1).Day(), 29);
    EXPECT_EQ(DateTime(2000, 2, 28).AddDays(2), DateTime(2000, 3, 1));
    EXPECT_EQ(DateTime(2100, 2, 28).AddDays(1), DateTime(2100, 3, 1));
    EXPECT_EQ(DateTime(2024, 12, 31).DayOfYearOf(), 366);
    EXPECT_EQ(DateTime(2023, 12, 31).DayOfYearOf(), 365);
    EXPECT_FALSE(DateTime::IsLeapYear(1900));
    EXPECT_TRUE(DateTime::IsLeapYear(2000));
    EXPECT_FALSE(DateTime::IsLeapYear(2100));
}

TEST(DateTime, TimeOfDayParts)
{
    const DateTime t(2021, 5, 2, 18, 7, 9, 123456);
    EXPECT_EQ(t.Hour(), 18);
    EXPECT_EQ(t.Minute(), 7);
    EXPECT_EQ(t.Second(), 9);
    EXPECT_EQ(t.Microsecond(), 123456);
}

TEST(DateTime, AddTruncatesTowardZero)
{
    EXPECT_EQ(DateTime(2022, 11, 8, 3, 0, 0).AddHours(-8), DateTime(2022, 11, 7, 19, 0, 0));
    const DateTime t(2022, 1, 1, 0, 0, 1);
    // 1.5 and -1.5 microseconds both lose their half.
    EXPECT_EQ((t.AddSeconds(1.5e-6) - t).Ticks(), 1);
    EXPECT_EQ((t.AddSeconds(-1.5e-6) - t).Ticks(), -1);
    EXPECT_EQ((t.AddMinutes(1.0) - t).Ticks(), 60000000);
    EXPECT_EQ((t.AddDays(-1.0) - t).Ticks(), -86400000000LL);
    // A hundredth of a second is whole in ticks, so stepping by it never drifts.
    DateTime s = t;
    for (int i = 0; i < 100000; ++i) s = s.AddSeconds(0.01);
    EXPECT_EQ(s, t.AddSeconds(1000.0));
}

TEST(DateTime, Compare)
{
    const DateTime a(2022, 1, 1), b(2022, 1, 2);
    EXPECT_EQ(a.Compare(b), -1);
    EXPECT_EQ(b.Compare(a), 1);
    EXPECT_EQ(a.Compare(DateTime(2022, 1, 1)), 0);
}

TEST(DateTime, ElementEpochForm)
{
    EXPECT_EQ(DateTime(2022, 287.5), DateTime(2022, 10, 14, 12, 0, 0));
    EXPECT_EQ(DateTime(2024, 366.0), DateTime(2024, 12, 31));
    EXPECT_EQ(DateTime(2000, 1.0), DateTime(2000, 1, 1));
}

// Epochs and amounts from files and the network once overflowed the conversion to ticks.
TEST(DateTime, OutOfRangeEpochsAndAmountsAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        int year;
        double day;
    } epochs[] = {
        {2026, 269e300}, {2026, -1e300}, {2026, inf}, {2026, -inf},
        {2026, std::numeric_limits<double>::quiet_NaN()}, {0, 1.0}, {10000, 1.0},
        {-2147483647 - 1, 1.0}, {2147483647, 1.0}, {1, 0.5}, {9999, 366.0},
    };
    for (const auto& e : epochs)
        EXPECT_THROW(DateTime(e.year, e.day), std::out_of_range) << e.year << " " << e.day;
    // The calendar's last day still converts.
    EXPECT_EQ(DateTime(9999, 365.5), DateTime(9999, 12, 31, 12));

    const DateTime t(2026, 9, 18);
    for (double days : {1e300, -1e300, inf, -inf, std::numeric_limits<double>::quiet_NaN(),
                        1.1e8, -1.1e8})
        EXPECT_THROW(t.AddDays(days), std::out_of_range) << days;
    EXPECT_THROW(t.AddSeconds(1e15), std::out_of_range);
    EXPECT_THROW(DateTime(INT64_MAX).AddMinutes(1.0), std::out_of_range);
    // Past the calendar the sum is refused when the date is asked for.
    EXPECT_THROW(t.AddDays(3e6).Year(), std::out_of_range);
    EXPECT_THROW(DateTime().AddSeconds(-1.0).Month(), std::out_of_range);
}

TEST(DateTime, InvalidPartsAreRefused)
{
    const auto message = [](auto make) -> std::string {
        try {
            make();
        } catch (const std::logic_error& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(message([] { DateTime(2023, 2, 29); }), "Invalid date");
    EXPECT_EQ(message([] { DateTime(2023, 13, 1); }), "Invalid date");
    EXPECT_EQ(message([] { DateTime(0, 1, 1); }), "Invalid date");
    EXPECT_EQ(message([] { DateTime(2023, 1, 1, 24); }), "Invalid date");
    EXPECT_EQ(message([] { DateTime(2023, 1, 1, 0, 0, 0, 1000000); }), "Invalid date");
    EXPECT_EQ(message([] { DateTime::IsLeapYear(10000); }), "Invalid year");
    EXPECT_EQ(message([] { DateTime::DaysInMonth(2023, 0); }), "Invalid year and month");
    EXPECT_EQ(message([] { DateTime::DayOfYear(2023, 4, 31); }), "Invalid year, month and day");
}

TEST(DateTime, SiderealAngle)
{
    // IAU 1982 value at J2000.0: 280.4606184 degrees; 2e-9 rad covers its 7 decimals.
    const DateTime j2000(2000, 1, 1, 12, 0, 0);
    EXPECT_NEAR(j2000.GreenwichSiderealTime(), 280.4606184 * kPi / 180.0, 2e-9);
    // 2000-01-01 0h UT: 6h 39m 52.2707s (the polynomial at T = -0.5/36525, no day fraction);
    // 1e-8 rad is about 0.1 ms of sidereal time, the precision of that figure.
    EXPECT_NEAR(DateTime(2000, 1, 1).GreenwichSiderealTime(),
                (6.0 * 3600.0 + 39.0 * 60.0 + 52.2707) / 240.0 * kPi / 180.0, 1e-8);
    // One solar day advances the angle by about 0.9856 degrees.
    const double step = orbit::NormalizeAngle(DateTime(2022, 3, 2, 5).GreenwichSiderealTime() -
                                              DateTime(2022, 3, 1, 5).GreenwichSiderealTime());
    EXPECT_NEAR(step * 180.0 / kPi, 0.98564736, 1e-6);
    const double lon = 2.0;
    EXPECT_NEAR(j2000.LocalSiderealTime(lon),
                orbit::NormalizeAngle(j2000.GreenwichSiderealTime() + lon), 1e-15);
}

TEST(Angles, Wrapping)
{
    EXPECT_EQ(orbit::SignedAngle(kPi), kPi);
    EXPECT_EQ(orbit::SignedAngle(-kPi), kPi);
    EXPECT_DOUBLE_EQ(orbit::SignedAngle(1.5 * kPi), -0.5 * kPi);
    EXPECT_DOUBLE_EQ(orbit::SignedAngle(-7.0 * kPi + 0.25), kPi + 0.25 - 2.0 * kPi);
    EXPECT_DOUBLE_EQ(orbit::NormalizeAngle(-0.5), 2.0 * kPi - 0.5);
    EXPECT_EQ(orbit::NormalizeAngle(2.0 * kPi), 0.0);
    EXPECT_EQ(orbit::NormalizeAngle(-1e-300), 0.0); // would round up to 2 pi itself
    // A difference of two directions within a turn comes back to the last bit: the
    // separations of the searches depend on it.
    for (const double a : {0.1, 3.0, 3.2, 6.2, -3.2, -6.2}) {
        const double expected = a > kPi ? a - 2.0 * kPi : (a <= -kPi ? a + 2.0 * kPi : a);
        EXPECT_EQ(orbit::SignedAngle(a), expected) << a;
    }
    EXPECT_DOUBLE_EQ(orbit::QuadrantArcTangent(1.0, 0.0), kPi / 2.0);
    EXPECT_DOUBLE_EQ(orbit::QuadrantArcTangent(-1.0, 0.0), 3.0 * kPi / 2.0);
    EXPECT_DOUBLE_EQ(orbit::QuadrantArcTangent(1.0, -1.0), 3.0 * kPi / 4.0);
    EXPECT_DOUBLE_EQ(orbit::QuadrantArcTangent(-1.0, -1.0), 5.0 * kPi / 4.0);
}

} // namespace
