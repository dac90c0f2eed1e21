// Every state of the reference table made with an independent SGP4 implementation.
#include "orbit/SGP4.h"
#include "orbit/Tle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using orbit::SGP4;
using orbit::Tle;

// Quote characters only toggle quoting and are dropped, so commas inside quotes stay in the cell;
// carriage returns are removed for CRLF files, and an empty line yields one empty cell.
std::vector<std::string> SplitCsv(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells.push_back(cell);
            cell.clear();
        } else if (c != '\r') {
            cell += c;
        }
    }
    cells.push_back(cell);
    return cells;
}

// The state stays all zero for rows that record an error.
struct ReferenceRow {
    std::string setId, model, errorText, line1, line2;
    double minutes = 0;
    double state[6] = {};
    int error = 0;
};

std::vector<ReferenceRow> ReadReference()
{
    // TQ_FIXTURE_DIR is supplied by the build; a missing file yields no rows, and the count
    // assertion then fails.
    std::ifstream in(std::string(TQ_FIXTURE_DIR) + "/sgp4_reference.csv");
    std::vector<ReferenceRow> rows;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        // Blank and '#' lines are skipped everywhere; the first other line is the header.
        if (line.empty() || line[0] == '#') continue;
        if (header) {
            header = false;
            continue;
        }
        const auto cells = SplitCsv(line);
        // Short rows are skipped silently; the row count check below catches any that go missing.
        if (cells.size() < 16) continue;
        ReferenceRow row;
        row.setId = cells[0];
        row.model = cells[3];
        // Columns: 0 set id, 3 model, 4 minutes, 5–10 state, 11 error code, 12 error text, 13–14
        // element lines; stod and stoi throw on non-numeric cells.
        row.minutes = std::stod(cells[4]);
        row.error = std::stoi(cells[11]);
        if (row.error == 0)
            for (int i = 0; i < 6; ++i) row.state[i] = std::stod(cells[5 + i]);
        row.errorText = cells[12];
        row.line1 = cells[13];
        row.line2 = cells[14];
        rows.push_back(row);
    }
    return rows;
}

struct Worst {
    double position = 0, velocity = 0;
};

TEST(Sgp4Reference, EveryRowMatches)
{
    const auto rows = ReadReference();
    ASSERT_EQ(rows.size(), 120u);

    // One propagator per set, built at its first row and reused, so each later row also tests the
    // propagator's retained state across successive times.
    std::map<std::string, std::unique_ptr<SGP4>> propagators;
    std::map<std::string, Worst> worst;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setId + " at " + std::to_string(row.minutes) + " min");
        auto& sgp4 = propagators[row.setId];
        if (!sgp4) {
            sgp4 = std::make_unique<SGP4>(Tle(row.setId, row.line1, row.line2));
            // The model flags are checked once, when the set's propagator is built.
            EXPECT_EQ(sgp4->UseDeepSpace(), row.model == "deep-space");
            EXPECT_EQ(sgp4->UseSimpleModel(), row.model == "near-earth simple");
        }
        // The reference library's states agree with the published verification output
        // to every printed digit. Near earth both follow the same formulas, so only
        // rounding separates them (a millimetre, 1e-9 km/s). Deep space has published
        // variants (epoch sidereal angle formula, inclination fix-ups) worth metres.
        const bool deep = row.model == "deep-space";
        const double positionTolerance = deep ? 0.01 : 1e-6;
        const double velocityTolerance = deep ? 1e-5 : 1e-9;

        if (row.error != 0) {
            // The one failing set decays through e = -0.001.
            try {
                sgp4->FindPosition(row.minutes);
                ADD_FAILURE() << "expected an exception";
            } catch (const orbit::SatelliteException& e) {
                EXPECT_STREQ(e.what(), "Error: (e <= -0.001)");
            }
            continue;
        }
        const auto state = sgp4->FindPosition(row.minutes);
        const double got[6] = {state.position.x, state.position.y, state.position.z,
                               state.velocity.x, state.velocity.y, state.velocity.z};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i], row.state[i], positionTolerance) << "position " << i;
            EXPECT_NEAR(got[3 + i], row.state[3 + i], velocityTolerance) << "velocity " << i;
            // Keeps the largest absolute difference per set over all components and rows.
            auto& w = worst[row.setId];
            w.position = std::max(w.position, std::fabs(got[i] - row.state[i]));
            w.velocity = std::max(w.velocity, std::fabs(got[3 + i] - row.state[3 + i]));
        }
    }
    // Prints each set's worst differences and records them as test properties for the report.
    for (const auto& [id, w] : worst) {
        std::printf("%-14s largest difference %.3e km, %.3e km/s\n", id.c_str(), w.position,
                    w.velocity);
        char text[64];
        std::snprintf(text, sizeof text, "%.3e km %.3e km/s", w.position, w.velocity);
        ::testing::Test::RecordProperty("worst_" + id, text);
    }
}

} // namespace
