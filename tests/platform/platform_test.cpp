#include "platform/DataFolder.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Host.h"
#include "platform/HostClock.h"
#include "platform/TemporaryName.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <vector>

using namespace platform;

TEST(DateValue, EncodesTheEpochAndKnownDates)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2022, 1, 1), 44562.0); // a value any spreadsheet shows
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(EncodeDate(2021, 5, 2) + EncodeTime(18, 0, 0, 0), y, mo, d, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, mo, d, h, mi, s, ms}),
              std::vector<int>({2021, 5, 2, 18, 0, 0, 0}));
}

TEST(DateValue, DayNumbersAndTheCalendarsEnds)
{
    EXPECT_EQ(DayNumber(44562.75), 44562);
    EXPECT_DOUBLE_EQ(DayFraction(44562.75), 0.75);
    // The first and last days of the calendar still decode; 30 February does not exist.
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(-693593.5, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, mo, d, h}), std::vector<int>({1, 1, 1, 12}));
    DecodeDateTime(2958465.5, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(std::vector<int>({y, mo, d, h}), std::vector<int>({9999, 12, 31, 12}));
    EXPECT_EQ(EncodeDate(2000, 3, 1) - EncodeDate(2000, 2, 28), 2.0);
    EXPECT_FALSE(IsValidDate(2100, 2, 29));
    EXPECT_FALSE(TextToDateTime("2021/2/30"));
    EXPECT_FALSE(TextToDateTime("10000/1/1"));
}

// Date values outside the calendar once overflowed the conversions to integers.
TEST(DateValue, ValuesOutsideTheCalendarAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double v :
         {1e300, -1e300, inf, -inf, nan, 2147483648.0, -2147483649.0, 2958466.0, -693594.0}) {
        int y, mo, d, h, mi, s, ms;
        EXPECT_THROW(DayNumber(v), std::out_of_range) << v;
        EXPECT_THROW(DayFraction(v), std::out_of_range) << v;
        EXPECT_THROW(DecodeDateTime(v, y, mo, d, h, mi, s, ms), std::out_of_range) << v;
    }
    // Rounding up to the millisecond past 9999-12-31 leaves the calendar.
    int y, mo, d, h, mi, s, ms;
    EXPECT_THROW(DecodeDateTime(2958465.999999996, y, mo, d, h, mi, s, ms), std::out_of_range);
}

TEST(Text, NumbersRoundTripAndRejectGarbage)
{
    struct Case {
        double v;
        const char* text;
    } cases[] = {{120.0, "120"}, {28.0178, "28.0178"}, {-2.0, "-2"}, {0.1, "0.1"},
                 {1e-5, "1E-5"}, {1.5e20, "1.5E+20"},  {0.0, "0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToText(c.v), c.text);
        EXPECT_EQ(TextToFloat(c.text), c.v) << c.text;
    }
    for (const char* bad : {"", " ", "abc", "1.2.3", "12abc", "nan", "inf", "0x10", "1,5"})
        EXPECT_FALSE(TextToFloat(bad).has_value()) << bad;
    EXPECT_EQ(TextToFloat(" 3.5 "), 3.5);
    EXPECT_EQ(TextToInt("50"), 50);
    EXPECT_EQ(TextToInt("-7"), -7);
    for (const char* bad : {"", "5.0", "x", "99999999999999999999"})
        EXPECT_FALSE(TextToInt(bad).has_value()) << bad;
}

TEST(Text, DateTextsFormatAndParseBack)
{
    const double v = EncodeDate(2021, 5, 2) + EncodeTime(18, 0, 0, 0);
    EXPECT_EQ(DateTimeToText(v), "2021/5/2 18:00:00");
    EXPECT_EQ(DateTimeToText(EncodeDate(2021, 5, 2)), "2021/5/2");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:mm:ss.zzz", v + EncodeTime(0, 3, 4, 7)),
              "2021-05-02 18:03:04.007");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", v), "2021-05-02");
    EXPECT_EQ(TextToDateTime("2021/5/2 18:00:00"), v);
    EXPECT_EQ(TextToDateTime("2021/5/2"), EncodeDate(2021, 5, 2));
    EXPECT_EQ(TextToDateTime("2021-05-02 18:00:00.5"), v + EncodeTime(0, 0, 0, 500));
    for (const char* bad : {"", "2021/13/1", "2021/2/29", "2021/5/2 24:00:00", "2021/5/2 18:00:00x",
                            "yesterday", "2021/5"})
        EXPECT_FALSE(TextToDateTime(bad).has_value()) << bad;
}

