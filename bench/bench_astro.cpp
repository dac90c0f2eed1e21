/*
 * Times the ephemeris calls behind the window's charts: the Sun with 10 terms and with all terms,
 * the Moon geocentric and from a site, and one full sky-chart frame of nine bodies. Each loop uses
 * a fresh instant so results cannot be reused between calls.
 */
#include "astro/Ephemeris.h"

#include <benchmark/benchmark.h>

namespace {

const astro::Site kSite{120, 28, 0.1};

// Steps of about a second from a fixed instant, so that no call repeats the previous one.
orbit::DateTime Instant(int64_t i)
{
    // i % 100000 keeps every instant within 100000 s, about 27.8 h, of the start, so all runs
    // sample the same stretch of time.
    return orbit::DateTime(2026, 12, 12, 13, 37, 21).AddSeconds(double(i % 100000));
}

void BM_SunEquatorial10(benchmark::State& state)
{
    int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(astro::SunEquatorial(Instant(i++), 10));
}
BENCHMARK(BM_SunEquatorial10);

void BM_SunEquatorialAll(benchmark::State& state)
{
    int64_t i = 0;
    // A term count of -1 sums every kept term, against the 10-term share in the previous
    // benchmark.
    for (auto _ : state) benchmark::DoNotOptimize(astro::SunEquatorial(Instant(i++), -1));
}
BENCHMARK(BM_SunEquatorialAll);

void BM_MoonEquatorial(benchmark::State& state)
{
    int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(astro::MoonEquatorial(Instant(i++), 10));
}
BENCHMARK(BM_MoonEquatorial);

void BM_MoonTopocentric(benchmark::State& state)
{
    int64_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(astro::MoonTopocentric(Instant(i++), 10, kSite));
}
BENCHMARK(BM_MoonTopocentric);

// What one sky-chart frame asks for: Sun, Moon and the seven planets, all terms, in the
// site's horizon.
void BM_SkyChartAllBodies(benchmark::State& state)
{
    int64_t i = 0;
    for (auto _ : state) {
        const orbit::DateTime t = Instant(i++);
        const long double T = astro::JulianCenturies(t);
        benchmark::DoNotOptimize(astro::BodyHorizontal(t, astro::SunEquatorial(t, -1), kSite));
        benchmark::DoNotOptimize(
            astro::BodyHorizontal(t, astro::MoonTopocentric(t, -1, kSite), kSite));
        // The Earth's heliocentric position is computed once per frame and reused for all seven
        // planets.
        const astro::SphericalPosition earth{astro::PlanetSeries(0, 0, T, -1),
                                             astro::PlanetSeries(0, 1, T, -1),
                                             astro::PlanetSeries(0, 2, T, -1)};
        for (int body = 1; body <= 7; ++body) {
            // The planet at its light-retarded time, seen from the Earth, gives the geocentric
            // ecliptic position that is then rotated and turned into the horizon.
            const auto geo = astro::SphericalDifference(astro::PlanetLightTime(body, T, -1), earth);
            benchmark::DoNotOptimize(
                astro::BodyHorizontal(t, astro::EclipticToEquatorial(geo), kSite));
        }
    }
}
BENCHMARK(BM_SkyChartAllBodies);

} // namespace
