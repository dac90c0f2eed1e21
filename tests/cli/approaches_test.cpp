// The approaches command as a script reads it: the columns, one row read the same in CSV,
// JSON and text, and clear refusals of bad options.

#include "platform/Files.h"
#include "tests/cli/CliFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using clitest::Outcome;

// The fixture writes a three-line element set into the scratch folder, a name and two element
// lines. Every run then reads it through --tle.
class ApproachesCli : public clitest::CliFixture {
protected:
    ApproachesCli() : CliFixture("tq_appr_")
    {
        std::ofstream(dir_ / "css.tle")
            << "CSS\n1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990\n"
               "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703\n";
    }

    // At Perth from 2026-09-18 20:00 (UTC+8), where Saturn comes within 0.22 degrees.
    Outcome Cli(const std::vector<std::string>& command) const
    {
        // A fixed data folder, elements, site, zone and start make every output reproducible. The
        // command is appended after these options, so they always come before the subcommand.
        std::vector<std::string> args = {
            "--data",  dir_.string(),           "--tle",  (dir_ / "css.tle").string(),
            "--site",  "115.63892,-32.26078,0", "--zone", "8",
            "--start", "2026/9/18 20:00:00"};
        args.insert(args.end(), command.begin(), command.end());
        return Run(args);
    }
};

TEST_F(ApproachesCli, OneRowReadsTheSameInEveryForm)
{
    const Outcome csv = Cli({"--csv", "approaches", "--bodies", "saturn,venus"});
    ASSERT_EQ(csv.code, 0) << csv.err;
    // The header is compared whole, because a script picks its columns by these names.
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
              "time,body,separation_deg,station_alt_deg,body_alt_deg,body_mag,sun_alt_deg,"
              "station_az_deg,body_az_deg,range_km,body_radius_arcsec,transit,transit_start,"
              "transit_end,utc_offset");
    // The leading newline anchors the match to the start of a row, not to the middle of another
    // field.
    EXPECT_NE(csv.out.find("\n2026-09-20 05:20:53.590,saturn,0.2166,"), std::string::npos)
        << csv.out;

    const Outcome json = Cli({"--json", "approaches"});
    ASSERT_EQ(json.code, 0) << json.err;
    // JSON gives the time with a "T" and the +08:00 offset. CSV carries the offset in its own
    // utc_offset column instead.
    EXPECT_NE(json.out.find("\"time\":\"2026-09-20T05:20:53.590+08:00\",\"body\":\"saturn\","
                            "\"separation_deg\":0.2166"),
              std::string::npos)
        << json.out;

    // Saturn's 0.2166 degrees falls inside the 0.5-degree limit, so the row must still appear.
    const Outcome text = Cli({"approaches", "--within", "0.5"});
    ASSERT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("2026-09-20 05:20:53.590  saturn  0.2166"), std::string::npos)
        << text.out;

    // Mars alone never comes near in these ten days: said in words.
    const Outcome none = Cli({"approaches", "--bodies", "mars"});
    // Finding nothing is not an error: the exit code is 0 and the output says so.
    EXPECT_EQ(none.code, 0);
    EXPECT_NE(none.out.find("No approach"), std::string::npos) << none.out;
}

TEST_F(ApproachesCli, BadOptionsAreRefused)
{
    // The cases are an unknown body, a capitalised name, an empty list, three --within values that
    // must be refused, and a stray argument.
    const std::vector<std::vector<std::string>> cases = {{"approaches", "--bodies", "pluto"},
                                                         {"approaches", "--bodies", "Venus"},
                                                         {"approaches", "--bodies", ""},
                                                         {"approaches", "--within", "0"},
                                                         {"approaches", "--within", "5.5"},
                                                         {"approaches", "--within", "nan"},
                                                         {"approaches", "extra"}};
    for (const auto& c : cases) {
        const Outcome r = Cli(c);
        // Each refusal exits with 2, writes its message to stderr and leaves stdout empty. A
        // script reading stdout then gets no partial data. c.back() names the failing case.
        EXPECT_EQ(r.code, 2) << c.back();
        EXPECT_FALSE(r.err.empty()) << c.back();
        EXPECT_TRUE(r.out.empty()) << c.back();
    }
}

} // namespace
