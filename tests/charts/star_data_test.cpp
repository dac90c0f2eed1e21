#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "charts/StarData.h"
#include "platform/Files.h"
#include "platform/Gbk.h"

namespace {

const std::filesystem::path kData = TQ_DATA_DIR;

std::string Record(int32_t number, float magnitude, float ra, float dec)
{
    std::string r(16, '\0');
    std::memcpy(r.data(), &number, 4);
    std::memcpy(r.data() + 4, &magnitude, 4);
    std::memcpy(r.data() + 8, &ra, 4);
    std::memcpy(r.data() + 12, &dec, 4);
    return r;
}

// Stars 1..6 of magnitude 1..6.
charts::StarCatalog SmallCatalog()
{
    std::string bytes;
    for (int i = 1; i <= 6; ++i) bytes += Record(i, float(i), 0.1f * float(i), 0.05f * float(i));
    return charts::StarCatalogFromBytes(bytes);
}

const charts::ConstellationFigure* FindFigure(const charts::SkyChart& chart,
                                              const std::string& name)
{
    for (const auto& f : chart.figures)
        if (f.name == name) return &f;
    return nullptr;
}

bool UsesStar(const charts::ConstellationFigure& f, int32_t hr)
{
    for (const auto* s : f.stars)
        if (s && s->number == hr) return true;
    return false;
}

// Builds a chart from a plain (unscrambled) figure text and name pairs written as files.
charts::SkyChart ChartFrom(const TempDir& dir, const std::string& plainFigures,
                           const std::vector<std::string>& nameLines,
                           const charts::StarCatalog& catalog)
{
    EXPECT_TRUE(platform::WriteLinesAtomic(dir.Path() / "xzcn.dat", nameLines, true));
    dir.Write("zx.dat", charts::ScrambleFigures(plainFigures));
    return charts::BuildSkyChart(dir.Path() / "xzcn.dat", dir.Path() / "zx.dat", catalog);
}

} // namespace

TEST(StarCatalog, ShippedCatalogueHoldsTheBrightStarsByHrNumber)
{
    charts::StarCatalog catalog;
    ASSERT_TRUE(charts::LoadStarCatalog(kData / "xs.dat", catalog));
    EXPECT_EQ(catalog.records.size(), 8404u); // every BSC star with a position and V <= 6.5
    for (const auto& r : catalog.records) ASSERT_LE(r.magnitude, 6.5f);

    // Betelgeuse HR 2061: V 0.50, RA 5h55m10.3s, Dec +7°24'25" (BSC J2000). Float storage
    // keeps about 1e-7 relative, so 1e-5 rad is ample.
    const charts::StarRecord* betelgeuse = catalog.Find(2061);
    ASSERT_NE(betelgeuse, nullptr);
    EXPECT_NEAR(betelgeuse->magnitude, 0.50, 1e-6);
    EXPECT_NEAR(betelgeuse->rightAscension, (5 + 55 / 60.0 + 10.3 / 3600.0) * std::numbers::pi / 12,
                1e-5);
    EXPECT_NEAR(betelgeuse->declination, (7 + 24 / 60.0 + 25 / 3600.0) * std::numbers::pi / 180,
                1e-5);
    const charts::StarRecord* sirius = catalog.Find(2491);
    ASSERT_NE(sirius, nullptr);
    EXPECT_NEAR(sirius->magnitude, -1.46, 1e-6);
    EXPECT_LT(sirius->declination, 0);
    EXPECT_EQ(catalog.Find(1057), nullptr); // a placeholder record of the BSC, no position
}

