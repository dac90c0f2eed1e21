/*
 * Unit tests for loading a target from the element list, for the settings and nearby-radius files,
 * and for the start-up checks. They also cover building the propagation objects, brightness, the
 * site and element-age checks, and conversions between date values and UTC times. Each test fills
 * a TrackingState from records or files and checks its fields or the returned outcome. A record is
 * the seven lines Record builds: name, magnitude, size in metres, two element lines, source and an
 * empty line.
 */
#include "orbit/SGP4.h"
#include "orbit/Tle.h"
#include "platform/DateValue.h"
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "platform/Text.h"
#include "tracking/LocalTime.h"
#include "tracking/NearbyRadius.h"
#include "tracking/Settings.h"
#include "tracking/Startup.h"
#include "tracking/TrackingState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <unistd.h>

using namespace tracking;
namespace fs = std::filesystem;

namespace {

// This is a two-line element set with epoch 22287.5, which is 12:00 UTC on day 287 of 2022; the
// element dates below are derived from it.
const std::string kLine1 = "1 48274U 21035A   22287.50000000  .00016929  00000+0  20659-3 0  9990";
const std::string kLine2 = "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703";

// Defaulting the element lines lets each case replace just one field.
std::vector<std::string> Record(const std::string& name, const std::string& mag,
                                const std::string& size, const std::string& l1 = kLine1,
                                const std::string& l2 = kLine2)
{
    return {name, mag, size, l1, l2, "CelesTrak", ""};
}

// A scratch data folder, removed afterwards.
struct TempFolder {
    fs::path path;
    TempFolder()
    {
        // The process id and the counter give each folder a distinct name within one run and
        // across processes running at the same time.
        static int n = 0;
        path = fs::temp_directory_path() /
               ("tq_tracking_" + std::to_string(getpid()) + "_" + std::to_string(n++));
        fs::create_directories(path);
    }
    ~TempFolder() { fs::remove_all(path); }
    void Write(const std::string& name, const std::string& bytes) const
    {
        // ASSERT_TRUE here returns only from Write, not from the calling test.
        ASSERT_TRUE(platform::WriteFileAtomic(path / name, bytes));
    }
};

} // namespace

TEST(LoadTarget, TakesTheRecordAndComputesTheLocalElementDate)
{
    TrackingState s;
    // At +480 minutes, the epoch's 12:00 UTC is 20:00 on the same local day.
    s.zone = orbit::Zone::Fixed(8 * 60);
    auto list = Record("中国空间站", "-2.0", "50");
    for (int i = 0; i < 6; ++i) list.push_back("extra"); // 13 lines: one record
    EXPECT_EQ(TargetNames(list), std::vector<std::string>{"中国空间站"});
    ASSERT_EQ(LoadTarget(s, list, 0), 1);
    // 1 January 2022 + 286.5 days + 1/3 day lies on 14 October 2022.
    EXPECT_EQ(s.elementDate, int(platform::EncodeDate(2022, 10, 14)));
    // The size is given in metres and stored in kilometres, so 50 becomes 0.05.
    EXPECT_DOUBLE_EQ(s.targetSize, 0.05);
    EXPECT_EQ(s.standardMagnitude, -2.0);
    EXPECT_EQ(s.elementSource, "CelesTrak");
    EXPECT_TRUE(s.transitButtonsEnabled);
    EXPECT_EQ(LoadTarget(s, list, 1), kLoadTargetFailed); // the trailing 6 lines are no record
    // 12:00 UTC is already the next day at +12:45.
    s.zone = orbit::Zone::Fixed(12 * 60 + 45);
    // 12:00 UTC plus 12:45 is 24:45, which is 00:45 on 15 October local time.
    ASSERT_EQ(LoadTarget(s, list, 0), 1);
    EXPECT_EQ(s.elementDate, int(platform::EncodeDate(2022, 10, 15)));
}

TEST(LoadTarget, SizeOfExactlyTenMetresOffersNoTransits)
{
    TrackingState s;
    ASSERT_EQ(LoadTarget(s, Record("x", "-2", "10"), 0), 1);
    EXPECT_DOUBLE_EQ(s.targetSize, 0.01);
    // At 10 m the transit buttons stay off, while the 50 m record in the first test turned them
    // on.
    EXPECT_FALSE(s.transitButtonsEnabled);
}

