#include "predict/ElementAge.h"
#include "predict/ElementAgeFit.h"

#include <gtest/gtest.h>

#include <cmath>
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

// The constants in the header are the fit of the committed data; a change of either shows.
TEST(ElementAge, ConstantsAreTheFitOfTheWeekOfSets)
{
    const auto sets = WeekOfSets();
    ASSERT_EQ(sets.size(), 17u); // 16 sets of one week and one of September
    const auto pairs = PairErrors(sets, kElementAgeLimitDays);
    ASSERT_EQ(pairs.size(), 120u); // every pair of the week; September is 111 days later
    const std::pair<ErrorPart, MeanSquareModel> parts[] = {{ErrorPart::Along, kAlongErrorModel},
                                                           {ErrorPart::Cross, kCrossErrorModel},
                                                           {ErrorPart::Radial, kRadialErrorModel}};
    for (const auto& [part, model] : parts) {
        const MeanSquareModel fit = FitMeanSquare(pairs, part);
        // The header keeps ten significant digits.
        EXPECT_NEAR(fit.c2, model.c2, 1e-8 * std::fabs(model.c2));
        EXPECT_NEAR(fit.c3, model.c3, 1e-8 * std::fabs(model.c3));
        EXPECT_NEAR(fit.c4, model.c4, 1e-8 * std::fabs(model.c4));
        // The model stays within a factor of two of the pairs' own RMS where pairs are many.
        for (double age : {1.0, 2.0, 3.0, 5.0}) {
            const AgeBin bin = BinAround(pairs, age, 0.5);
            ASSERT_GE(bin.pairs, 10);
            const double data = std::sqrt([&] {
                double s = 0;
                for (const auto& p : pairs)
                    if (std::fabs(p.ageDays - age) <= 0.5) s += PartOf(p, part) * PartOf(p, part);
                return s / bin.pairs;
            }());
            EXPECT_GT(model.RmsAt(age), 0.5 * data) << age;
            EXPECT_LT(model.RmsAt(age), 2.0 * data) << age;
        }
    }
}

// A mean square that is an exact quartic through the origin is recovered.
TEST(ElementAge, FitRecoversAKnownQuartic)
{
    const MeanSquareModel truth{4.0, -0.5, 0.25};
    std::vector<PairError> pairs;
    for (double t = 0.1; t < 7.0; t += 0.37) pairs.push_back({t, truth.RmsAt(t), 0, 0});
    const MeanSquareModel fit = FitMeanSquare(pairs, ErrorPart::Along);
    EXPECT_NEAR(fit.c2, truth.c2, 1e-9);
    EXPECT_NEAR(fit.c3, truth.c3, 1e-9);
    EXPECT_NEAR(fit.c4, truth.c4, 1e-9);
    // Too few distinct ages give no model rather than a division by zero.
    const MeanSquareModel none = FitMeanSquare({{1.0, 2.0, 0, 0}}, ErrorPart::Along);
    EXPECT_EQ(none.RmsAt(3.0), 0.0);
}

TEST(ElementAge, ModelGrowsWithinAWeekAndStopsThere)
{
    double previous[3] = {0, 0, 0};
    for (double t = 0.05; t <= kElementAgeLimitDays; t += 0.05) {
        const auto e = ElementErrorAt(t);
        ASSERT_TRUE(e.has_value()) << t;
        const double now[3] = {e->alongKm, e->crossKm, e->radialKm};
        for (int i = 0; i < 3; ++i) {
            EXPECT_GT(now[i], previous[i]) << t << " part " << i;
            previous[i] = now[i];
        }
    }
    EXPECT_FALSE(ElementErrorAt(7.001).has_value());
    EXPECT_FALSE(ElementErrorAt(std::nan("")).has_value());
    EXPECT_FALSE(ElementErrorAt(-8.0).has_value());
    // Before the epoch the error is that of the same age after it.
    EXPECT_DOUBLE_EQ(ElementErrorAt(-2.5)->alongKm, ElementErrorAt(2.5)->alongKm);
    EXPECT_EQ(ElementErrorAt(0.0)->alongKm, 0.0);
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
