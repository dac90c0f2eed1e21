#include <gtest/gtest.h>

#include <cmath>

#include "ChartFixture.h"
#include "TempDir.h"
#include "charts/ForecastPicture.h"
#include "charts/SkyDrawing.h"
#include "charts/TransitView.h"
#include "platform/DateValue.h"
#include "platform/Jpeg.h"
#include "platform/Text.h"
#include "predict/PassSearch.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMs = 1.0 / 86400000.0;

double Local(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return platform::EncodeDate(y, mo, d) + platform::EncodeTime(h, mi, s, ms);
}

// The UTC instant of a clock reading at the test site (UTC+8).
orbit::DateTime At(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return orbit::DateTime(y, mo, d, h, mi, s, ms * 1000).AddHours(-8);
}

struct Picture {
    tracking::TrackingState tracking;
    charts::SkyChart sky;
    charts::ChartState state{tracking, sky};
    predict::EventLists list;
    explicit Picture(bool withObjects = true)
    {
        PrepareStation(tracking, withObjects);
        state.events = &list;
        state.now = Local(2026, 9, 18, 9, 0, 0);
        state.elementDateText = "2026/9/18";
    }
    predict::PassEvent& AddPass() { return list.passes.emplace_back(); }
    predict::TransitEvent& AddTransit() { return list.transits.emplace_back(); }
    predict::NearbyCrossing& AddCrossing() { return list.nearby.emplace_back(); }
};

// A visible evening pass of 2026-09-18 as the pass list gives it.
predict::PassEvent EveningPass(double peakElevationDeg, double rangeKm)
{
    predict::PassEvent r;
    r.rise = At(2026, 9, 18, 18, 47, 0);
    r.shownStart = At(2026, 9, 18, 18, 50, 26);
    r.peak = At(2026, 9, 18, 18, 51, 27);
    r.shownEnd = At(2026, 9, 18, 18, 52, 29);
    r.set = At(2026, 9, 18, 18, 55, 0);
    r.peakElevation = peakElevationDeg * kPi / 180;
    r.peakRangeKm = rangeKm;
    r.visible = true;
    return r;
}

} // namespace

// The picture's transit times read as the lists': local, to the hundredth, rounded; the
// duration is that of the shown times.
TEST(ForecastTexts, TransitTimesToTheHundredthAsTheLists)
{
    const orbit::Zone beijing = orbit::Zone::Fixed(8 * 60);
    const orbit::DateTime a = orbit::DateTime(2026, 9, 22, 23, 28, 26).AddMicroseconds(45000);
    EXPECT_EQ(charts::TransitTimeLine(true, a, a.AddMicroseconds(600000), beijing),
              "凌日时间:7:28:26.05-7:28:26.65 总时长:0.60秒");
    EXPECT_EQ(
        charts::TransitTimeLine(false, a.AddMicroseconds(-1), a.AddMicroseconds(1394000), beijing),
        "凌月时间:7:28:26.04-7:28:27.44 总时长:1.40秒");
    EXPECT_EQ(charts::TimeWithMilliseconds(Local(2026, 1, 2, 13, 4, 5, 7)), "13:04:05.007");
}