TEST(LoadTarget, FailureChangesNothing)
{
    TrackingState s;
    ASSERT_EQ(LoadTarget(s, Record("a", "-2.0", "50"), 0), 1);
    // The first element line serves as a witness that no field of a failed record was copied.
    const std::string before = s.tleLine1;
    const struct {
        std::vector<std::string> list;
        const char* why;
    } cases[] = {
        {Record("b", "bright", "50"), "magnitude not a number"},
        {Record("b", "-1", "50.5"), "size not an integer"},
        {Record("b", "-1", "50", "1 48274U 21035A   2x287.50000000"), "year not a number"},
        {Record("b", "-1", "50", "short"), "element line too short"},
        {{"b", "-1", "50", kLine1, kLine2}, "record cut short"},
    };
    // Each case fails on a single field, and the checks show the state still holds record a.
    for (const auto& c : cases) {
        EXPECT_EQ(LoadTarget(s, c.list, 0), kLoadTargetFailed) << c.why;
        EXPECT_EQ(s.tleLine1, before) << c.why;
        EXPECT_EQ(s.standardMagnitude, -2.0) << c.why;
        EXPECT_EQ(s.elementSource, "CelesTrak") << c.why;
    }
}

TEST(Settings, ReadsInItsOrderAndStopsAtTheFirstBadLine)
{
    const std::vector<std::string> full = {
        "121.5", "30.25", "45000", kLine1, kLine2,          "1",
        "0",     "温州",  "host",  "req",  "TAG1234567890", "0.25"};
    {
        TrackingState s;
        ApplySettingsLines(s, full);
        EXPECT_EQ(s.siteLongitude, 121.5);
        EXPECT_EQ(s.siteLatitude, 30.25);
        EXPECT_TRUE(s.autoUpdate);
        EXPECT_FALSE(s.onlyVisible);
        EXPECT_EQ(s.siteCity, "温州");
        EXPECT_EQ(s.dataTag, "TAG123456"); // first 9 characters
        EXPECT_EQ(s.siteAltitude, 0.25);
        EXPECT_EQ(s.dataHost, BuiltInDataHost()); // never taken from the file
        EXPECT_EQ(s.requestLine, BuiltInRequestLine());
    }
    {
        TrackingState s; // 11 lines: city and tag, altitude stays
        ApplySettingsLines(s, std::vector<std::string>(full.begin(), full.begin() + 11));
        EXPECT_EQ(s.siteCity, "温州");
        // Eleven lines stop before the altitude, so it keeps its default of 0.1 km.
        EXPECT_EQ(s.siteAltitude, 0.1);
    }
    {
        TrackingState s; // bad line 6: site kept, both check boxes at their defaults
        auto lines = full;
        lines[5] = "yes";
        ApplySettingsLines(s, lines);
        EXPECT_EQ(s.siteLongitude, 121.5);
        EXPECT_EQ(s.siteLatitude, 30.25);
        EXPECT_FALSE(s.autoUpdate);
        EXPECT_TRUE(s.onlyVisible);
        EXPECT_EQ(s.siteCity, "");
    }
    {
        TrackingState s; // garbage everywhere: all defaults
        // The first line is not a number, so nothing is taken and the defaults remain: 120°E, 28°N
        // and 0.1 km.
        ApplySettingsLines(s, {"\x01\x02", "zz", "", "", ""});
        EXPECT_EQ(s.siteLongitude, 120.0);
        EXPECT_EQ(s.siteLatitude, 28.0);
        EXPECT_EQ(s.siteAltitude, 0.1);
    }
}

TEST(Settings, SaveWritesTwelveGbkLinesAndReadsBack)
{
    TempFolder dir;
    TrackingState s;
    s.appFolder = dir.path;
    s.siteLongitude = 116.4;
    s.siteLatitude = 39.9;
    s.siteAltitude = 0.05;
    s.siteCity = "北京";
    s.onlyVisible = false;
    ASSERT_TRUE(SaveSettings(s));
    const auto bytes = *platform::ReadFileBytes(dir.path / "set.dat");
    // Numbers are written in their shortest form and each line ends in CR LF, giving exactly these
    // 13 bytes.
    EXPECT_EQ(bytes.substr(0, 13), "116.4\r\n39.9\r\n");
    EXPECT_NE(bytes.find("\xB1\xB1\xBE\xA9\r\n"), std::string::npos); // 北京 in GBK
    TrackingState t;
    t.appFolder = dir.path;
    // LoadSettings turns the GBK city back into UTF-8.
    ASSERT_TRUE(LoadSettings(t));
    EXPECT_EQ(t.siteLongitude, 116.4);
    EXPECT_EQ(t.siteCity, "北京");
    EXPECT_EQ(t.siteAltitude, 0.05);
    EXPECT_FALSE(t.onlyVisible);
}

