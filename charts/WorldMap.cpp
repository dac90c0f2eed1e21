#include "charts/WorldMap.h"

#include <optional>

#include "platform/Jpeg.h"

namespace charts {
namespace {

// Each target pixel copies the source pixel at the proportional position; for example, scaling
// from 1500 wide to 750, x = 10 reads source column 20. The products go through long long so that
// large pictures do not overflow int.
platform::Bitmap32 ScaleNearest(const platform::Bitmap32& source, int width, int height)
{
    platform::Bitmap32 out(width, height);
    for (int y = 0; y < height; ++y) {
        const platform::Color* from = source.ScanLine(int((long long)y * source.Height() / height));
        platform::Color* to = out.ScanLine(y);
        for (int x = 0; x < width; ++x) to[x] = from[(long long)x * source.Width() / width];
    }
    return out;
}

} // namespace

platform::Bitmap32 StandInMap()
{
    const platform::Color sea = platform::Rgb(24, 52, 96);
    const platform::Color grid = platform::Rgb(60, 90, 140);
    platform::Bitmap32 map(kMapWidth, kMapHeight);
    map.Fill(sea);
    // Same projection as the overlay: x = (lon + 180) · 749 / 360, y = (90 − lat) · 374 / 180.
    for (int lon = -180; lon <= 180; lon += 30) {
        // lon = 180 gives 749 and lat = −90 gives 374, so the edge lines fall on the last column
        // and the last row.
        int x = int((lon + 180) * (kMapWidth - 1) / 360.0);
        for (int y = 0; y < kMapHeight; ++y) map.SetPixel(x, y, grid);
    }
    for (int lat = -90; lat <= 90; lat += 30) {
        int y = int((90 - lat) * (kMapHeight - 1) / 180.0);
        for (int x = 0; x < kMapWidth; ++x) map.SetPixel(x, y, grid);
    }
    return map;
}

WorldMap LoadWorldMap(const std::filesystem::path& path)
{
    WorldMap map;
    std::optional<platform::Bitmap32> image = platform::DecodeJpeg(path, &map.error);
    if (!image) {
        map.image = StandInMap();
        return map;
    }
    map.decoded = true;
    if (image->Width() == kMapWidth && image->Height() == kMapHeight)
        map.image = std::move(*image);
    else
        map.image = ScaleNearest(*image, kMapWidth, kMapHeight);
    return map;
}

} // namespace charts
