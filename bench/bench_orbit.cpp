// Propagation and look-angle cost: the searches call these once per time step.
#include "orbit/Observer.h"
#include "orbit/SGP4.h"
#include "orbit/Tle.h"

#include <benchmark/benchmark.h>

namespace {

const orbit::Tle kStation("CMS",
                          "1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990",
                          "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703");
const orbit::Tle kMolniya("MOLNIYA 2-14",
                          "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813",
                          "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656");

void BM_Sgp4NearEarth(benchmark::State& state)
{
    orbit::SGP4 sgp4(kStation);
    double minutes = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sgp4.FindPosition(minutes));
        minutes += 1.0 / 60.0; // one-second steps, as the pass search takes them
        if (minutes > 14400.0) minutes = 0.0;
    }
}
BENCHMARK(BM_Sgp4NearEarth);

// Forward steps from a running integrator: the usual pattern of a search.
void BM_Sdp4Resonant(benchmark::State& state)
{
    orbit::SGP4 sgp4(kMolniya);
    double minutes = 1440.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sgp4.FindPosition(minutes));
        minutes += 1.0;
        if (minutes > 14400.0) minutes = 1440.0;
    }
}
BENCHMARK(BM_Sdp4Resonant);

void BM_LookAngle(benchmark::State& state)
{
    orbit::SGP4 sgp4(kStation);
    orbit::Observer observer(28.0, 120.0, 0.1);
    const auto target = sgp4.FindPosition(100.0);
    orbit::InertialState moving = target;
    for (auto _ : state) {
        // A new instant each time, so the site state is recomputed as in a search.
        moving.time = moving.time.AddSeconds(1.0);
        benchmark::DoNotOptimize(observer.GetLookAngle(moving));
    }
}
BENCHMARK(BM_LookAngle);

} // namespace
