// Speed of the ring outline, which is rebuilt whenever a ring or one of its
// pinions changes: the default ring (its space is ordinary), and a large ring
// whose pointed spaces are cut by the envelope of two pinions.
#include "document/document.h"
#include "geometry/internal_gear.h"
#include "document/design.h"

#include <benchmark/benchmark.h>

#include <numbers>
#include <string>

namespace {

using namespace cogsmith;

RingParams ringParams(int N, double alphaDeg, double x, std::vector<RingCutter> cutters) {
    RingParams p;
    p.N = N;
    p.m = 2;
    p.alpha = alphaDeg * std::numbers::pi / 180;
    p.x = x;
    p.rim = 3;
    p.tol = partTolerance(Settings{}, p.m);
    p.cutters = std::move(cutters);
    return p;
}

void runRing(benchmark::State& state, const RingParams& p) {
    for (auto _ : state) {
        InternalGearOutline g = internalGearOutline(p);
        benchmark::DoNotOptimize(g.outline.data());
    }
}

// The default internal gear: 30 teeth, module 2, 20°, meshing with the 15-tooth driver.
void BM_RingDefault(benchmark::State& state) { runRing(state, ringParams(30, 20, 0, {{15, 0}})); }
BENCHMARK(BM_RingDefault)->Unit(benchmark::kMillisecond);

// 200 teeth, 25°, shift 1 (pointed spaces), two pinions as cutters.
void BM_RingTwoCutters(benchmark::State& state) { runRing(state, ringParams(200, 25, 1, {{20, 0}, {40, 0.5}})); }
BENCHMARK(BM_RingTwoCutters)->Unit(benchmark::kMillisecond);

// The pointed default case: 24 teeth at 35° cut by the default 10-tooth cutter.
void BM_RingEnvelope(benchmark::State& state) { runRing(state, ringParams(24, 35, 0, {})); }
BENCHMARK(BM_RingEnvelope)->Unit(benchmark::kMillisecond);

} // namespace