// The nearby radius lives in a file of its own: missing or broken gives 300 km, values
// outside 10 to 2000 km are brought into the range, and set.dat is not touched.
TEST(Settings, NearbyRadiusFileOfItsOwn)
{
    TempFolder dir;
    EXPECT_EQ(LoadNearbyRadius(dir.path), 300.0);
    const std::pair<const char*, double> stored[] = {
        {"750\r\n", 750}, {"5\r\n", 10}, {"99999", 2000}, {"abc\r\n", 300}, {"", 300},
        {"nan", 300}};
    for (const auto& [bytes, km] : stored) {
        dir.Write(kNearbyRadiusFile, bytes);
        EXPECT_EQ(LoadNearbyRadius(dir.path), km) << bytes;
    }
    TrackingState s;
    s.appFolder = dir.path;
    ASSERT_TRUE(SaveSettings(s));
    // set.dat is read before the radius is saved, so the final comparison shows SaveNearbyRadius
    // left it byte for byte.
    const auto settings = platform::ReadFileBytes(dir.path / "set.dat");
    ASSERT_TRUE(SaveNearbyRadius(dir.path, 1234.5));
    EXPECT_EQ(LoadNearbyRadius(dir.path), 1234.5);
    EXPECT_EQ(*platform::ReadFileBytes(dir.path / kNearbyRadiusFile), "1234.5\r\n");
    EXPECT_EQ(platform::ReadFileBytes(dir.path / "set.dat"), settings);
    // A folder that does not exist makes the save return false.
    EXPECT_FALSE(SaveNearbyRadius(dir.path / "missing" / "folder", 500));
}

TEST(Startup, ReportsEachFailureWithItsMessage)
{
    // The shipped kjz.dat is read as raw bytes so that copies of it, changed or not, can be
    // written into scratch folders.
    const std::string kjz = *platform::ReadFileBytes(fs::path(TQ_DATA_DIR) / "kjz.dat");
    {
        TempFolder dir; // no kjz.dat
        TrackingState s;
        s.appFolder = dir.path;
        const auto r = LoadStartupState(s);
        EXPECT_EQ(r.outcome, StartupOutcome::FileMissing);
        EXPECT_EQ(r.message, FileMissingMessage());
        EXPECT_NE(r.message.find("文件丢失,请重新下载安装软件"), std::string::npos);
    }
    {
        TempFolder dir; // first record does not convert
        dir.Write("kjz.dat",
                  "name\r\nbright\r\n50\r\n" + kLine1 + "\r\n" + kLine2 + "\r\nsrc\r\n\r\n");
        TrackingState s;
        s.appFolder = dir.path;
        EXPECT_EQ(LoadStartupState(s).outcome, StartupOutcome::ElementsUnreadable);
    }
    {
        TempFolder dir; // LF-only line ends are read too; then e.jpg is the first missing file
        std::string lf = kjz;
        // Removing every CR turns each CR LF into a plain LF.
        std::erase(lf, '\r');
        dir.Write("kjz.dat", lf);
        dir.Write("set.dat", "1\r\n");
        TrackingState s;
        s.appFolder = dir.path;
        const auto r = LoadStartupState(s);
        EXPECT_EQ(r.outcome, StartupOutcome::FileMissing);
        EXPECT_EQ(r.missingFile, "e.jpg");
        // The element list is the GBK file decoded to UTF-8 and split into lines.
        EXPECT_EQ(s.elementList, platform::SplitLines(platform::GbkToUtf8(lf)));
    }
    // The two gates lie on either side of the program's version, so raising the gate by one tips
    // the outcome to MustUpgrade.
    for (const auto& [gate, outcome] : {std::pair{"20221112", StartupOutcome::MustUpgrade},
                                        std::pair{"20221111", StartupOutcome::Ready}}) {
        TempFolder dir;
        dir.Write("kjz.dat", kjz);
        // Empty files are accepted here, so the outcome depends on sj.dat alone.
        for (const char* f : {"set.dat", "e.jpg", "xs.dat", "xzcn.dat", "zx.dat"}) dir.Write(f, "");
        dir.Write("sj.dat", std::string("20230101\r\n") + gate + "\r\nnotice\r\n");
        TrackingState s;
        s.appFolder = dir.path;
        const auto r = LoadStartupState(s);
        EXPECT_EQ(r.outcome, outcome) << gate;
        // The first line of sj.dat is read as the latest version in both outcomes.
        EXPECT_EQ(r.notice.latestVersion, 20230101);
    }
}

