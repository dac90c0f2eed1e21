/*
 * Runs the command-line program with the test's temporary data folder through the fixture's Run
 * and checks each exit code, standard output and standard error. Most tests first write a
 * one-record element file kjz.dat, since the commands read their satellite from it. In these tests
 * exit code 0 is success and 2 is a refused command line with the reason on standard error. The
 * download test also starts a loopback HTTP server with canned replies, so no real network is
 * used.
 */
#include "platform/Files.h"
#include "platform/Gbk.h"
#include "server/Publish.h"
#include "tests/cli/CliFixture.h"
#include "tests/netservice/LoopbackServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One element set shared by every record. Its epoch field 26261.29773936 is day 261 of 2026, which
// is September 18, and 0.29773936 day is 07:08:44.68 UTC; the age cases below are built on that
// instant.
const std::string kCssLine1 =
    "1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990";
const std::string kCssLine2 =
    "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703";

// Seven lines per record: the name, two numeric fields, both element lines, a place name and an
// empty closing line. Records can be appended one after another to make a longer list.
std::vector<std::string> Record(const std::string& name)
{
    return {name, "-2.0", "100", kCssLine1, kCssLine2, "北京航天飞行控制中心", ""};
}

using clitest::Outcome;

class CliTest : public clitest::CliFixture {
protected:
    CliTest() : CliFixture("tq_cli_") {}

    // Runs the program with the data folder of the test.
    Outcome Cli(std::vector<std::string> args) const
    {
        // The fixture's folder goes in front, so a test that passes its own --data gives it after
        // this one.
        args.insert(args.begin(), {"--data", dir_.string()});
        return Run(args);
    }
};

} // namespace

TEST_F(CliTest, TargetOutsideTheElementFileIsAUsageError)
{
    ASSERT_TRUE(platform::WriteLinesAtomic(dir_ / "kjz.dat", Record("中国空间站"), true));
    // With one record, 0 is the only index that has a record, so it must succeed.
    EXPECT_EQ(Cli({"--target", "0", "propagate", "0"}).code, 0);
    // 2147483647 once overflowed an int on the way to the bounds check.
    const std::pair<const char*, const char*> cases[] = {{"1", "has no record 1"},
                                                         {"-1", "has no record -1"},
                                                         {"2147483647", "has no record 2147483647"},
                                                         {"2147483648", "bad integer"}};
    // Each case must exit 2 with its own message. 2147483647 is the largest int and still reaches
    // the record lookup. 2147483648 does not fit and is refused as a bad integer.
    for (const auto& [target, message] : cases) {
        const Outcome r = Cli({"--target", target, "propagate", "0"});
        EXPECT_EQ(r.code, 2) << target;
        EXPECT_NE(r.err.find(message), std::string::npos) << target << ": " << r.err;
    }
}

TEST_F(CliTest, NamesFromTheServerReachTheTerminalEscaped)
{
    // The first record's name opens the list; the second one tries to retitle the terminal
    // window and clear the screen.
    auto list = Record("中国空间站");
    // Appending gives a list of fourteen lines: two seven-line records with the hostile name
    // second.
    const auto hostile = Record("天宫\x1b]0;owned\x07\x1b[2J");
    list.insert(list.end(), hostile.begin(), hostile.end());
    // The server gives the canned replies in the order listed: a status text first, then the
    // element list file built from both records.
    testnet::LoopbackServer server({{testnet::HttpOk("OK|20221112")},
                                    {testnet::HttpOk(server::BuildElementListFile(list))}});
    const Outcome r =
        Cli({"download", "--host", "127.0.0.1", "--port", std::to_string(server.Port())});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // Neither ESC nor BEL may reach standard output raw. The name must still be printed, with each
    // control byte spelled out as a backslash, x and two hex digits.
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x07'), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("天宫\\x1b]0;owned\\x07\\x1b[2J"), std::string::npos) << r.out;
}