TEST(StarCatalog, TruncatedOrDamagedFileKeepsWhatIsWhole)
{
    TempDir dir;
    std::string bytes =
        Record(7, 1, 0.5f, 0.2f) + Record(7, 2, 0.6f, 0.3f) + Record(9, 3, 1, 1) + "partial";
    charts::StarCatalog catalog;
    ASSERT_TRUE(charts::LoadStarCatalog(dir.Write("xs.dat", bytes), catalog));
    ASSERT_EQ(catalog.records.size(), 3u);
    EXPECT_FLOAT_EQ(catalog.Find(7)->magnitude, 1.0f); // the first record of a number wins
    EXPECT_EQ(catalog.Find(8), nullptr);

    EXPECT_FALSE(charts::LoadStarCatalog(dir.Path() / "missing.dat", catalog));
    EXPECT_TRUE(catalog.records.empty());

    // Values that would poison the pixel arithmetic make a star absent, not drawn wildly.
    charts::StarCatalog bad =
        charts::StarCatalogFromBytes(Record(1, NAN, 0, 0) + Record(2, 1, INFINITY, 0) +
                                     Record(3, 1e30f, 0, 0) + Record(4, 5, 1, -1));
    EXPECT_EQ(bad.Find(1), nullptr);
    EXPECT_EQ(bad.Find(2), nullptr);
    EXPECT_EQ(bad.Find(3), nullptr);
    EXPECT_NE(bad.Find(4), nullptr);
}

TEST(SkyChart, ShippedFiguresCoverAll88ConstellationsWithChineseNames)
{
    charts::StarCatalog catalog;
    ASSERT_TRUE(charts::LoadStarCatalog(kData / "xs.dat", catalog));
    charts::SkyChart chart = charts::BuildSkyChart(kData / "xzcn.dat", kData / "zx.dat", catalog);
    ASSERT_EQ(chart.figureCount, 88);
    EXPECT_EQ(chart.nameLines.size(), 176u);
    int segments = 0;
    for (const auto& f : chart.figures) {
        // Every figure got its display name, and every star it names is in the catalogue.
        EXPECT_GT(f.name.size(), 3u) << f.name;
        EXPECT_LE(platform::Utf8ToGbk(f.name).value_or("").size(), 20u);
        ASSERT_EQ(f.stars.size(), size_t(2 * f.segmentCount)) << f.name;
        for (const auto* s : f.stars) EXPECT_NE(s, nullptr) << f.name;
        segments += f.segmentCount;
    }
    EXPECT_EQ(segments, 991 + 3 + 4); // the CC0 set plus our Mensa and Sextans

    const auto* orion = FindFigure(chart, "猎户座");
    ASSERT_NE(orion, nullptr);
    for (int hr : {2061, 1713, 1790, 1903, 1948, 1852}) // Betelgeuse, Rigel, Bellatrix, the belt
        EXPECT_TRUE(UsesStar(*orion, hr)) << hr;
    const auto* uma = FindFigure(chart, "大熊座");
    ASSERT_NE(uma, nullptr);
    for (int hr : {4301, 4295, 4554, 4660, 4905, 5054, 5191}) // the seven stars of the Dipper
        EXPECT_TRUE(UsesStar(*uma, hr)) << hr;
    const auto* mensa = FindFigure(chart, "山案座");
    ASSERT_NE(mensa, nullptr);
    EXPECT_EQ(mensa->segmentCount, 3);
    const auto* sextans = FindFigure(chart, "六分仪座");
    ASSERT_NE(sextans, nullptr);
    EXPECT_EQ(sextans->segmentCount, 4);
    EXPECT_NE(FindFigure(chart, "室女座"), nullptr);
    EXPECT_NE(FindFigure(chart, "巨蛇座"), nullptr); // one figure for both halves

    const charts::StarRecord *a = nullptr, *b = nullptr;
    EXPECT_TRUE(orion->Segment(0, a, b));
    EXPECT_FALSE(orion->Segment(orion->segmentCount, a, b));
}

TEST(SkyChart, MaskRuleMatchesTheGenerator)
{
    // Values printed by tools/gen_stars.py's figure_mask for the same positions.
    const std::pair<size_t, int> known[] = {{0, 0},   {1, 8},     {2, 17},     {12, 103},
                                            {13, 21}, {100, 224}, {1000, 172}, {10275, 85}};
    for (auto [i, mask] : known) EXPECT_EQ(charts::FigureMask(i), mask) << i;
    std::string text = "Ori 1 1 2\n";
    EXPECT_NE(charts::ScrambleFigures(text), text);
    EXPECT_EQ(charts::ScrambleFigures(charts::ScrambleFigures(text)), text);
}

