#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "ChartFixture.h"
#include "TempDir.h"
#include "charts/SkyDrawing.h"
#include "platform/DateValue.h"
#include "platform/Files.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const std::filesystem::path kData = TQ_DATA_DIR;

// The shipped star data, loaded once.
struct ShippedStars {
    charts::StarCatalog catalog;
    charts::SkyChart chart;
    ShippedStars()
    {
        charts::LoadStarCatalog(kData / "xs.dat", catalog);
        chart = charts::BuildSkyChart(kData / "xzcn.dat", kData / "zx.dat", catalog);
    }
};

// The chart of Wenzhou at a local time, at scale s, into a picture of 500s × 657s.
platform::Bitmap32 Chart(charts::SkyChart& sky, double local, int s,
                         const charts::StarCatalog* catalog = nullptr)
{
    tracking::TrackingState state;
    PrepareStation(state, false);
    charts::ChartState cs(state, sky);
    cs.catalog = catalog;
    platform::Bitmap32 picture(charts::kPictureWidth * s, charts::kPictureHeight * s);
    platform::Canvas canvas(picture);
    charts::DrawSkyArea(canvas, picture.Width(), picture.Height(), local, s, cs);
    return picture;
}

} // namespace

TEST(SkyProjection, HorizonIsTheCircleAndBelowItNothingIsDrawn)
{
    const charts::SkyProjection p{28, 0, 250, 328, 235};
    // Altitude exactly 0: on the circle, at every azimuth (south down, west right).
    struct {
        double az;
        int x, y;
    } horizon[] = {{0, 250, 563}, {kPi / 2, 485, 328}, {kPi, 250, 93}, {-kPi / 2, 15, 328}};
    for (auto c : horizon) {
        charts::SkyPoint pt = charts::ProjectHorizontal(p, c.az, 0.0);
        EXPECT_TRUE(pt.aboveHorizon);
        EXPECT_NEAR(pt.x, c.x, 1) << c.az; // sin and cos of pi multiples are not exact zeros
        EXPECT_NEAR(pt.y, c.y, 1) << c.az;
    }
    charts::SkyPoint below = charts::ProjectHorizontal(p, 0.3, -1e-12);
    EXPECT_FALSE(below.aboveHorizon);
    EXPECT_EQ(below.x, 0);
    EXPECT_EQ(below.y, 0);
    charts::SkyPoint zenith = charts::ProjectHorizontal(p, 1.0, kPi / 2);
    EXPECT_EQ(zenith.x, 250);
    EXPECT_EQ(zenith.y, 328);

    // From equatorial coordinates: the celestial pole stands at the site's latitude due north.
    charts::SkyPoint pole = charts::ProjectSky(p, 0.0, kPi / 2);
    EXPECT_EQ(pole.x, 250);
    EXPECT_NEAR(pole.y, 328 - int((1 - 28.0 / 90) * 235), 1);
}

TEST(SkyProjection, DotRadiusShrinksToNothingFromMagnitudeSix)
{
    const struct {
        double magnitude;
        int radius;
    } cases[] = {{-7, 13}, {-1.46, 7}, {0, 6}, {5, 1}, {5.9, 0}, {6, 0}, {6.5, 0}, {7, -1}};
    for (auto c : cases) EXPECT_EQ(charts::DotRadius(c.magnitude), c.radius) << c.magnitude;
}

TEST(StarChart, SunHasRadiusThirteenAtBothScalesWhileMarginsAndFontsDouble)
{
    static ShippedStars stars;
    // Midsummer noon at Wenzhou: the Sun stands high in the south.
    const double noon = platform::EncodeDate(2026, 6, 21) + platform::EncodeTime(12, 0, 0, 0);
    int labelRows[3] = {};
    for (int s : {1, 2}) {
        platform::Bitmap32 picture = Chart(stars.chart, noon, s);
        const charts::SkyProjection& p = stars.chart.projection;
        EXPECT_EQ(p.radius, 250 * s - 15 * s);
        EXPECT_EQ(p.cx, 250 * s);
        EXPECT_EQ(p.cy, 657 * s / 2);
        // Horizon circle 15·s from the left edge.
        EXPECT_EQ(picture.Pixel(15 * s, p.cy), charts::kBlack) << s;
        EXPECT_EQ(picture.Pixel(15 * s - 1, p.cy), charts::kWhite) << s;

        const charts::Body& sun = stars.chart.bodies[0];
        charts::SkyPoint pt = charts::ProjectSky(p, sun.rightAscension, sun.declination);
        ASSERT_TRUE(pt.aboveHorizon);
        // Disc of radius 13 (its box excludes the right edge), a gap, then the ray at 0°
        // from r + 2 to r + 8: the same in pixels at both scales.
        EXPECT_EQ(picture.Pixel(pt.x + 12, pt.y), charts::kOlive) << s;
        EXPECT_EQ(picture.Pixel(pt.x - 13, pt.y), charts::kOlive) << s;
        EXPECT_NE(picture.Pixel(pt.x + 14, pt.y), charts::kOlive) << s;
        EXPECT_EQ(picture.Pixel(pt.x + 17, pt.y), charts::kOlive) << s;
        EXPECT_NE(picture.Pixel(pt.x + 23, pt.y), charts::kOlive) << s;
        // Height of the blue label "东" at the left edge (its edges are smoothed: bluish).
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < 10 * s; ++x) {
                const platform::Color c = picture.Pixel(x, y);
                if (platform::BlueOf(c) > 160 && platform::RedOf(c) < 160) {
                    ++labelRows[s];
                    break;
                }
            }
    }
    EXPECT_GT(labelRows[1], 8);
    EXPECT_NEAR(labelRows[2], 2 * labelRows[1], 2); // font of 24 points against 12
}

