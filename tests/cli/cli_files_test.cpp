// The command-line program's files at their limits: temporaries a killed run left behind,
// output names near the file-name limit, element files too large to be element files,
// and local times that leave the calendar in UTC.
#include "platform/Files.h"
#include "tests/cli/CliFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using clitest::Outcome;

class CliFilesTest : public clitest::CliFixture {
protected:
    CliFilesTest() : CliFixture("tq_clif_")
    {
        fs::create_directories(dir_ / "data");
        const std::vector<std::string> record = {
            "中国空间站",
            "-2.0",
            "100",
            "1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990",
            "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703",
            "北京航天飞行控制中心",
            ""};
        EXPECT_TRUE(platform::WriteLinesAtomic(data() / "kjz.dat", record, true));
    }
    fs::path data() const { return dir_ / "data"; }

    Outcome Cli(std::vector<std::string> args) const
    {
        args.insert(args.begin(),
                    {"--data", data().string(), "--site", "101.76792,36.63887,2.3", "--zone", "8"});
        return Run(args);
    }
};

} // namespace

TEST_F(CliFilesTest, StartRemovesTheTemporariesOfKilledRunsOnly)
{
    // No process has the id 2147483646; the test's own process runs.
    const fs::path stale = data() / "kjz.dat.tmp2147483646-17";
    const fs::path live = data() / ("set.dat.tmp" + std::to_string(getpid()) + "-1");
    ASSERT_TRUE(platform::WriteFileAtomic(stale, "half a list"));
    ASSERT_TRUE(platform::WriteFileAtomic(live, "being written"));
    const Outcome r = Cli({"propagate", "0"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
}

TEST_F(CliFilesTest, OutputNamesUpToTheFileNameLimit)
{
    for (const size_t length : {240, 255}) {
        const fs::path folder = dir_ / ("out" + std::to_string(length));
        fs::create_directories(folder);
        const fs::path file = folder / (std::string(length - 4, 'p') + ".ics");
        const Outcome r =
            Cli({"--start", "2026/9/20 0:00:00", "ics", "passes", "--out", file.string()});
        EXPECT_EQ(r.code, 0) << length << ": " << r.err;
        EXPECT_NE(platform::ReadFileBytes(file).value_or("").find("BEGIN:VCALENDAR"),
                  std::string::npos)
            << length;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
            << length << ": a temporary was left";
    }
}

TEST_F(CliFilesTest, ElementFilesTooLargeAreRefusedBeforeTheyAreRead)
{
    // Sparse, so the test costs no disk; read whole it would take 1 GiB and more of memory.
    const fs::path big = dir_ / "big.tle";
    std::ofstream(big, std::ios::binary).close();
    fs::resize_file(big, uint64_t(1) << 30);
    const auto before = platform::ReadFileBytes(data() / "kjz.dat");
    for (const auto& args : {std::vector<std::string>{"--tle", big.string(), "propagate", "0"},
                             std::vector<std::string>{"import", big.string()}}) {
        const Outcome r = Cli(args);
        EXPECT_EQ(r.code, 2) << args[1];
        EXPECT_NE(r.err.find("is too large"), std::string::npos) << r.err;
    }
    EXPECT_EQ(platform::ReadFileBytes(data() / "kjz.dat"), before);
}

TEST_F(CliFilesTest, LookTimesOutsideTheCalendarOrFarFromTheEpochAreBadInput)
{
    // A time outside the calendar once the zone is taken off, and one inside it but more
    // than a year from the element set's epoch (positions without meaning), are bad input;
    // a time near the epoch is looked at.
    struct Case {
        const char *zone, *time;
        const char* said; // empty: looked at, exit 0
    };
    const Case cases[] = {{"14", "0001/1/1 0:00:00", "outside the years 1 to 9999 in UTC"},
                          {"14", "0001/1/1 14:00:00", "too far to say where"},
                          {"-12", "9999/12/31 12:00:00", "outside the years 1 to 9999 in UTC"},
                          {"-12", "9999/12/31 11:59:59", "too far to say where"},
                          {"8", "2026/9/21 10:59:30", ""}};
    for (const auto& c : cases) {
        const Outcome r = Cli({"--zone", c.zone, "look", c.time});
        if (*c.said == '\0') {
            EXPECT_EQ(r.code, 0) << c.zone << " " << c.time << ": " << r.err;
            continue;
        }
        EXPECT_NE(r.err.find(c.said), std::string::npos)
            << c.zone << " " << c.time << ": " << r.err;
        EXPECT_EQ(r.code, 2) << c.zone << " " << c.time << ": " << r.err;
    }
}