TEST(TrackingObjects, BuildFromTheShippedElementsAndFailCleanly)
{
    TrackingState s;
    s.appFolder = TQ_DATA_DIR;
    ASSERT_EQ(LoadStartupState(s, false).outcome, StartupOutcome::Ready);
    BuildTrackingObjects(s);
    EXPECT_TRUE(HasTrackingObjects(s));
    EXPECT_EQ(s.tle->Name(), "CMS");
    s.tleLine2[10] = 'x'; // a corrupt inclination field
    EXPECT_THROW(BuildTrackingObjects(s), orbit::TleException);
    // After the failed build, the objects from the earlier success are no longer there.
    EXPECT_FALSE(HasTrackingObjects(s));
}

TEST(Brightness, MagnitudeFollowsTheInverseSquareOfRange)
{
    // At 300 km the apparent magnitude equals the standard one.
    EXPECT_NEAR(ApparentMagnitude(-2.0, 300.0), -2.0, 1e-12);
    // Doubling the range adds 5·log10(2) ≈ 1.50515, and -2 + 1.50515 = -0.49485.
    EXPECT_NEAR(ApparentMagnitude(-2.0, 600.0), -0.49485, 1e-5);
}

// The shipped ISS record against the figures data/CREDITS.md cites for it: standard
// magnitude -1.3 at 1000 km (to the record's tenth) and a span of 109 m.
TEST(Brightness, ShippedIssRecordHoldsItsCitedFigures)
{
    TrackingState s;
    const auto list = platform::ReadLines(fs::path(TQ_DATA_DIR) / "kjz.dat", true).value();
    ASSERT_EQ(LoadTarget(s, list, 1), 1);
    ASSERT_EQ(list[7], "国际空间站");
    // At 1000 km the magnitude is the standard one plus 5·log10(1000/300) ≈ 2.61.
    EXPECT_NEAR(ApparentMagnitude(s.standardMagnitude, 1000.0), -1.3, 0.05);
    // The 109 m span is stored as 0.109 km.
    EXPECT_DOUBLE_EQ(s.targetSize, 0.109);
}

// A site inside the Earth or off the globe, and elements decades from the search start,
// gave lists without meaning (passes seen from the Earth's centre, a "pass" every four
// minutes) or a bare propagator error: each is refused with its reason.
TEST(Sanity, SiteAndElementAgeAreRefusedWithTheirReason)
{
    TrackingState s;
    EXPECT_EQ(SiteProblem(s), "");
    const struct {
        double lon, lat, alt;
        bool ok;
    } sites[] = {{0, 0, -6378.137, false}, {1e300, 28, 0.1, false}, {120, 91, 0.1, false},
                 {std::nan(""), 28, 0.1, false}, {120, 28, 11, false}, {-180, -90, -0.4, true},
                 {180, 90, 8.8, true}};
    for (const auto& c : sites) {
        s.siteLongitude = c.lon;
        s.siteLatitude = c.lat;
        s.siteAltitude = c.alt;
        EXPECT_EQ(SiteProblem(s).empty(), c.ok) << c.lon << " " << c.lat << " " << c.alt;
        // The user message must be empty exactly when the reason is, case by case.
        EXPECT_EQ(SiteProblemMessage(s).empty(), c.ok) << c.lon << " " << c.lat << " " << c.alt;
    }

    s.tleLine1 = kLine1; // epoch 2022-10-14 12:00 UTC
    s.tleLine2 = kLine2;
    // The objects are built here so that the age checks have an epoch to compare against.
    BuildTrackingObjects(s);
    const orbit::DateTime epoch(2022, 10, 14, 12);
    EXPECT_EQ(ElementAgeProblem(s, epoch.AddDays(364)), "");
    EXPECT_EQ(ElementAgeProblem(s, epoch.AddDays(-364)), "");
    const std::string late = ElementAgeProblem(s, epoch.AddDays(30 * 365.25));
    EXPECT_NE(late.find("2022-10-14"), std::string::npos) << late;
    // 30 × 365.25 = 10957.5 days, which the reason reports as 10957 whole days.
    EXPECT_NE(late.find("10957 days before"), std::string::npos) << late;
    EXPECT_NE(ElementAgeProblem(s, orbit::DateTime(9999, 12, 31)), "");
    // For a start long before the epoch, the reason says the elements lie after it.
    EXPECT_NE(ElementAgeProblem(s, orbit::DateTime(1957, 10, 4)).find("after"), std::string::npos);
    EXPECT_EQ(ElementAgeProblemMessage(s, epoch.AddDays(364)), "");
    // 366 days before the epoch is refused, and the message counts those 366 days.
    EXPECT_NE(ElementAgeProblemMessage(s, epoch.AddDays(-366)).find("比现在晚 366 天"),
              std::string::npos);
}

