// Element-set parsing: field rules, values and the exact failure messages.
#include "orbit/Tle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using orbit::DateTime;
using orbit::Tle;
using orbit::TleException;

// Both lines are 69 characters long. The tests patch fields of this one valid pair, so each case
// changes a single field and keeps the lengths and the matching satellite numbers.
const std::string kLine1 = "1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990";
const std::string kLine2 = "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703";

// Overwrites text.size() characters starting at offset. The line keeps its length as long as
// offset + text.size() stays inside it. The line is taken by value, so the constants stay
// unchanged.
std::string Patch(std::string line, size_t offset, const std::string& text)
{
    return line.replace(offset, text.size(), text);
}

// Returns the message of the TleException thrown while constructing, or an empty string if the
// pair parses. Any other exception type is not caught and fails the test.
std::string ParseError(const std::string& line1, const std::string& line2)
{
    try {
        Tle tle("CMS", line1, line2);
    } catch (const TleException& e) {
        return e.what();
    }
    return "";
}

TEST(Tle, ReadsEveryField)
{
    const Tle tle("CMS", kLine1, kLine2);
    EXPECT_EQ(tle.Name(), "CMS");
    EXPECT_EQ(tle.Line1(), kLine1);
    EXPECT_EQ(tle.Line2(), kLine2);
    // The designator field comes back as it stands, with its trailing spaces, not trimmed.
    EXPECT_EQ(tle.IntDesignator(), "21035A  ");
    EXPECT_EQ(tle.NoradNumber(), 48274u);
    EXPECT_EQ(tle.OrbitNumber(), 30770u);
    EXPECT_DOUBLE_EQ(tle.MeanMotionDt2(), 0.00016929);
    // "00000+0" reads as 0 × 10^0 = 0.
    EXPECT_DOUBLE_EQ(tle.MeanMotionDdt6(), 0.0);
    // The drag field "20659-3" has an implied leading point: 0.20659 × 10^-3 = 0.00020659.
    EXPECT_DOUBLE_EQ(tle.BStar(), 0.00020659);
    EXPECT_DOUBLE_EQ(tle.Inclination(true), 41.4677);
    // The flag picks degrees (true) or radians (false).
    EXPECT_DOUBLE_EQ(tle.Inclination(false), 41.4677 * 3.141592653589793 / 180.0);
    EXPECT_DOUBLE_EQ(tle.RightAscendingNode(true), 116.6699);
    EXPECT_DOUBLE_EQ(tle.Eccentricity(), 0.0002625);
    EXPECT_DOUBLE_EQ(tle.ArgumentPerigee(true), 287.9042);
    EXPECT_DOUBLE_EQ(tle.MeanAnomaly(true), 72.1510);
    EXPECT_DOUBLE_EQ(tle.MeanMotion(), 15.60068670);
    // The epoch field "26261.29773936" is a two-digit year followed by a day of the year with a
    // fraction.
    const DateTime epoch = tle.Epoch();
    EXPECT_EQ(epoch.Year(), 2026);
    EXPECT_EQ(epoch.Month(), 9);
    EXPECT_EQ(epoch.Day(), 18);
}

TEST(Tle, EmptyNameTakesTheSatelliteNumberFieldAsItStands)
{
    // With an empty name, the name is the five-column satellite number field as text.
    EXPECT_EQ(Tle("", kLine1, kLine2).Name(), "48274");
    const std::string l1 = Patch(kLine1, 2, "  825");
    const std::string l2 = Patch(kLine2, 2, "00825");
    EXPECT_EQ(Tle("", l1, l2).Name(), "  825");
    EXPECT_EQ(Tle("", l1, l2).NoradNumber(), 825u);
}

// One table row: label for SCOPED_TRACE, which line to patch, where and with what, an accessor for
// the field, and the value EXPECT_DOUBLE_EQ must see.
struct FieldCase {
    const char* what;
    int line;      // 1 or 2
    size_t offset; // where the text is written
    const char* text;
    std::function<double(const Tle&)> field;
    double expected;
};

TEST(Tle, FieldValues)
{
    const auto dt2 = [](const Tle& t) { return t.MeanMotionDt2(); };
    const auto bstar = [](const Tle& t) { return t.BStar(); };
    const auto incl = [](const Tle& t) { return t.Inclination(true); };
    const auto ecc = [](const Tle& t) { return t.Eccentricity(); };
    const auto nddt = [](const Tle& t) { return t.MeanMotionDdt6(); };
    // The rows pin down several rules. Eccentricity and drag mantissas have an implied leading
    // point. The drag sign column takes space, + or -, and "+12345+1" reads 0.12345 × 10^1 =
    // 1.2345. The first derivative may carry a sign or a whole part. A sign is accepted only in
    // the first column of the inclination field.
    const FieldCase cases[] = {
        {"eccentricity with implied point", 2, 26, "0006703", ecc, 0.0006703},
        {"drag, space sign", 1, 53, " 12345-3", bstar, 0.00012345},
        {"drag, minus sign", 1, 53, "-11606-4", bstar, -0.000011606},
        {"drag, plus sign and exponent", 1, 53, "+12345+1", bstar, 1.2345},
        {"second derivative", 1, 44, " 10823-4", nddt, 0.000010823},
        {"first derivative, zero supplied", 1, 33, " .00002182", dt2, 0.00002182},
        {"first derivative, negative", 1, 33, "-.00002182", dt2, -0.00002182},
        {"first derivative, explicit plus", 1, 33, "+.00002182", dt2, 0.00002182},
        {"first derivative, whole part", 1, 33, "1.00000000", dt2, 1.0},
        {"inclination", 2, 8, " 51.6416", incl, 51.6416},
        {"inclination, leading spaces", 2, 8, "  1.6416", incl, 1.6416},
        {"inclination, sign in the first column", 2, 8, "-11.6416", incl, -11.6416},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the named line is patched; the other stays the valid constant.
        const std::string l1 = c.line == 1 ? Patch(kLine1, c.offset, c.text) : kLine1;
        const std::string l2 = c.line == 2 ? Patch(kLine2, c.offset, c.text) : kLine2;
        EXPECT_DOUBLE_EQ(c.field(Tle("CMS", l1, l2)), c.expected);
    }
}