TEST_F(CliTest, NearbyRadiusKeepsTheWindowsBounds)
{
    ASSERT_TRUE(platform::WriteLinesAtomic(dir_ / "kjz.dat", Record("中国空间站"), true));
    // The site is longitude, latitude and height in km; the zone and start complete what the
    // nearby command needs.
    const std::vector<std::string> site = {"--site", "101.76792,36.63887,2.3", "--zone", "8",
                                           "--start", "2026/9/20 0:00:00"};
    const auto nearby = [&](const std::string& radius) {
        std::vector<std::string> args = site;
        args.insert(args.end(), {"nearby", "sun", "--radius", radius});
        return Cli(args);
    };
    // 9.9 and 2000.1 sit just outside the inclusive range 10 to 2000. NaN and infinity must be
    // stopped as bad numbers rather than reach the range check.
    const std::pair<const char*, const char*> refused[] = {
        {"9.9", "between 10 and 2000 km"}, {"2000.1", "between 10 and 2000 km"},
        {"0", "between 10 and 2000 km"},   {"-300", "between 10 and 2000 km"},
        {"nan", "bad number"},             {"inf", "bad number"}};
    for (const auto& [radius, message] : refused) {
        const Outcome r = nearby(radius);
        EXPECT_EQ(r.code, 2) << radius;
        EXPECT_NE(r.err.find(message), std::string::npos) << radius << ": " << r.err;
    }
    // Both limits themselves are accepted.
    for (const char* radius : {"10", "2000"}) EXPECT_EQ(nearby(radius).code, 0) << radius;
}

// A site without a height is taken at 0 km, and the program says so: on a plateau the
// transit line lies kilometres away from the one at sea level.
TEST_F(CliTest, SiteWithoutHeightSaysZeroIsAssumed)
{
    ASSERT_TRUE(platform::WriteLinesAtomic(dir_ / "kjz.dat", Record("中国空间站"), true));
    const Outcome bare = Cli({"--site", "101.76792,36.63887", "propagate", "0"});
    EXPECT_EQ(bare.code, 0) << bare.err;
    EXPECT_NE(bare.err.find("0 km above sea level is assumed"), std::string::npos) << bare.err;
    const Outcome given = Cli({"--site", "101.76792,36.63887,2.26", "propagate", "0"});
    EXPECT_EQ(given.code, 0) << given.err;
    // With the height given, no assumption notice may appear on standard error.
    EXPECT_EQ(given.err.find("assumed"), std::string::npos) << given.err;
}

TEST_F(CliTest, ChineseFolderAndFileNames)
{
    // Unzipped under 下载, writing into 文档: on Windows such names reach the files only
    // through wide paths.
    const fs::path data = dir_ / platform::PathFromUtf8("下载 眺穹");
    fs::create_directories(data);
    ASSERT_TRUE(platform::WriteLinesAtomic(data / "kjz.dat", Record("中国空间站"), true));
    const fs::path elements = dir_ / platform::PathFromUtf8("轨道 参数.tle");
    ASSERT_TRUE(platform::WriteLinesAtomic(elements, {kCssLine1, kCssLine2}, false));
    const fs::path calendar = dir_ / platform::PathFromUtf8("过境 列表.ics");

    const Outcome imported = Cli({"--data", platform::PathToUtf8(data), "import",
                                  platform::PathToUtf8(elements)});
    EXPECT_EQ(imported.code, 0) << imported.out << imported.err;
    EXPECT_NE(imported.out.find("current"), std::string::npos) << imported.out;

    const Outcome written =
        Cli({"--data", platform::PathToUtf8(data), "--site", "101.76792,36.63887,2.3", "--zone",
             "8", "--start", "2026/9/20 0:00:00", "ics", "sun", "--out",
             platform::PathToUtf8(calendar)});
    EXPECT_EQ(written.code, 0) << written.out << written.err;
    // value_or("") turns a failed read into an empty string, so a missing calendar fails the find
    // rather than the test crashing.
    EXPECT_NE(platform::ReadFileBytes(calendar).value_or("").find("BEGIN:VEVENT"),
              std::string::npos);
}