TEST(Text, TerminalSafeLetsNoControlCharacterThrough)
{
    struct Case {
        std::string_view in;
        const char* out;
    } cases[] = {
        {"CSS (TIANHE)", "CSS (TIANHE)"},
        {"中国空间站 é", "中国空间站 é"},
        {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},    // window-title sequence
        {"a\x1b[2Jb", "a\\x1b[2Jb"},                  // clear screen
        {"line\r\nnext\ttab", "line\\x0d\\x0anext\\x09tab"},
        {std::string_view("n\0ul", 4), "n\\x00ul"},
        {"del\x7f", "del\\x7f"},
        {"\xc2\x9b" "31m", "\\u009b31m"},             // C1 CSI as a character
        {"\x9b" "31m", "\\x9b31m"},                   // C1 CSI as a lone byte
        {"\xc0\x9b", "\\xc0\\x9b"},                   // overlong form
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},          // surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}, // past U+10FFFF
        {"cut \xe4\xb8", "cut \\xe4\\xb8"},           // truncated at the end
        {"\xf0\x9f\x9b\xb0", "\xf0\x9f\x9b\xb0"},     // U+1F6F0, satellite
    };
    for (const auto& c : cases) EXPECT_EQ(TerminalSafe(c.in), c.out) << c.out;
}

TEST(Gbk, ConvertsBothWaysAndNeverSplitsACharacter)
{
    const std::string name = "中国空间站";
    const auto gbk = Utf8ToGbk(name);
    ASSERT_TRUE(gbk.has_value());
    EXPECT_EQ(gbk->size(), 10u);
    EXPECT_EQ(GbkToUtf8(*gbk), name);
    EXPECT_EQ(CutGbk(*gbk, 5).size(), 4u);
    EXPECT_EQ(CutUtf8AsGbk(name, 5), "中国");
    // A cut double-byte character becomes a replacement character, not a crash.
    EXPECT_EQ(GbkToUtf8(gbk->substr(0, 3)), "中\xEF\xBF\xBD");
    EXPECT_FALSE(Utf8ToGbk("\xF0\x9F\x98\x80").has_value()); // emoji: not in GBK
}

TEST(Files, LineEndsAndAtomicWrites)
{
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    const auto dir =
        std::filesystem::temp_directory_path() / ("tq_platform_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "set.dat";
    ASSERT_TRUE(WriteLinesAtomic(file, {"120", "中国"}, true));
    EXPECT_EQ(*ReadFileBytes(file), "120\r\n\xD6\xD0\xB9\xFA\r\n");
    EXPECT_EQ(*ReadLines(file, true), (std::vector<std::string>{"120", "中国"}));
    // A line GBK cannot hold fails the write and leaves the old file as it was.
    EXPECT_FALSE(WriteLinesAtomic(file, {"\xF0\x9F\x98\x80"}, true));
    EXPECT_EQ(*ReadLines(file, true), (std::vector<std::string>{"120", "中国"}));
    EXPECT_FALSE(ReadLines(dir / "missing.dat", true).has_value());
    EXPECT_FALSE(WriteFileAtomic(dir / "no" / "such" / "dir", "x"));
    std::filesystem::remove_all(dir);
}

TEST(Files, ChineseFileNamesKeepTheirCharacters)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     PathFromUtf8("tq_platform_名称_" + std::to_string(getpid()));
    const auto folder = dir / "gcwz";
    std::filesystem::create_directories(folder);
    const std::string name = "西宁 观测点.dat";
    ASSERT_TRUE(WriteLinesAtomic(folder / PathFromUtf8(name), {"西宁"}, true));
    // Written a second time: the replacement of an existing file.
    ASSERT_TRUE(WriteLinesAtomic(folder / PathFromUtf8(name), {"西宁", "101.7"}, true));
    std::vector<std::string> listed;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        listed.push_back(PathToUtf8(entry.path().filename()));
    EXPECT_EQ(listed, std::vector<std::string>{name}); // no temporary file left behind
    EXPECT_EQ(*ReadLines(folder / PathFromUtf8(name), true),
              (std::vector<std::string>{"西宁", "101.7"}));
    std::filesystem::remove_all(dir);
}

