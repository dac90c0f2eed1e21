/*
 * Times the drawing of the window's live and replay views with the shipped data files. Scene
 * builds the tracking objects from fixed two-line elements and site, loads the star catalogue and
 * sky chart, then creates a ChartState over them. Each benchmark draws into its own bitmaps and
 * passes a scan line to DoNotOptimize, so the drawing cannot be discarded.
 */
#include "buildconfig.h"
#include "charts/ChartState.h"
#include "charts/EarthMap.h"
#include "charts/ForecastPicture.h"
#include "charts/SkyDrawing.h"
#include "charts/TransitView.h"
#include "charts/WorldMap.h"
#include "platform/DateValue.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

// Data is read from the source tree, so the benchmarks need no installed copy.
const std::filesystem::path kData = std::filesystem::path(TQ_SOURCE_DIR) / "data";

// A local date value: whole days from EncodeDate plus the day fraction from EncodeTime.
double Local(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return platform::EncodeDate(y, mo, d) + platform::EncodeTime(h, mi, s, ms);
}

// The station over Wenzhou with the elements of 2026-09-18 and the shipped star data.
struct Scene {
    tracking::TrackingState tracking;
    charts::StarCatalog catalog;
    charts::SkyChart sky;
    charts::ChartState* state = nullptr;
    predict::EventLists list;
    Scene()
    {
        tracking.tleLine1 = "1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990";
        tracking.tleLine2 = "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703";
        tracking.siteLongitude = 120;
        tracking.siteLatitude = 28;
        tracking.zone = orbit::Zone::Fixed(8 * 60);
        // Runs after the elements, site and zone are set, since it builds from them.
        tracking::BuildTrackingObjects(tracking);
        charts::LoadStarCatalog(kData / "xs.dat", catalog);
        sky = charts::BuildSkyChart(kData / "xzcn.dat", kData / "zx.dat", catalog);
        // The state is made only after tracking and sky are filled. Its events and catalog
        // pointers point into this Scene, which deletes the state in its destructor.
        state = new charts::ChartState(tracking, sky);
        state->events = &list;
        state->catalog = &catalog;
    }
    ~Scene() { delete state; }
};

// One live tick in real time with the station up: the world map, then the sky chart
// with the station marker and the title band.
void BM_LiveTick(benchmark::State& bs)
{
    Scene scene;
    const charts::WorldMap map = charts::LoadWorldMap(kData / "e.jpg");
    platform::Bitmap32 mapArea(charts::kMapWidth, charts::kMapHeight);
    platform::Bitmap32 picture(charts::kPictureWidth, charts::kPictureHeight);
    platform::Canvas mapCanvas(mapArea), pictureCanvas(picture);
    charts::MapLayers layers;
    const double t = Local(2026, 9, 18, 17, 14, 52); // a 64-degree culmination
    scene.state->now = t;
    for (auto _ : bs) {
        charts::DrawWorldMap(mapCanvas, map.image, layers, scene.tracking, t, "2026/9/18 17:14:52",
                             0);
        charts::DrawPictureArea(pictureCanvas, t, *scene.state, true);
        benchmark::DoNotOptimize(picture.ScanLine(0));
    }
}
BENCHMARK(BM_LiveTick)->Unit(benchmark::kMillisecond);

void BM_WorldMapOnly(benchmark::State& bs)
{
    Scene scene;
    const charts::WorldMap map = charts::LoadWorldMap(kData / "e.jpg");
    platform::Bitmap32 mapArea(charts::kMapWidth, charts::kMapHeight);
    platform::Canvas mapCanvas(mapArea);
    charts::MapLayers layers;
    const double t = Local(2026, 9, 18, 17, 14, 52);
    for (auto _ : bs)
        charts::DrawWorldMap(mapCanvas, map.image, layers, scene.tracking, t, "2026/9/18 17:14:52",
                             0);
}
BENCHMARK(BM_WorldMapOnly)->Unit(benchmark::kMillisecond);

// One tick of a solar transit replay: the Sun disc view, the 1.4 s path sampled every
// 0.01 s, the texts and the marker.
void BM_TransitReplayTick(benchmark::State& bs)
{
    Scene scene;
    // start to end spans 1.4 s, and the middle lies 0.7 s from each.
    predict::TransitEvent& r = scene.list.transits.emplace_back();
    r.start = orbit::DateTime(2026, 9, 22, 23, 28, 26, 380000);
    r.middle = orbit::DateTime(2026, 9, 22, 23, 28, 27, 80000);
    r.end = orbit::DateTime(2026, 9, 22, 23, 28, 27, 780000);
    // The middle instant in local time: 23:28:27.080 UTC on the 22nd plus the fixed 8 h zone is
    // 07:28:27.080 on the 23rd.
    const double middle = Local(2026, 9, 23, 7, 28, 27, 80);
    scene.state->viewMode = charts::kSolarReplay;
    scene.state->listKind = charts::ListKind::Solar;
    // Row 0 is the single transit added above.
    scene.state->selectedRow = 0;
    platform::Bitmap32 picture(charts::kPictureWidth, charts::kPictureHeight);
    platform::Canvas canvas(picture);
    for (auto _ : bs) {
        charts::DrawPictureArea(canvas, middle, *scene.state);
        benchmark::DoNotOptimize(picture.ScanLine(0));
    }
    // Reports how many track points the last tick sampled.
    bs.counters["points"] = double(scene.state->track.size());
}
BENCHMARK(BM_TransitReplayTick)->Unit(benchmark::kMillisecond);

} // namespace
