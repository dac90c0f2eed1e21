// The ten-day search for approaches to all five planets at Perth (where the week of the
// element set has approaches to Saturn and Venus), at the default 1 degree and the widest 5.
#include "predict/PlanetApproaches.h"
#include "tracking/Startup.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PlanetApproaches(benchmark::State& st)
{
    tracking::TrackingState state;
    state.tleLine1 = "1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990";
    state.tleLine2 = "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703";
    state.siteLongitude = 115.63892;
    state.siteLatitude = -32.26078;
    state.siteAltitude = 0;
    tracking::BuildTrackingObjects(state);
    auto c = predict::ContextOf(state);
    const orbit::DateTime start(2026, 9, 18, 12, 0, 0); // UTC
    const int bodies[] = {1, 2, 3, 4, 5};
    predict::NoProgress quiet;
    size_t rows = 0;
    for (auto _ : st) {
        const auto list =
            predict::PlanetApproaches(c, bodies, double(st.range(0)), start, 10, quiet);
        rows = list.size();
        benchmark::DoNotOptimize(rows);
    }
    st.counters["rows"] = double(rows);
}
BENCHMARK(BM_PlanetApproaches)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

} // namespace