// The element set's age at the instant computed: the warning states the bound that
// `uncertainty --age` gives for that age, `look` judges the time it looks at, and a list
// made with an expired set recommends nothing and marks every row.
TEST_F(CliTest, ElementAgeIsTheModelsAtTheInstantComputed)
{
    ASSERT_TRUE(platform::WriteLinesAtomic(dir_ / "kjz.dat", Record("中国空间站"), true));
    const std::vector<std::string> site = {"--site", "101.76792,36.63887,2.3", "--zone", "8"};
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), site.begin(), site.end());
        return Cli(args);
    };
    // The epoch is 2026-09-18 07:08:44.68 UTC, 15:08:44.68 at UTC+8.
    const struct {
        const char* lookAt;
        const char* age;    // as the warning says it
        const char* warned; // the bound as the warning rounds it; empty: no warning
    } cases[] = {{"2026/9/20 15:08:44.680", "2.0", ""},
                 {"2026/9/23 3:08:44.680", "4.5", "+-5.1 s"},
                 {"2026/9/24 15:08:44.680", "6.0", "+-7.0 s"},
                 {"2026/10/18 15:08:44.680", "30", "expired"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.age);
        // Started at the epoch: the look time's age is the one judged.
        const Outcome look = run({"--start", "2026/9/18 15:08:44", "look", k.lookAt});
        ASSERT_EQ(look.code, 0) << look.err;
        if (*k.warned == '\0') {
            // A young set must leave standard error completely empty, not merely without the
            // bound.
            EXPECT_EQ(look.err, "");
        } else {
            EXPECT_NE(look.err.find(std::string("are ") + k.age + " days older"), std::string::npos)
                << look.err;
            EXPECT_NE(look.err.find(k.warned), std::string::npos) << look.err;
        }
        const Outcome json = run({"--json", "look", k.lookAt});
        const size_t key = json.out.find("\"element_age_days\":");
        ASSERT_NE(key, std::string::npos) << json.out;
        // 19 is the length of the quoted key with its colon, so the number starts right after it.
        EXPECT_NEAR(std::stod(json.out.substr(key + 19)), std::stod(k.age), 1e-6) << json.out;
        const Outcome model = Cli({"--json", "uncertainty", "--age", k.age});
        EXPECT_EQ(model.code, 0);
        // The uncertainty model, given the same age, reports beyond_model only for the 30-day case
        // that the warning calls expired.
        EXPECT_EQ(model.out.find("\"beyond_model\":true") != std::string::npos,
                  std::string(k.warned) == "expired")
            << model.out;
    }

    const Outcome passes = run({"--start", "2026/10/18 15:08:44", "passes"});
    ASSERT_EQ(passes.code, 0) << passes.err;
    EXPECT_EQ(passes.out.find("推荐"), std::string::npos) << passes.out;
    // at points just past the first newline, so the slice before it is the header line and the
    // loop starts on the first row.
    size_t rows = 0, marked = 0, at = passes.out.find('\n') + 1;
    EXPECT_NE(passes.out.substr(0, at).find("已过期"), std::string::npos) << passes.out;
    // Only lines ended by a newline are counted, and each must carry the large-error mark.
    for (size_t end; (end = passes.out.find('\n', at)) != std::string::npos; at = end + 1) {
        ++rows;
        marked += passes.out.substr(at, end - at).find("误差很大") != std::string::npos;
    }
    // More than five rows, so that "every row marked" cannot pass on an almost empty list.
    EXPECT_GT(rows, 5u);
    EXPECT_EQ(marked, rows);
}

// --json wherever a command prints data; a clear refusal where it writes a file instead.
TEST_F(CliTest, JsonWhereThereIsDataAndARefusalElsewhere)
{
    ASSERT_TRUE(platform::WriteLinesAtomic(dir_ / "kjz.dat", Record("中国空间站"), true));
    const Outcome model = Cli({"--json", "uncertainty", "--age", "3"});
    // rfind at position 0 tests for a prefix: the object must begin with the age written to three
    // decimals.
    EXPECT_EQ(model.out.rfind("{\"age_days\":3.000,\"time_unc_s\":", 0), 0u) << model.out;
    const Outcome tooOld = Cli({"--json", "uncertainty", "--age", "9"});
    // At 9 days the time uncertainty is written as JSON null rather than a number.
    EXPECT_NE(tooOld.out.find("\"time_unc_s\":null"), std::string::npos) << tooOld.out;
    const Outcome states = Cli({"--json", "propagate", "0,10"});
    EXPECT_EQ(states.code, 0);
    EXPECT_EQ(states.out.rfind("{\"frame\":\"TEME\",\"rows\":[{\"minutes\":0,\"x_km\":", 0), 0u)
        << states.out;
    EXPECT_NE(states.out.find("{\"minutes\":10,"), std::string::npos) << states.out;
    // The ics command writes a file and download prints no data, so --json must be refused on both
    // with exit 2.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"ics", "sun", "--out", "x.ics"}, std::vector<std::string>{"download"}}) {
        std::vector<std::string> all = {"--json", "--site", "101.76792,36.63887,2.3"};
        all.insert(all.end(), args.begin(), args.end());
        const Outcome refused = Cli(all);
        EXPECT_EQ(refused.code, 2) << args[0];
        EXPECT_NE(refused.err.find("--json has no meaning"), std::string::npos) << refused.err;
    }
}
