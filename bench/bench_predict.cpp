// Ten-day searches for the default site (120 E, 28 N), with the shipped element set.
#include "platform/DateValue.h"
#include "predict/NearbyTransits.h"
#include "predict/PassSearch.h"
#include "predict/TransitSearch.h"
#include "tracking/Startup.h"

#include <benchmark/benchmark.h>

namespace {

// The element pair every fixture in this file loads; the timings below depend on it staying fixed.
const char* kLine1 = "1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990";
const char* kLine2 = "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703";

// Builds the tracking objects in the constructor, so each benchmark pays that cost once, before
// its timed loop, and ContextOf then reads from the built state.
struct Fixture {
    tracking::TrackingState state;
    Fixture()
    {
        state.tleLine1 = kLine1;
        state.tleLine2 = kLine2;
        tracking::BuildTrackingObjects(state);
    }
};

const orbit::DateTime kStart(2026, 9, 18, 12, 0, 0);

// The ten-day pass search from kStart; the result goes to DoNotOptimize so the call cannot be
// dropped as unused.
void BM_PassSearch(benchmark::State& st)
{
    Fixture f;
    auto c = predict::ContextOf(f.state);
    for (auto _ : st) benchmark::DoNotOptimize(predict::PassSearch(c, kStart, 10, false));
}
BENCHMARK(BM_PassSearch)->Unit(benchmark::kMillisecond);

// Plain picks TransitSearchPlain over TransitSearch; the range argument picks the body, 0 for the
// Sun and any other value for the Moon.
template <bool Plain>
void BM_TransitSearch(benchmark::State& st)
{
    Fixture f;
    auto c = predict::ContextOf(f.state);
    const auto body = st.range(0) ? predict::TransitBody::Moon : predict::TransitBody::Sun;
    for (auto _ : st) {
        if (Plain)
            benchmark::DoNotOptimize(predict::TransitSearchPlain(c, body, kStart, 10));
        else
            benchmark::DoNotOptimize(predict::TransitSearch(c, body, kStart, 10));
    }
}
BENCHMARK_TEMPLATE(BM_TransitSearch, false)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The plain search is timed over a fixed two iterations instead of the library's adaptive count.
BENCHMARK_TEMPLATE(BM_TransitSearch, true)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

// Only the centre-line trace at kNearbyRadiusKm, with no grouping; line is reused by every
// iteration and its point count after the last one is reported.
template <bool Plain>
void BM_NearbyTrace(benchmark::State& st)
{
    Fixture f;
    auto c = predict::ContextOf(f.state);
    const auto body = st.range(0) ? predict::TransitBody::Moon : predict::TransitBody::Sun;
    predict::CentreLine line;
    predict::NoProgress quiet;
    for (auto _ : st) {
        if (Plain)
            predict::TraceCentreLinePlain(c, body, kStart, 10, predict::kNearbyRadiusKm, line,
                                          quiet);
        else
            predict::TraceCentreLine(c, body, kStart, 10, predict::kNearbyRadiusKm, line,
                                     quiet);
    }
    st.counters["points"] = double(line.Count());
}
BENCHMARK_TEMPLATE(BM_NearbyTrace, false)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_NearbyTrace, true)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
