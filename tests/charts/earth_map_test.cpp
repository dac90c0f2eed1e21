#include <gtest/gtest.h>

#include <cmath>

#include "ChartFixture.h"
#include "charts/EarthMap.h"
#include "charts/WorldMap.h"
#include "platform/DateValue.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kWm = charts::kMapWidth - 1, kHm = charts::kMapHeight - 1;

int X(double lonDeg)
{
    return int((lonDeg * kPi / 180 + kPi) * kWm / (2 * kPi));
}
int Y(double latDeg)
{
    return int((kPi / 2 - latDeg * kPi / 180) * kHm / kPi);
}

double Wrap180(double deg)
{
    while (deg > 180) deg -= 360;
    while (deg <= -180) deg += 360;
    return deg;
}

// The map at a local time (zone 8) over the plain stand-in picture, no station.
platform::Bitmap32 Map(double local, const platform::Bitmap32& base)
{
    tracking::TrackingState state;
    PrepareStation(state, false);
    platform::Bitmap32 frame(charts::kMapWidth, charts::kMapHeight);
    platform::Canvas canvas(frame);
    charts::MapLayers layers;
    charts::DrawWorldMap(canvas, base, layers, state, local, "", 0);
    return frame;
}

bool Night(const platform::Bitmap32& frame, const platform::Bitmap32& base, double lonDeg,
           double latDeg)
{
    const int x = X(lonDeg), y = Y(latDeg);
    const platform::Color p = base.Pixel(x, y);
    EXPECT_TRUE(frame.Pixel(x, y) == p || frame.Pixel(x, y) == ((p >> 1) & 0x7F7F7Fu))
        << lonDeg << "," << latDeg;
    return frame.Pixel(x, y) != p;
}

} // namespace

TEST(EarthMap, BoundaryAtThePolesOnlyNearAnEquinox)
{
    double lon = 99;
    // At the poles the boundary has a point only within 0.001 rad of an equinox, at the
    // longitude equal to the declination's value.
    EXPECT_TRUE(charts::BoundaryLongitude(kPi / 2, 0.0005, 1.0, true, lon));
    EXPECT_EQ(lon, 0.0005);
    EXPECT_TRUE(charts::BoundaryLongitude(-kPi / 2, -0.0009, 1.0, false, lon));
    EXPECT_EQ(lon, -0.0009);
    EXPECT_FALSE(charts::BoundaryLongitude(kPi / 2, 0.01, 1.0, true, lon));
    // On the equator the boundary is a quarter turn from the sub-solar meridian.
    ASSERT_TRUE(charts::BoundaryLongitude(0, 0.4, 1.0, true, lon));
    EXPECT_NEAR(lon, 1.0 + kPi / 2, 1e-12);
    ASSERT_TRUE(charts::BoundaryLongitude(0, 0.4, 1.0, false, lon));
    EXPECT_NEAR(lon, 1.0 - kPi / 2, 1e-12);
    // Polar day: no boundary on a parallel wholly lit.
    EXPECT_FALSE(charts::BoundaryLongitude(80 * kPi / 180, 0.4, 1.0, true, lon));

    // A declination of exactly 0 counts as northern: closed along the bottom edge.
    std::vector<platform::Point> polygon;
    charts::NightPolygon({0.5, 0.0}, kWm, kHm, polygon);
    ASSERT_GE(polygon.size(), 4u);
    const size_t n = polygon.size();
    EXPECT_EQ(polygon[n - 3], (platform::Point{kWm, kHm}));
    EXPECT_EQ(polygon[n - 2], (platform::Point{0, kHm}));
    EXPECT_EQ(polygon[n - 1], polygon[0]);
    EXPECT_EQ(polygon[0].x, 0);
    EXPECT_EQ(polygon[n - 4].x, kWm);
    charts::NightPolygon({0.5, -0.1}, kWm, kHm, polygon);
    EXPECT_EQ(polygon[polygon.size() - 3], (platform::Point{kWm, 0}));
}

