// Writes the map pages that the command line cannot make yet, for the browser tests:
//   write_fixture_pages TILE_URL_TEMPLATE OUT_FOLDER
// bands.htm: a lunar crossing with a path band and an uncertainty band;
// antimeridian.htm: a solar crossing whose line crosses 180 degrees of longitude.
#include "mappages/TransitMap.h"
#include "platform/DateValue.h"
#include "tracking/LocalTime.h"

#include <cstdio>
#include <filesystem>

namespace {

predict::CentreLine Run(double lon, double lat, double dLon, double dLat, int n, double start)
{
    predict::CentreLine line;
    for (int i = 0; i < n; ++i) {
        predict::CentreLinePoint p;
        p.longitude = lon + dLon * i;
        if (p.longitude > 180) p.longitude -= 360;
        p.latitude = lat + dLat * i;
        p.altitude = 40.6 - 0.2 * i;
        p.time = tracking::FromDateValue(start + i / 86400.0); // the pages' zone is UTC
        line.Append(p);
    }
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_fixture_pages TILE_URL_TEMPLATE OUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path out = argv[2];
    mappages::PageSettings settings;
    settings.webAddress = "http://localhost";
    settings.tiles = {argv[1], "Test tiles"};
    const double start = platform::EncodeDate(2026, 9, 24) + platform::EncodeTime(21, 14, 3, 0);

    settings.site = {116.39, 39.91, {}};
    settings.kind = mappages::TransitKind::Lunar;
    const auto lunar = Run(115.80, 39.60, 0.045, 0.021, 40, start);
    const mappages::PathBands bands{3.5, 12};
    bool ok = mappages::WriteCrossingMap(lunar, start + 20 / 86400.0, out / "bands.htm", settings,
                                         bands) == mappages::PageResult::Written;

    settings.site = {179.7, -16.9, {}};
    settings.kind = mappages::TransitKind::Solar;
    const auto wrapped = Run(179.60, -17.20, 0.03, 0.012, 30, start);
    ok = mappages::WriteCrossingMap(wrapped, start, out / "antimeridian.htm", settings) ==
             mappages::PageResult::Written &&
         ok;
    return ok ? 0 : 1;
}
