// The ten-day nearby search (trace and grouping) at the radii the window offers, for the
// default site (120 E, 28 N) and the shipped element set: the fast search and the plain
// one-second loop it must agree with.
#include "predict/ChaserFields.h"
#include "predict/NearbyTransits.h"
#include "tracking/Startup.h"

#include <benchmark/benchmark.h>

namespace {

struct NearbyFixture {
    tracking::TrackingState state;
    NearbyFixture()
    {
        state.tleLine1 = "1 48274U 21035A   26261.29773936  .00016929  00000+0  20659-3 0  9990";
        state.tleLine2 = "2 48274  41.4677 116.6699 0002625 287.9042  72.1510 15.60068670307703";
        tracking::BuildTrackingObjects(state);
    }
};

const orbit::DateTime kStart(2026, 9, 18, 12, 0, 0); // UTC

// Arguments: body (0 Sun, 1 Moon), radius km.
template <bool Plain>
void BM_NearbySearch(benchmark::State& st)
{
    NearbyFixture f;
    auto c = predict::ContextOf(f.state);
    const auto body = st.range(0) ? predict::TransitBody::Moon : predict::TransitBody::Sun;
    const double radius = double(st.range(1));
    predict::CentreLine line;
    predict::NearbyList list;
    predict::NoProgress quiet;
    for (auto _ : st) {
        if (Plain)
            predict::TraceCentreLinePlain(c, body, kStart, 10, radius, line, quiet);
        else
            predict::TraceCentreLine(c, body, kStart, 10, radius, line, quiet);
        list = predict::GroupCrossings(c, body, line);
    }
    st.counters["points"] = double(line.Count());
    st.counters["rows"] = double(list.size());
}

void Radii(benchmark::internal::Benchmark* b)
{
    for (int body : {0, 1})
        for (int radius : {300, 1000, 2000}) b->Args({body, radius});
}

BENCHMARK_TEMPLATE(BM_NearbySearch, false)
    ->Apply(Radii)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// Minutes per run at the larger radii: one run each.
BENCHMARK_TEMPLATE(BM_NearbySearch, true)
    ->Apply(Radii)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// What the window and the command line add to each row after the search: the strip, the
// bounds and the bearing, for every crossing of the widest radius.
void BM_NearbyChaserNumbers(benchmark::State& st)
{
    NearbyFixture f;
    auto c = predict::ContextOf(f.state);
    const auto body = st.range(0) ? predict::TransitBody::Moon : predict::TransitBody::Sun;
    predict::CentreLine line;
    predict::NoProgress quiet;
    predict::TraceCentreLine(c, body, kStart, 10, 2000, line, quiet);
    const predict::NearbyList found = predict::GroupCrossings(c, body, line);
    for (auto _ : st) {
        predict::NearbyList list = found;
        predict::AddChaserNumbers(c, list);
        benchmark::DoNotOptimize(list.data());
    }
    st.counters["rows"] = double(found.size());
}
BENCHMARK(BM_NearbyChaserNumbers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The grouping alone, with each crossing's closest approach refined between its traced
// points, for every crossing of the widest radius.
void BM_NearbyGrouping(benchmark::State& st)
{
    NearbyFixture f;
    auto c = predict::ContextOf(f.state);
    const auto body = st.range(0) ? predict::TransitBody::Moon : predict::TransitBody::Sun;
    predict::CentreLine line;
    predict::NoProgress quiet;
    predict::TraceCentreLine(c, body, kStart, 10, 2000, line, quiet);
    predict::NearbyList list;
    for (auto _ : st) {
        list = predict::GroupCrossings(c, body, line);
        benchmark::DoNotOptimize(list.data());
    }
    st.counters["rows"] = double(list.size());
}
BENCHMARK(BM_NearbyGrouping)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