TEST(Files, TemporaryNamesStayWithinTheLimitAndNameTheirProcess)
{
    // Near the limit the name is cut, never inside a character, so the write still works.
    struct Case {
        std::string name;
        size_t limit;
        std::string expected;
    };
    const Case cases[] = {
        {"kjz.dat", 255, "kjz.dat.tmp4321-7"},
        {"abcdefgh", 16, "abcdef.tmp4321-7"},
        {"中国空间站", 19, "中国空.tmp4321-7"}, // three characters fit exactly
        {"中国空间站", 18, "中国.tmp4321-7"},   // no half character
        {"x", 5, ".tmp4321-7"},                 // a limit below the marker: still its form
    };
    for (const auto& c : cases) {
        const std::string tmp = TemporaryName<char>(c.name, 4321, 7, c.limit, c.limit);
        EXPECT_EQ(tmp, c.expected) << c.name << " / " << c.limit;
        EXPECT_EQ(TemporaryOwner<char>(tmp), 4321u) << tmp;
    }
    // UTF-16 (Windows): a surrogate pair (U+1F600) stays whole; the UTF-8 length counts
    // too, as Wine's Linux file systems count bytes.
    const std::u16string wide = u"ab\U0001F600c";
    EXPECT_EQ(TemporaryName<char16_t>(wide, 1, 2, 3 + 7, 255), u"ab.tmp1-2");
    EXPECT_EQ(TemporaryName<char16_t>(wide, 1, 2, 4 + 7, 255), u"ab\U0001F600.tmp1-2");
    EXPECT_EQ(TemporaryName<char16_t>(u"中国空间站", 1, 2, 255, 7 + 8), u"中国.tmp1-2");

    // Temporaries of older versions have the same form; nothing else is taken for one.
    EXPECT_EQ(TemporaryOwner<char>("kjz.dat.tmp12345-4294967295"), 12345u);
    for (const char* other : {"kjz.dat", "kjz.dat.tmp", "kjz.dat.tmp12-", "kjz.dat.tmp-5",
                              "kjz.dat.tmp1x-5", "a.tmp1-5.bak", "a.tmp4294967296-1"})
        EXPECT_FALSE(TemporaryOwner<char>(other).has_value()) << other;
}

TEST(Files, NamesUpToTheLimitAreWrittenAtomically)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("tq_longnames_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // 255 units is the name limit on ext4, tmpfs and NTFS; 84 Chinese characters are 252
    // bytes in UTF-8 and 84 units in UTF-16.
    std::string chinese;
    for (int i = 0; i < 84; ++i) chinese += "星";
    for (const std::string& name :
         {std::string(240, 'a') + ".ics", std::string(255, 'b'), chinese}) {
        const auto path = dir / PathFromUtf8(name);
        ASSERT_TRUE(WriteFileAtomic(path, "first")) << name.size();
        ASSERT_TRUE(WriteFileAtomic(path, "second")) << name.size();
        EXPECT_EQ(ReadFileBytes(path).value_or(""), "second");
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 3u); // no temporary left behind
    std::filesystem::remove_all(dir);
}