TEST(StarChart, MoonSymbolShowsThePhase)
{
    const int x = 30, y = 30, r = 13;
    const struct {
        const char* what;
        double elongation;
        std::vector<std::pair<int, int>> ink, blank; // offsets from the centre
    } cases[] = {
        // Quarters: a half outline and a straight terminator down the middle.
        {"first quarter",
         kPi / 2,
         {{0, 0}, {0, -8}, {0, 8}, {r - 1, 0}},
         {{-r, 0}, {-5, 0}, {5, 0}}},
        {"last quarter", -kPi / 2, {{0, 0}, {0, 8}, {-r, 0}}, {{r - 1, 0}, {-5, 0}, {5, 0}}},
        {"near quarter, still straight", kPi / 2 + 0.1, {{0, 0}, {0, 8}}, {{-5, 0}, {5, 0}}},
        // Waxing crescent: terminator bulges towards the lit right limb, at r - v = 11.
        {"waxing crescent", 0.6, {{11, 0}, {r - 1, -3}}, {{0, 0}, {-r, 0}, {-5, 0}}},
        // Waxing gibbous: terminator on the far side, at r - v = -10.
        {"waxing gibbous", 2.5, {{-10, 0}, {r - 1, 0}}, {{0, 0}, {-r, 0}}},
        // Waning crescent: the mirror image.
        {"waning crescent", -0.6, {{-11, 0}, {-r, -3}}, {{0, 0}, {r - 1, 0}}},
        // Full: the terminator circle is the disc itself.
        {"full", kPi, {{-r, 0}, {r - 1, 0}}, {{0, 0}}},
    };
    for (const auto& c : cases) {
        platform::Bitmap32 b(60, 60);
        b.Fill(charts::kWhite);
        platform::Canvas canvas(b);
        canvas.pen = {charts::kOlive, 1, platform::PenStyle::Solid};
        canvas.brush.style = platform::BrushStyle::Clear;
        charts::DrawMoonSymbol(canvas, x, y, r, c.elongation);
        for (auto [dx, dy] : c.ink)
            EXPECT_TRUE(InkNear(b, x + dx, y + dy)) << c.what << " ink at " << dx << "," << dy;
        for (auto [dx, dy] : c.blank)
            EXPECT_EQ(b.Pixel(x + dx, y + dy), charts::kWhite)
                << c.what << " blank at " << dx << "," << dy;
    }
}

TEST(StarChart, BrokenFiguresStillShowStarsAndBodies)
{
    static ShippedStars stars;
    TempDir dir;
    // A name token of 22 characters breaks the figure file.
    dir.Write("zx.dat", charts::ScrambleFigures("ABCDEFGHIJKLMNOPQRSTUV 1 1 2\n"));
    charts::SkyChart broken =
        charts::BuildSkyChart(kData / "xzcn.dat", dir.Path() / "zx.dat", stars.catalog);
    ASSERT_EQ(broken.figureCount, -1);

    const double evening = platform::EncodeDate(2026, 1, 15) + platform::EncodeTime(21, 0, 0, 0);
    platform::Bitmap32 good = Chart(stars.chart, evening, 1);
    platform::Bitmap32 withoutFigures = Chart(broken, evening, 1, &stars.catalog);
    platform::Bitmap32 bare = Chart(broken, evening, 1);
    const int inside[] = {20, 100, 480, 560};
    auto black = [&](const platform::Bitmap32& b) {
        return CountColour(b, charts::kBlack, inside[0], inside[1], inside[2], inside[3]);
    };
    // No constellation lines or names, but the stars as dots and the bodies as usual.
    EXPECT_GT(CountColour(good, charts::kGrey), 500);
    EXPECT_EQ(CountColour(withoutFigures, charts::kGrey), 0);
    EXPECT_EQ(CountColour(withoutFigures, charts::kSilver), 0);
    EXPECT_GT(black(withoutFigures), black(bare) + 300);
    EXPECT_GT(CountColour(withoutFigures, charts::kOlive), 50);
    EXPECT_EQ(CountColour(withoutFigures, charts::kOlive), CountColour(bare, charts::kOlive));

    // A truncated catalogue keeps its whole records and the chart draws what it has.
    const std::string bytes = *platform::ReadFileBytes(kData / "xs.dat");
    charts::StarCatalog truncated =
        charts::StarCatalogFromBytes(std::string_view(bytes).substr(0, 16 * 40 + 7));
    EXPECT_EQ(truncated.records.size(), 40u);
    platform::Bitmap32 few = Chart(broken, evening, 1, &truncated);
    EXPECT_GE(black(few), black(bare));
    EXPECT_LT(black(few), black(withoutFigures));
}