TEST(ForecastTexts, NearbyRowTooFarOnlyBeyondOneHundredKilometres)
{
    Picture p;
    p.state.viewMode = charts::kForecastReplay;
    p.state.listKind = charts::ListKind::Lunar;
    for (auto [km, tooFar] : {std::pair{100.0, false}, {100.001, true}, {12.0, false}}) {
        p.list.Clear();
        predict::NearbyCrossing& r = p.AddCrossing();
        r.time = At(2026, 9, 21, 15, 58, 9);
        r.latitudeDeg = 29.5;
        r.longitudeDeg = 121.25;
        r.groundDistanceKm = km;
        p.state.selectedRow = 0;
        const charts::ForecastTexts t = charts::ComposeForecastTexts(p.state, 0, false);
        EXPECT_EQ(t.title, "中国空间站附近凌月模拟2026-09-21");
        ASSERT_EQ(t.details.size(), tooFar ? 2u : 1u) << km;
        EXPECT_EQ(t.details[0].text, "最近中心点经纬度:121.250000,29.500000");
        EXPECT_EQ(t.mapLink, "点此查看凌月路径地图");
    }
    // Drawing the nearby row shows the path-map line; a pass picture clears it again.
    platform::Bitmap32 b(charts::kPictureWidth, charts::kPictureHeight);
    platform::Canvas canvas(b);
    charts::DrawForecastTexts(canvas, b.Width(), b.Height(), 0, false, 1, p.state);
    EXPECT_TRUE(p.state.mapPageLinkShown);
    p.state.listKind = charts::ListKind::Passes;
    p.list.passes.push_back(EveningPass(40, 400));
    p.list.passes.back().peak = At(2026, 9, 21, 15, 58, 9);
    charts::DrawForecastTexts(canvas, b.Width(), b.Height(), 0, false, 1, p.state);
    EXPECT_FALSE(p.state.mapPageLinkShown);
    EXPECT_EQ(p.state.pictureTitle, "中国空间站过境预报2026-09-21");
}

TEST(ForecastTexts, PassLines)
{
    Picture p;
    p.state.viewMode = charts::kForecastReplay;
    // The Sun as the chart at the stretch's start placed it (12 degrees below the horizon
    // or so at 18:50 in September): the sky is dark enough, the pass low.
    platform::Bitmap32 b(charts::kPictureWidth, charts::kPictureHeight);
    platform::Canvas canvas(b);
    charts::DrawSkyArea(canvas, b.Width(), b.Height(), Local(2026, 9, 18, 18, 50, 26), 1, p.state);

    // Not visible: the observer line and the full pass times only.
    predict::PassEvent& hidden = p.AddPass();
    hidden = EveningPass(63, 420);
    hidden.visible = false;
    charts::ForecastTexts t = charts::ComposeForecastTexts(p.state, 0, false);
    ASSERT_EQ(t.details.size(), 2u);
    EXPECT_EQ(t.details[0].text, "观测点位置:温州 同城有效");
    EXPECT_EQ(t.details[1].text, "过境时间:2026/9/18 18:47:00-2026/9/18 18:55:00 不可见");
    EXPECT_TRUE(t.details[1].second.empty());
    EXPECT_TRUE(t.credit);
    EXPECT_EQ(t.footer.back().text, "根据CelesTrak发布的轨道参数计算得到");

    // Visible: the greatest elevation, rounded to whole degrees, must exceed 45 for
    // " 肉眼可见".
    const struct {
        double elevationDeg;
        bool nakedEye;
    } cases[] = {{45.4, false}, {45.6, true}};
    for (auto c : cases) {
        p.list.passes[0] = EveningPass(c.elevationDeg, 400);
        t = charts::ComposeForecastTexts(p.state, 0, true);
        EXPECT_EQ(t.title, "中国空间站过境预报2026-09-18");
        ASSERT_GE(t.details.size(), 3u);
        EXPECT_EQ(t.details[1].text, "可见范围:18:50:26-18:52:29");
        // -2 + 5 log10(400/300)... as the tracking state computes it, rounded to hundredths.
        const double m = std::round(tracking::ApparentMagnitude(-2.0, 400) * 100) * 0.01;
        EXPECT_EQ(t.details[1].second.find("亮度:" + platform::FloatToText(m) + "等") !=
                      std::string::npos,
                  true);
        EXPECT_EQ(
            t.details[1].second.rfind(
                "最高仰角:18:51:27 高度:" + std::to_string(std::lround(c.elevationDeg)) + "°", 0),
            0u);
        EXPECT_EQ(t.details[1].second.find(" 肉眼可见") != std::string::npos, c.nakedEye)
            << c.elevationDeg;
        EXPECT_EQ(t.details[2].text.rfind("日落时间:18:", 0), 0u) << t.details[2].text;
    }
}