TEST(EarthMap, NightSideAtSolsticesAndEquinox)
{
    const platform::Bitmap32 base = charts::StandInMap();
    // 12:00 UTC: the Sun over Greenwich, give or take the equation of time.
    const double juneNoonUtc =
        platform::EncodeDate(2026, 6, 21) + platform::EncodeTime(20, 0, 0, 0);
    const charts::SubSolar june = charts::SubSolarPoint(juneNoonUtc - 8.0 / 24);
    EXPECT_NEAR(june.declination * 180 / kPi, 23.44,
                0.01);                             // obliquity of the series, at the solstice
    EXPECT_NEAR(june.longitude * 180 / kPi, 0, 1); // equation of time under 2 minutes
    platform::Bitmap32 frame = Map(juneNoonUtc, base);
    EXPECT_FALSE(Night(frame, base, 0, 0));
    EXPECT_FALSE(Night(frame, base, 0, 80));
    EXPECT_FALSE(Night(frame, base, 179, 75)); // midnight Sun
    EXPECT_TRUE(Night(frame, base, 179, 0));
    EXPECT_TRUE(Night(frame, base, 0, -75)); // polar night
    EXPECT_TRUE(Night(frame, base, -179, 60));

    const double december = platform::EncodeDate(2026, 12, 21) + platform::EncodeTime(20, 0, 0, 0);
    frame = Map(december, base);
    EXPECT_TRUE(Night(frame, base, 0, 75));
    EXPECT_FALSE(Night(frame, base, 0, -80));
    EXPECT_FALSE(Night(frame, base, 179, -75));
    EXPECT_TRUE(Night(frame, base, 179, 0));

    // March equinox 2026 (14:46 UTC): the boundary runs along two meridians.
    const double equinox = platform::EncodeDate(2026, 3, 20) + platform::EncodeTime(22, 46, 0, 0);
    const charts::SubSolar sun = charts::SubSolarPoint(equinox - 8.0 / 24);
    EXPECT_LT(std::fabs(sun.declination), 0.001);
    frame = Map(equinox, base);
    const double lonS = sun.longitude * 180 / kPi;
    for (double lat : {-60.0, 0.0, 60.0}) {
        EXPECT_FALSE(Night(frame, base, Wrap180(lonS + 85), lat)) << lat;
        EXPECT_TRUE(Night(frame, base, Wrap180(lonS + 95), lat)) << lat;
        EXPECT_FALSE(Night(frame, base, Wrap180(lonS - 85), lat)) << lat;
        EXPECT_TRUE(Night(frame, base, Wrap180(lonS - 95), lat)) << lat;
    }
}

TEST(EarthMap, TrackCrossingTheDateLineDrawsNoLineAcrossTheMap)
{
    charts::GroundTrack track;
    const double lons[] = {170, 174, 178, -178, -174, -170};
    for (double lon : lons) {
        track.longitude[size_t(track.count)] = lon * kPi / 180;
        track.latitude[size_t(track.count)] = (10 + track.count) * kPi / 180;
        ++track.count;
    }
    platform::Bitmap32 line(charts::kMapWidth, charts::kMapHeight),
        dots(charts::kMapWidth, charts::kMapHeight);
    for (platform::Bitmap32* b : {&line, &dots}) {
        platform::Canvas canvas(*b);
        canvas.pen = {0xFFFFFF, 1, platform::PenStyle::Solid};
        canvas.brush = {0xFFFFFF, platform::BrushStyle::Solid};
        if (b == &line)
            charts::DrawTrackLine(canvas, track, kWm, kHm);
        else
            charts::DrawTrackDots(canvas, track, kWm, kHm);
    }
    // Both pieces are drawn, nothing in between.
    EXPECT_GT(CountColour(line, 0xFFFFFF, X(169), 0, kWm, kHm), 5);
    EXPECT_GT(CountColour(line, 0xFFFFFF, 0, 0, X(-169), kHm), 5);
    EXPECT_EQ(CountColour(line, 0xFFFFFF, X(-160), 0, X(160), kHm), 0);
    // Every dot of the future track is there, on both sides.
    for (double lon : lons)
        EXPECT_TRUE(CountColour(dots, 0xFFFFFF, X(lon) - 2, 0, X(lon) + 1, kHm) > 0) << lon;
}

TEST(EarthMap, GroundTrackKeepsPointsAboutADegreeApartForAnHour)
{
    tracking::TrackingState state;
    PrepareStation(state);
    const double utc = platform::EncodeDate(2026, 9, 18) + platform::EncodeTime(12, 0, 0, 0);
    charts::GroundTrack past, future;
    charts::ComputeGroundTrack(*state.sgp4, utc, false, past);
    charts::ComputeGroundTrack(*state.sgp4, utc, true, future);
    // At 390 km the station covers about 4 degrees of arc a step: every position is kept.
    EXPECT_EQ(past.count, charts::kTrackPoints);
    EXPECT_EQ(future.count, charts::kTrackPoints);
    EXPECT_EQ(future.positions, charts::kTrackPoints);
    EXPECT_EQ(past.longitude[0], future.longitude[0]);
    EXPECT_EQ(past.latitude[0], future.latitude[0]);

    // The whole map with the station: the sub-point is green, the track white.
    const platform::Bitmap32 base = charts::StandInMap();
    platform::Bitmap32 frame(charts::kMapWidth, charts::kMapHeight);
    platform::Canvas canvas(frame);
    charts::MapLayers layers;
    charts::DrawWorldMap(canvas, base, layers, state, utc + 8 / 24.0, "2026/9/18 20:00:00", 0);
    const int x = int((future.longitude[0] + kPi) * kWm / (2 * kPi));
    const int y = int((kPi / 2 - future.latitude[0]) * kHm / kPi);
    // The green disc of radius 10 around it; the first future dot covers its middle.
    EXPECT_EQ(frame.Pixel(x + 6, y), platform::Rgb(0, 128, 0));
    EXPECT_EQ(frame.Pixel(x - 7, y), platform::Rgb(0, 128, 0));
    EXPECT_GT(CountColour(frame, 0xFFFFFF), 600);
    EXPECT_EQ(charts::ModeCaption(1), "预报 5倍速");
    EXPECT_EQ(charts::ModeCaption(4), "");
}
