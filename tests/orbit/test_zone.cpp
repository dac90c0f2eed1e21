#include "orbit/Zone.h"

#include "../TzScope.h"

#include <gtest/gtest.h>

using orbit::DateTime;
using orbit::Zone;

TEST(Zone, FixedOffsetsInMinutes)
{
    const DateTime utc(2026, 9, 21, 2, 59, 30);
    const struct {
        int minutes;
        DateTime local;
    } cases[] = {
        {5 * 60 + 30, DateTime(2026, 9, 21, 8, 29, 30)},  // India
        {5 * 60 + 45, DateTime(2026, 9, 21, 8, 44, 30)},  // Nepal
        {9 * 60 + 30, DateTime(2026, 9, 21, 12, 29, 30)}, // Adelaide, standard time
        {-(3 * 60 + 30), DateTime(2026, 9, 20, 23, 29, 30)},
    };
    for (const auto& c : cases) {
        const Zone z = Zone::Fixed(c.minutes);
        EXPECT_EQ(z.OffsetAt(utc), c.minutes);
        EXPECT_EQ(z.ToLocal(utc), c.local) << c.minutes;
        EXPECT_EQ(z.ToUtc(c.local), utc) << c.minutes;
        EXPECT_FALSE(z.DaylightAt(utc));
        EXPECT_EQ(z.StandardOffset(), c.minutes);
    }
}

// The host's rules give each instant the offset in force then; the changes are those of
// the published rules (EU: last Sunday of March and October at 01:00 UTC; South Australia:
// first Sunday of April and October at 02:00 and 03:00 local standard/daylight time).
TEST(Zone, HostOffsetFollowsDaylightSaving)
{
    {
        TzScope tz("Europe/Berlin");
        ASSERT_TRUE(tz.Applied()) << "the system does not know Europe/Berlin";
        const Zone z = Zone::Host();
        const DateTime change(2026, 10, 25, 1, 0, 0); // 03:00 CEST becomes 02:00 CET
        EXPECT_EQ(z.OffsetAt(change - orbit::Duration(orbit::TicksPerSecond)), 120);
        EXPECT_TRUE(z.DaylightAt(change - orbit::Duration(orbit::TicksPerSecond)));
        EXPECT_EQ(z.OffsetAt(change), 60);
        EXPECT_FALSE(z.DaylightAt(change));
        EXPECT_EQ(z.StandardOffset(), 60);
        // 02:30 occurs twice: the earlier instant is taken. 12:00 either side is plain.
        EXPECT_EQ(z.ToUtc(DateTime(2026, 10, 25, 2, 30, 0)), DateTime(2026, 10, 25, 0, 30, 0));
        EXPECT_EQ(z.ToUtc(DateTime(2026, 10, 24, 12, 0, 0)), DateTime(2026, 10, 24, 10, 0, 0));
        EXPECT_EQ(z.ToUtc(DateTime(2026, 10, 26, 12, 0, 0)), DateTime(2026, 10, 26, 11, 0, 0));
        // 02:30 on 2026-03-29 never occurs; it is read with the offset before the change.
        EXPECT_EQ(z.ToUtc(DateTime(2026, 3, 29, 2, 30, 0)), DateTime(2026, 3, 29, 1, 30, 0));
    }
    {
        TzScope tz("Australia/Adelaide");
        ASSERT_TRUE(tz.Applied()) << "the system does not know Australia/Adelaide";
        const Zone z = Zone::Host();
        EXPECT_EQ(z.OffsetAt(DateTime(2026, 7, 1)), 9 * 60 + 30);
        EXPECT_EQ(z.OffsetAt(DateTime(2026, 12, 1)), 10 * 60 + 30);
        EXPECT_EQ(z.StandardOffset(), 9 * 60 + 30);
        EXPECT_EQ(z.ToLocal(DateTime(2026, 12, 1, 0, 0, 0)), DateTime(2026, 12, 1, 10, 30, 0));
    }
}

TEST(Zone, OffsetTextsAndOptions)
{
    const struct {
        const char* text;
        std::optional<int> minutes;
    } cases[] = {
        {"8", 480},      {"+8", 480},   {"5:30", 330},  {"-3:30", -210}, {"-12", -720},
        {"14:00", 840},  {"0", 0},      {"14:01", {}},  {"-12:30", {}},  {"5:3", {}},
        {"5:60", {}},    {"", {}},      {"x", {}},      {"5.5", {}},     {"123", {}},
        {"5:30x", {}},   {":30", {}},   {"--5", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(orbit::ParseOffset(c.text), c.minutes) << c.text;
    EXPECT_EQ(orbit::OffsetText(480), "8");
    EXPECT_EQ(orbit::OffsetText(330), "5:30");
    EXPECT_EQ(orbit::OffsetText(345), "5:45");
    EXPECT_EQ(orbit::OffsetText(-210), "-3:30");
    EXPECT_EQ(orbit::OffsetText(-300), "-5");
}
