// Speed of the train build and placement on a 50-object train that mixes every
// type but planetary sets: the first build, the rebuild after one gear's field
// changes (the geometry cache at work) and the placement.
#include "document/document.h"
#include "train/placement.h"
#include "train/train_geometry.h"

#include "fifty_objects.h"

#include <benchmark/benchmark.h>

#include <numbers>
#include <string>

namespace {

using namespace cogsmith;
using cogsmith::bench::fiftyObjects;

void BM_TrainFirstBuild(benchmark::State& state) {
    const Design design = readDesign(fiftyObjects());
    size_t parts = 0, pairs = 0;
    for (auto _ : state) {
        GeometryCache cache;
        TrainGeometry g = buildTrainGeometry(design, cache);
        parts = g.objects.size();
        pairs = g.pairs.size();
        benchmark::DoNotOptimize(g);
    }
    state.counters["parts"] = static_cast<double>(parts);
    state.counters["pairs"] = static_cast<double>(pairs);
}
BENCHMARK(BM_TrainFirstBuild)->Unit(benchmark::kMillisecond);

void BM_TrainRebuildAfterOneEdit(benchmark::State& state) {
    Document doc = fiftyObjects();
    GeometryCache cache;
    buildTrainGeometry(readDesign(doc), cache);
    Json& gear = doc["objects"]["7"];
    double backlash = 0;
    for (auto _ : state) {
        // A dragged field: a new value each step, so that gear misses the cache.
        backlash = backlash > 0.5 ? 0 : backlash + 0.001;
        gear["backlash"] = backlash;
        // An edit is read into the design again before the build.
        benchmark::DoNotOptimize(buildTrainGeometry(readDesign(doc), cache));
    }
}
BENCHMARK(BM_TrainRebuildAfterOneEdit)->Unit(benchmark::kMillisecond);

void BM_PlaceTrain(benchmark::State& state) {
    const Design design = readDesign(fiftyObjects());
    GeometryCache cache;
    TrainGeometry geometry = buildTrainGeometry(design, cache);
    for (auto _ : state) benchmark::DoNotOptimize(placeTrain(design, geometry));
}
BENCHMARK(BM_PlaceTrain)->Unit(benchmark::kMicrosecond);

} // namespace