TEST(TransitView, PathInsideOnePixelIsOnePointWithTheArrowAlongZero)
{
    // The arrowhead of a single point: U = V, the barbs at ±30° around angle 0.
    std::vector<platform::Point> one{{50, 50}};
    platform::Bitmap32 b(100, 100);
    b.Fill(charts::kWhite);
    platform::Canvas canvas(b);
    canvas.pen = {charts::kBlack, 1, platform::PenStyle::Solid};
    charts::DrawArrowhead(canvas, one, 0, 0, 1);
    EXPECT_TRUE(InkNear(b, 57, 46)); // towards (63, 42)
    EXPECT_TRUE(InkNear(b, 57, 54)); // towards (63, 58)
    EXPECT_EQ(CountColour(b, charts::kBlack, 0, 0, 48, 99), 0);

    // A solar transit row of zero length gives one track point.
    Picture p;
    p.state.viewMode = charts::kSolarReplay;
    p.state.listKind = charts::ListKind::Solar;
    predict::TransitEvent& r = p.AddTransit();
    r.start = r.end = r.middle = At(2026, 9, 23, 7, 28, 27, 80);
    p.state.selectedRow = 0;
    platform::Bitmap32 pic(charts::kPictureWidth, charts::kPictureHeight);
    platform::Canvas pc(pic);
    charts::DrawEventTrack(pc, 250, 328, 190, 0, true, 1, p.state);
    EXPECT_EQ(p.state.track.size(), 1u);
}

TEST(TransitView, MarkerTextsDoNotScaleAndTheStationIsDrawnOnlyAboveTheHorizon)
{
    Picture p;
    p.state.viewMode = charts::kRealTime;
    const double t = Local(2026, 9, 18, 17, 14, 52); // culmination of a 64° pass
    ASSERT_GT(charts::StationElevation(p.state, t), 1.0);
    EXPECT_LT(charts::StationElevation(p.state, t + 0.1), 0);
    platform::Bitmap32 b(charts::kPictureWidth, charts::kPictureHeight);
    b.Fill(charts::kWhite);
    platform::Canvas canvas(b);
    charts::DrawStationMarker(canvas, t + 0.1, 250, 328, 235, -1, p.state);
    EXPECT_EQ(CountColour(b, charts::kGreen), 0);
    charts::DrawStationMarker(canvas, t, 250, 328, 235, -1, p.state);
    EXPECT_GT(CountColour(b, charts::kGreen), 80);
    EXPECT_EQ(CountColour(b, charts::kWhite) + CountColour(b, charts::kGreen),
              b.Width() * b.Height()); // no texts

    // With a row the texts go right-aligned from the chart's top right corner at size 9,
    // whatever the chart's radius.
    p.state.viewMode = charts::kForecastReplay;
    p.AddPass() = EveningPass(64, 400);
    p.state.selectedRow = 0;
    int rows[2] = {};
    for (int i = 0; i < 2; ++i) {
        platform::Bitmap32 pic(1000, 1000);
        pic.Fill(charts::kWhite);
        platform::Canvas pc(pic);
        const int R = i == 0 ? 235 : 470;
        charts::DrawStationMarker(pc, t, 500, 500, R, 0, p.state);
        // Text ink: anything neither white nor the marker's green.
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 1000; ++x)
                if (pic.Pixel(x, y) != charts::kWhite && pic.Pixel(x, y) != charts::kGreen) {
                    ++rows[i];
                    break;
                }
    }
    EXPECT_GT(rows[0], 20);
    EXPECT_EQ(rows[0], rows[1]);
}

