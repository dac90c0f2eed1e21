#include <gtest/gtest.h>

#include "TempDir.h"
#include "charts/WorldMap.h"
#include "platform/Jpeg.h"

namespace {

// Pixel of a longitude and latitude in degrees, by the map projection of the overlay.
platform::Color At(const platform::Bitmap32& map, double lonDeg, double latDeg)
{
    // Longitude −180 goes to column 0 and +180 to the last column, kMapWidth − 1. On a 750-wide
    // map, longitude 0 lands at int(180·749/360) = 374.
    int x = int((lonDeg + 180) * (charts::kMapWidth - 1) / 360);
    // Latitude +90 is row 0 and −90 the last row, so south grows downward.
    int y = int((90 - latDeg) * (charts::kMapHeight - 1) / 180);
    return map.Pixel(x, y);
}

} // namespace

TEST(WorldMap, ShippedMapDecodesAndLinesUpWithTheProjection)
{
    charts::WorldMap map = charts::LoadWorldMap(std::filesystem::path(TQ_DATA_DIR) / "e.jpg");
    ASSERT_TRUE(map.decoded) << map.error;
    ASSERT_EQ(map.image.Width(), 750);
    ASSERT_EQ(map.image.Height(), 375);
    // Open sea is blue; the Sahara and central Australia are desert brown.
    for (auto [lon, lat] : {std::pair{-150.0, 0.0}, {-30.0, -30.0}, {75.0, -20.0}}) {
        // Comparing blue against red, rather than checking exact colours, tolerates the small
        // shifts that JPEG decoding brings.
        platform::Color c = At(map.image, lon, lat);
        EXPECT_GT(platform::BlueOf(c), platform::RedOf(c)) << lon << "," << lat;
    }
    for (auto [lon, lat] : {std::pair{15.0, 24.0}, {132.0, -25.0}}) {
        platform::Color c = At(map.image, lon, lat);
        EXPECT_GT(platform::RedOf(c), platform::BlueOf(c)) << lon << "," << lat;
    }
}

TEST(WorldMap, MissingOrBrokenMapGivesTheStandInAndAnError)
{
    TempDir dir;
    // The first path names no file; the second is written with broken contents. Both must fail in
    // the same way.
    for (auto path : {dir.Path() / "none.jpg", dir.Write("e.jpg", "\xFF\xD8\xFF\xE0 broken")}) {
        charts::WorldMap map = charts::LoadWorldMap(path);
        EXPECT_FALSE(map.decoded);
        EXPECT_FALSE(map.error.empty());
        ASSERT_EQ(map.image.Width(), charts::kMapWidth);
        ASSERT_EQ(map.image.Height(), charts::kMapHeight);
        EXPECT_EQ(map.image.Pixel(100, 100), charts::StandInMap().Pixel(100, 100));
    }
}

TEST(WorldMap, MapOfAnotherSizeIsScaledToTheMapArea)
{
    TempDir dir;
    // Columns 0 to 187 are black and the rest white. Scaled about twice, column 100 comes from
    // about 50 and column 650 from about 325. Both are far from the seam, so smoothing and
    // compression there cannot reach them.
    platform::Bitmap32 half(375, 188);
    for (int y = 0; y < half.Height(); ++y)
        for (int x = 0; x < half.Width(); ++x)
            half.SetPixel(x, y, x < 188 ? platform::Rgb(0, 0, 0) : platform::Rgb(255, 255, 255));
    // The picture goes through EncodeJpeg so that loading uses the real decoder.
    ASSERT_TRUE(platform::EncodeJpeg(half, dir.Path() / "e.jpg"));
    charts::WorldMap map = charts::LoadWorldMap(dir.Path() / "e.jpg");
    ASSERT_TRUE(map.decoded);
    EXPECT_EQ(map.image.Width(), 750);
    EXPECT_EQ(map.image.Height(), 375);
    EXPECT_LT(platform::RedOf(map.image.Pixel(100, 200)), 30);  // western half stays dark
    EXPECT_GT(platform::RedOf(map.image.Pixel(650, 200)), 225); // eastern half stays light
}
