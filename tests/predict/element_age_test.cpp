#include "predict/ElementAge.h"
#include "predict/ElementAgeFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

using namespace predict;

namespace {

std::vector<orbit::Tle> WeekOfSets()
{
    std::ifstream in(std::string(TQ_FIXTURE_DIR) + "/css_week.tle");
    return ReadElementSets(in);
}

} // namespace

// The rates in the header are the calibration of the committed data; a change of either
// shows.
TEST(ElementAge, RatesAreTheCalibrationOfTheWeekOfSets)
{
    const auto sets = WeekOfSets();
    ASSERT_EQ(sets.size(), 17u); // 16 sets of one week and one of September
    const auto pairs = PairErrors(sets, kElementAgeLimitDays);
    ASSERT_EQ(pairs.size(), 120u); // every pair of the week; September is 111 days later
    const PositionErrorRms factor = CalibrationFactors(pairs, HeldOutBounds(pairs));
    const BoundRates rates = FitBoundRates(pairs, factor);
    for (int k = 0; k < kAgeBinCount; ++k) {
        SCOPED_TRACE(k);
        // The header keeps seven significant digits.
        EXPECT_NEAR(rates.bin[k].alongKm, kBoundKmPerDay[k].alongKm, 1e-6 * rates.bin[k].alongKm);
        EXPECT_NEAR(rates.bin[k].crossKm, kBoundKmPerDay[k].crossKm, 1e-6 * rates.bin[k].crossKm);
        EXPECT_NEAR(rates.bin[k].radialKm, kBoundKmPerDay[k].radialKm,
                    1e-6 * rates.bin[k].radialKm);
    }
}

// The held-out table: each pair judged by the bound of a fit that left its newer set out.
// In every bin at least 90 % of the pairs lie within it (95 % over all), and where a bin has
// 15 pairs or more the bound is not wider than 1.3 times twice the RMS: it holds without
// being padded.
TEST(ElementAge, HeldOutPairsLieWithinTheBound)
{
    const auto pairs = PairErrors(WeekOfSets(), kElementAgeLimitDays);
    const auto heldOut = HeldOutBounds(pairs);
    const PositionErrorRms factor = CalibrationFactors(pairs, heldOut);
    const HeldOutTable t =
        HeldOut(pairs, heldOut, factor,
                BoundRates{{kBoundKmPerDay[0], kBoundKmPerDay[1], kBoundKmPerDay[2],
                            kBoundKmPerDay[3], kBoundKmPerDay[4]}});
    for (int k = 0; k < kAgeBinCount; ++k) {
        const HeldOutBin& b = t.bin[k];
        SCOPED_TRACE(testing::Message() << "bin " << k << ", " << b.pairs << " pairs");
        std::printf("bin %d: %2d pairs, time %.2f / %.2f s %3.0f%%, cross %.3f / %.3f km %3.0f%%, "
                    "radial %.3f / %.3f km %3.0f%%\n",
                    k, b.pairs, b.timeRmsS, b.timeBoundRmsS, 100 * b.within.alongKm, b.rms.crossKm,
                    b.boundRms.crossKm, 100 * b.within.crossKm, b.rms.radialKm, b.boundRms.radialKm,
                    100 * b.within.radialKm);
        ASSERT_GT(b.pairs, 0);
        EXPECT_GE(b.within.alongKm, 0.9);
        EXPECT_GE(b.within.crossKm, 0.9);
        EXPECT_GE(b.within.radialKm, 0.9);
        if (b.pairs < 15) continue;
        EXPECT_LE(b.timeBoundRmsS, 1.3 * 2 * b.timeRmsS);
        EXPECT_LE(b.boundRms.crossKm, 1.3 * 2 * b.rms.crossKm);
        EXPECT_LE(b.boundRms.radialKm, 1.3 * 2 * b.rms.radialKm);
    }
    EXPECT_GE(t.within.alongKm, 0.95);
    EXPECT_GE(t.within.crossKm, 0.95);
    EXPECT_GE(t.within.radialKm, 0.95);
}