TEST(ForecastPicture, SavedPicturesHaveTheirSizes)
{
    Picture p;
    const platform::Bitmap32 about = charts::MakeAboutPicture();
    ASSERT_EQ(about.Width(), 96);
    ASSERT_EQ(about.Height(), 90);
    p.state.aboutPicture = &about;
    auto c = predict::ContextOf(p.tracking);
    p.list.passes = predict::PassSearch(c, At(2026, 9, 18, 0, 0, 0), predict::kSearchDays, true);
    ASSERT_GT(p.list.passes.size(), 0u);

    platform::Bitmap32 shown(charts::kPictureWidth, charts::kPictureHeight);
    platform::Canvas canvas(shown);
    platform::Bitmap32 doubleSize;
    TempDir dir;
    const struct {
        int mode;
        int width, height;
    } cases[] = {{charts::kForecastReplay, 1000, 1314},
                 {charts::kRealTime, 500, 657},
                 {charts::kSolarReplay, 500, 657}};
    for (auto k : cases) {
        p.state.viewMode = k.mode;
        p.state.selectedRow = k.mode == charts::kRealTime ? -1 : 0;
        charts::DrawPictureArea(canvas, p.state.Local(p.list.passes[0].shownStart), p.state);
        const std::filesystem::path file = dir.Path() / ("p" + std::to_string(k.mode) + ".jpg");
        ASSERT_TRUE(charts::SavePicture(p.state, shown, doubleSize, file));
        std::optional<platform::Bitmap32> back = platform::DecodeJpeg(file);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Width(), k.width) << k.mode;
        EXPECT_EQ(back->Height(), k.height) << k.mode;
    }
    // The pass picture: the credit picture stretched to twice its size in the corner.
    p.state.viewMode = charts::kForecastReplay;
    p.state.selectedRow = 0;
    const platform::Bitmap32& saved = charts::PictureToSave(p.state, shown, doubleSize);
    EXPECT_EQ(&saved, &doubleSize);
    EXPECT_EQ(saved.Pixel(999, 1313), about.Pixel(95, 89));
    EXPECT_EQ(saved.Pixel(1000 - 192, 1314 - 180), about.Pixel(0, 0));
    EXPECT_EQ(saved.Pixel(1000 - 193, 1314 - 180), charts::kWhite);
    EXPECT_EQ(charts::SuggestedFileName(p.state),
              "中国空间站过境预报" +
                  platform::FormatDateTime("yyyy-mm-dd", p.state.Local(p.list.passes[0].peak)) +
                  "_温州");
    // Names from the network and the user are cleaned as for every other file name.
    p.state.pictureTitle = "CSS/../天和";
    p.state.tracking.siteCity = "a:b\x1b";
    EXPECT_EQ(charts::SuggestedFileName(p.state), "CSS___天和_a_b_");
    // Real time keeps the picture as shown.
    p.state.viewMode = charts::kRealTime;
    EXPECT_EQ(&charts::PictureToSave(p.state, shown, doubleSize), &shown);

    // A path that cannot be written is reported, not thrown.
    std::string error;
    EXPECT_FALSE(charts::SavePicture(p.state, shown, doubleSize,
                                     dir.Path() / "no" / "such" / "x.jpg", &error));
    EXPECT_FALSE(error.empty());
}

TEST(ForecastPicture, EveryModeDrawsWithoutTrackingObjects)
{
    Picture p(false);
    const predict::PassEvent& r = p.AddPass() = EveningPass(50, 500);
    const double start = p.state.Local(r.shownStart);
    platform::Bitmap32 shown(charts::kPictureWidth, charts::kPictureHeight);
    platform::Canvas canvas(shown);
    for (int mode : {0, 1, 2, 3, 7}) {
        p.state.viewMode = mode;
        p.state.selectedRow = mode == 0 ? -1 : 0;
        charts::DrawPictureArea(canvas, start, p.state);
        EXPECT_TRUE(std::isnan(charts::StationElevation(p.state, start)));
    }
    EXPECT_TRUE(p.state.track.empty());
}