struct ErrorCase {
    const char* what;
    std::string line1;
    std::string line2;
    const char* message;
};

TEST(Tle, FailuresCarryTheirMessage)
{
    // The messages also fix the order of checks. Length is checked before the line number, and
    // line one before line two. In integer fields a letter or sign gives "Invalid character",
    // while a space gives "Unexpected non digit". Eccentricity takes only digits, and a lone sign
    // and point with no digits gives "Invalid digit".
    const ErrorCase cases[] = {
        {"line 1 one short", kLine1.substr(0, 68), kLine2, "Invalid length for line one"},
        {"line 1 with trailing space", kLine1 + " ", kLine2, "Invalid length for line one"},
        {"line 1 with carriage return", kLine1 + "\r", kLine2, "Invalid length for line one"},
        {"line 2 one short", kLine1, kLine2.substr(0, 68), "Invalid length for line two"},
        {"line 2 with carriage return", kLine1, kLine2 + "\r", "Invalid length for line two"},
        {"both wrong: line one first", kLine1 + " ", kLine2 + " ", "Invalid length for line one"},
        {"line 1 number", Patch(kLine1, 0, "2"), kLine2, "Invalid line beginning for line one"},
        {"line 2 number", kLine1, Patch(kLine2, 0, "1"), "Invalid line beginning for line two"},
        {"numbers differ", kLine1, Patch(kLine2, 2, "48275"), "Satellite numbers do not match"},
        {"letter in number", Patch(kLine1, 2, "A8274"), kLine2, "Invalid character"},
        {"space inside number", Patch(kLine1, 2, "48 74"), kLine2, "Unexpected non digit"},
        {"signed number", Patch(kLine1, 2, "-8274"), kLine2, "Invalid character"},
        {"point one place early", kLine1, Patch(kLine2, 8, "51.6416 "), "Unexpected non digit"},
        {"no point", kLine1, Patch(kLine2, 8, " 516416 "), "Failed to find decimal point"},
        {"space after the point", kLine1, Patch(kLine2, 8, " 51.641 "), "Invalid digit"},
        {"letter before the point", kLine1, Patch(kLine2, 8, " x1.6416"), "Invalid character"},
        {"sign not first", kLine1, Patch(kLine2, 8, " -1.6416"), "Invalid character"},
        {"drag without sign", Patch(kLine1, 53, "012345-3"), kLine2, "Invalid sign"},
        {"drag exponent sign", Patch(kLine1, 53, " 123453-"), kLine2, "Invalid exponential sign"},
        {"drag digit", Patch(kLine1, 53, " 12 45-3"), kLine2, "Invalid digit"},
        {"eccentricity space", kLine1, Patch(kLine2, 26, " 002625"), "Invalid digit"},
        {"eccentricity sign", kLine1, Patch(kLine2, 26, "-002625"), "Invalid digit"},
        {"sign alone", Patch(kLine1, 33, "-.        "), kLine2, "Invalid digit"},
        {"epoch year", Patch(kLine1, 18, "2x"), kLine2, "Unexpected non digit"},
        {"revolution number", kLine1, Patch(kLine2, 63, "3077x"), "Unexpected non digit"},
    };
    // Exact text comparison. The empty string returned when nothing throws matches no expected
    // message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ParseError(c.line1, c.line2), c.message);
    }
}

// Each row replaces the whole epoch field. The year 57 reads as 1957 and 56 as 2056. Day 1.0 is
// the year's first midnight, .5 adds 12 hours, and day 366 is accepted in a leap year.
TEST(Tle, EpochYearsAndDays)
{
    struct {
        const char* field;
        int year, month, day, hour;
    } cases[] = {
        {"57001.00000000", 1957, 1, 1, 0},
        {"99365.00000000", 1999, 12, 31, 0},
        {"00001.00000000", 2000, 1, 1, 0},
        {"56366.50000000", 2056, 12, 31, 12}, // 2056 is a leap year
        {"22287.50000000", 2022, 10, 14, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const DateTime epoch = Tle("CMS", Patch(kLine1, 18, c.field), kLine2).Epoch();
        EXPECT_EQ(epoch.Year(), c.year);
        EXPECT_EQ(epoch.Month(), c.month);
        EXPECT_EQ(epoch.Day(), c.day);
        EXPECT_EQ(epoch.Hour(), c.hour);
        EXPECT_EQ(epoch.Minute(), 0);
        EXPECT_EQ(epoch.Second(), 0);
    }
    const DateTime epoch = Tle("CMS", Patch(kLine1, 18, "22287.50000000"), kLine2).Epoch();
    // Compares the whole DateTime, not just its parts.
    EXPECT_EQ(epoch, DateTime(2022, 10, 14, 12, 0, 0));
}

} // namespace