TEST(LocalTime, ConversionsKeepMillisecondsAndApplyTheZone)
{
    // 1999 microseconds past the second keep 1 millisecond.
    const orbit::DateTime t(2022, 11, 8, 3, 0, 0, 1999);
    const double v = tracking::ToDateValue(t);
    // The 1999 µs are truncated to 1000 µs, not rounded to 2000.
    EXPECT_EQ(tracking::FromDateValue(v), orbit::DateTime(2022, 11, 8, 3, 0, 0, 1000));
    const orbit::Zone india = orbit::Zone::Fixed(5 * 60 + 30);
    // Subtracting India's +5:30 from 03:00 local on 8 November gives 21:30 UTC on the 7th.
    EXPECT_EQ(tracking::LocalToUtc(
                  platform::EncodeDate(2022, 11, 8) + platform::EncodeTime(3, 0, 0, 0), india),
              orbit::DateTime(2022, 11, 7, 21, 30, 0, 0));
    EXPECT_EQ(tracking::UtcToLocal(orbit::DateTime(2022, 11, 7, 21, 30, 0, 0), india),
              platform::EncodeDate(2022, 11, 8) + platform::EncodeTime(3, 0, 0, 0));
}

// Date values outside the calendar once overflowed the conversions to integers.
TEST(LocalTime, ValuesOutsideTheCalendarAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 2147483648 and -2147483649 lie just beyond a 32-bit int, and 2958466 and -693594 are one day
    // past each end of the calendar.
    for (double v :
         {1e300, -1e300, inf, -inf, nan, 2147483648.0, -2147483649.0, 2958466.0, -693594.0}) {
        EXPECT_THROW(tracking::FromDateValue(v), std::out_of_range) << v;
        EXPECT_THROW(tracking::LocalToUtc(v, orbit::Zone::Fixed(480)), std::out_of_range) << v;
    }
    // The first and last days of the calendar still convert.
    EXPECT_EQ(tracking::FromDateValue(-693593.5), orbit::DateTime(1, 1, 1, 12));
    EXPECT_EQ(tracking::FromDateValue(2958465.5), orbit::DateTime(9999, 12, 31, 12));
    // Rounding up to the millisecond past 9999-12-31 leaves the calendar.
    EXPECT_THROW(tracking::FromDateValue(2958465.999999996), std::out_of_range);
}

// Before 1899-12-30 the value is the day number minus the time of day: adding it put every
// such time on the next day.
TEST(LocalTime, TimesBeforeTheEpochStayOnTheirDay)
{
    const auto parsed = platform::TextToDateTime("99/12/31 23:59:59.999");
    ASSERT_TRUE(parsed);
    // The two-digit year 99 stays year 99 and is not moved into the 1900s.
    EXPECT_EQ(platform::FormatDateTime("yyyy/m/d h:nn:ss.zzz", *parsed), "0099/12/31 23:59:59.999");
    EXPECT_EQ(tracking::FromDateValue(*parsed), orbit::DateTime(99, 12, 31, 23, 59, 59, 999000));
    const auto before = platform::TextToDateTime("1899/12/29 12:00:00");
    ASSERT_TRUE(before);
    // 1899-12-29 is day -1, and the 12:00 is subtracted from it: -1 - 0.5 = -1.5.
    EXPECT_EQ(*before, -1.5);
    EXPECT_EQ(tracking::FromDateValue(*before), orbit::DateTime(1899, 12, 29, 12));
    // Likewise 06:00 on that day gives -1 - 0.25 = -1.25.
    EXPECT_EQ(tracking::ToDateValue(orbit::DateTime(1899, 12, 29, 6)), -1.25);
}