TEST(Files, BoundedReadsRefuseLargeFilesWithoutReadingThem)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("tq_bounded_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(WriteFileAtomic(dir / "ten", "0123456789"));
    // A sparse file of 1 GiB: refused by its size, before memory for it is taken.
    std::ofstream(dir / "huge", std::ios::binary).close();
    std::filesystem::resize_file(dir / "huge", uint64_t(1) << 30);
    using S = LimitedRead::Status;
    EXPECT_EQ(ReadFileBytesUpTo(dir / "ten", 10).status, S::Read);
    EXPECT_EQ(ReadFileBytesUpTo(dir / "ten", 10).bytes, "0123456789");
    EXPECT_EQ(ReadFileBytesUpTo(dir / "ten", 9).status, S::TooLarge);
    EXPECT_EQ(ReadFileBytesUpTo(dir / "huge", 4000000).status, S::TooLarge);
    EXPECT_EQ(ReadFileBytesUpTo(dir / "missing", 10).status, S::Unreadable);
    EXPECT_EQ(ReadFileBytesUpTo(dir, 10).status, S::Unreadable);
    std::filesystem::remove_all(dir);
}

TEST(Files, StartUpRemovesOnlyTheTemporariesOfProcessesThatAreGone)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("tq_stale_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "gcwz");
    // No process has the id 2147483646: not a multiple of 4 (Windows) and above Linux's
    // largest id.
    const std::string live = ".tmp" + std::to_string(getpid()) + "-1";
    const std::vector<std::string> stale = {"kjz.dat.tmp2147483646-17",
                                            "gcwz/西宁.dat.tmp2147483646-3"};
    const std::vector<std::string> kept = {"kjz.dat",       "kjz.dat" + live,
                                           "set.dat.tmp",   "notes.tmp2147483646-x",
                                           "gcwz/西宁.dat", "gcwz/a.dat" + live};
    const auto at = [&](const std::string& name) { return dir / PathFromUtf8(name); };
    for (const auto& name : stale) ASSERT_TRUE(WriteFileAtomic(at(name), "x"));
    for (const auto& name : kept) ASSERT_TRUE(WriteFileAtomic(at(name), "x"));
    DataFolders folders;
    folders.user = dir;
    RemoveStaleTemporaries(folders);
    for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(at(name))) << name;
    for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(at(name))) << name;
    std::filesystem::remove_all(dir);
}

TEST(Host, ClockRuleAndProgramPath)
{
    // 2026-01-15 and 2026-07-15, 12:00 UTC.
    const int64_t winter = 1768478400, summer = 1784116800;
    for (int64_t t : {winter, summer}) {
        const HostClock c = HostClockAt(t);
        EXPECT_GE(c.minutes, -12 * 60);
        EXPECT_LE(c.minutes, 14 * 60);
        EXPECT_EQ(c.minutes % 15, 0);
    }
    // The Windows run sets this zone for the host; then both seasons are known.
    const char* tz = std::getenv("TZ");
    if (tz && std::string_view(tz) == "Europe/Berlin") {
        EXPECT_EQ(HostClockAt(winter).minutes, 60);
        EXPECT_FALSE(HostClockAt(winter).daylight);
        EXPECT_EQ(HostClockAt(summer).minutes, 120);
        EXPECT_TRUE(HostClockAt(summer).daylight);
        // Clocks went forward at 01:00 UTC on 2026-03-29.
        EXPECT_EQ(HostClockAt(1774745999).minutes, 60);
        EXPECT_EQ(HostClockAt(1774746000).minutes, 120);
    }
    const auto self = ProgramPath();
    EXPECT_TRUE(std::filesystem::is_regular_file(self)) << PathToUtf8(self);
    EXPECT_FALSE(ChineseFontFaces().empty());
}