TEST(SkyChart, ParsesFiguresAndNamesThem)
{
    TempDir dir;
    charts::StarCatalog catalog = SmallCatalog();
    // A 21-character name is allowed and kept to 20; a star number not in the catalogue
    // leaves its end empty; a figure without a key in the name list shows its key; the
    // name list's first matching pair wins.
    const std::string longName = "ABCDEFGHIJKLMNOPQRSTU";
    charts::SkyChart chart =
        ChartFrom(dir, "Ori 2 1 2 2 3\nUMa 1 4 99\n" + longName + " 1 5 6\n",
                  {"猎户座", "Ori", "大熊座", "UMa", "别名", "UMa", "半对"}, catalog);
    ASSERT_EQ(chart.figureCount, 3);
    EXPECT_EQ(chart.figures[0].name, "猎户座");
    EXPECT_EQ(chart.figures[0].segmentCount, 2);
    ASSERT_EQ(chart.figures[0].stars.size(), 4u);
    EXPECT_EQ(chart.figures[0].stars[3]->number, 3);
    EXPECT_EQ(chart.figures[1].name, "大熊座");
    EXPECT_EQ(chart.figures[1].stars[1], nullptr);
    const charts::StarRecord *a = nullptr, *b = nullptr;
    EXPECT_FALSE(chart.figures[1].Segment(0, a, b));
    EXPECT_EQ(chart.figures[2].name, longName.substr(0, 20));
}

TEST(SkyChart, BrokenFigureDataLoadsNoConstellations)
{
    charts::StarCatalog catalog = SmallCatalog();
    std::string tooManyStars = "Big 50";
    for (int i = 0; i < 101; ++i) tooManyStars += " 1";
    std::string tooManyFigures;
    for (int i = 0; i < 89; ++i) tooManyFigures += "F" + std::to_string(i) + " 1 1 2\n";
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"name of 22 characters", "Ori 1 1 2\nABCDEFGHIJKLMNOPQRSTUV 1 1 2\n"},
        {"starts with a number", "12 Ori 1 1 2\n"},
        {"star number of 7 digits", "Ori 1 1 1234567\n"},
        {"more than 100 star numbers", tooManyStars},
        {"more than 88 figures", tooManyFigures},
        {"more than 50 segments", "Ori 51 1 2\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        charts::SkyChart chart = ChartFrom(dir, c.data, {"猎户座", "Ori"}, catalog);
        EXPECT_EQ(chart.figureCount, -1) << c.what;
        EXPECT_TRUE(chart.figures.empty()) << c.what;
        // The rest of the chart is unaffected: the bodies are there to be drawn.
        EXPECT_EQ(chart.bodies[8].name, "海王星");
        EXPECT_EQ(chart.nameLines.size(), 2u);
    }
}

TEST(SkyChart, MissingOrUnreadableFilesLoadNoConstellations)
{
    TempDir dir;
    charts::StarCatalog catalog = SmallCatalog();
    charts::SkyChart good = ChartFrom(dir, "Ori 1 1 2\n", {"猎户座", "Ori"}, catalog);
    ASSERT_EQ(good.figureCount, 1);
    EXPECT_EQ(
        charts::BuildSkyChart(dir.Path() / "none.dat", dir.Path() / "zx.dat", catalog).figureCount,
        -1);
    EXPECT_EQ(charts::BuildSkyChart(dir.Path() / "xzcn.dat", dir.Path() / "none.dat", catalog)
                  .figureCount,
              -1);
    // A folder where a file should be cannot be read either.
    EXPECT_EQ(charts::BuildSkyChart(dir.Path() / "xzcn.dat", dir.Path(), catalog).figureCount, -1);
    // Corrupt bytes: the shipped file with its scrambling lost in the middle still never
    // crashes; it either parses or is refused as a whole.
    std::string bytes = platform::ReadFileBytes(kData / "zx.dat").value_or("");
    ASSERT_GT(bytes.size(), 1000u);
    for (size_t i = 500; i < 700; ++i) bytes[i] = char(i * 37);
    dir.Write("zx2.dat", bytes);
    charts::SkyChart damaged =
        charts::BuildSkyChart(dir.Path() / "xzcn.dat", dir.Path() / "zx2.dat", catalog);
    EXPECT_TRUE(damaged.figureCount == -1 || damaged.figureCount == int(damaged.figures.size()));
}