// Leaving a pair's newer set out removes it as truth and as prediction: with three sets, the
// pair 0-2 is judged by 0-1 alone, and 0-1 by 0-2 alone (1-2 goes with set 1 as well).
TEST(ElementAge, HeldOutFitLeavesTheNewerSetOut)
{
    const std::vector<PairError> pairs = {
        {0.5, 1.0, 0, 0, 7.7, 0, 1}, {0.5, 3.0, 0, 0, 7.7, 0, 2}, {0.5, 5.0, 0, 0, 7.7, 1, 2}};
    const auto heldOut = HeldOutBounds(pairs);
    ASSERT_EQ(heldOut.size(), 3u);
    EXPECT_DOUBLE_EQ(heldOut[0].alongKm, 3.0);
    EXPECT_DOUBLE_EQ(heldOut[1].alongKm, 1.0);
    EXPECT_DOUBLE_EQ(heldOut[2].alongKm, 1.0);
}

// The bound never shrinks with age: inside a bin it grows with the bin's rate, and a slower
// later bin keeps the bound reached at the end of a faster earlier one.
TEST(ElementAge, BoundGrowsWithinAWeekAndStopsThere)
{
    const PositionErrorRms rates[kAgeBinCount] = {
        {4, 0, 0}, {10, 0, 0}, {2, 0, 0}, {2, 0, 0}, {6, 0, 0}};
    const std::pair<double, double> expected[] = {{0.5, 2},  {1, 4},     {1.5, 15},
                                                  {2, 20},   {2.5, 20},  {4.9, 20},
                                                  {5.5, 33}, {-1.5, 15}, {7.5, 0}};
    for (const auto& [age, along] : expected)
        EXPECT_DOUBLE_EQ(ErrorBoundAt(rates, age).alongKm, along) << age;

    double previous[3] = {0, 0, 0};
    for (double t = 0.05; t <= kElementAgeLimitDays; t += 0.05) {
        const auto e = ElementErrorAt(t);
        ASSERT_TRUE(e.has_value()) << t;
        const double now[3] = {e->alongKm, e->crossKm, e->radialKm};
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(now[i], previous[i]) << t << " part " << i;
            EXPECT_GT(now[i], 0.0) << t << " part " << i;
            previous[i] = now[i];
        }
    }
    EXPECT_FALSE(ElementErrorAt(7.001).has_value());
    EXPECT_FALSE(ElementErrorAt(std::nan("")).has_value());
    EXPECT_FALSE(ElementErrorAt(-8.0).has_value());
    // Before the epoch the error is that of the same age after it; the bound is twice the
    // scale the lists carry.
    EXPECT_DOUBLE_EQ(ElementErrorAt(-2.5)->alongKm, ElementErrorAt(2.5)->alongKm);
    EXPECT_DOUBLE_EQ(kUncertaintySigmas * ElementErrorAt(2.5)->alongKm,
                     ErrorBoundAt(kBoundKmPerDay, 2.5).alongKm);
}

// Name lines are optional, CR LF and blank lines are tolerated, stray lines are skipped.
TEST(ElementAge, ReadsTwoAndThreeLineRecords)
{
    const std::string l1 = "1 48274U 21035A   26143.84595380  .00015119  00000+0  18668-3 0  9992";
    const std::string l2 = "2 48274  41.4681 110.0180 0011089 269.2332  90.7236 15.59764195289365";
    std::istringstream in("CSS (TIANHE)            \r\n" + l1 + "\r\n" + l2 + "\r\n\r\n" + l1 +
                          "\n" + l2 + "\nstray text\n" + l2 + "\n");
    const auto sets = ReadElementSets(in);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].Name(), "CSS (TIANHE)");
    EXPECT_EQ(sets[1].NoradNumber(), 48274u);
}
