// Speed of the work that runs on every edit: the outline of a gear and the
// normalisation of an incoming document.
#include "document/document.h"
#include "geometry/external_gear.h"
#include "document/design.h"

#include <benchmark/benchmark.h>

#include <numbers>
#include <string>

namespace {

using namespace cogsmith;

// A gear at the default document's precision (curve tolerance 0.002 mm).
void BM_ExternalGearOutline(benchmark::State& state) {
    GearParams p;
    p.N = static_cast<int>(state.range(0));
    p.m = 2;
    p.alpha = 20 * std::numbers::pi / 180;
    p.tol = partTolerance(Settings{}, p.m);
    for (auto _ : state) {
        GearOutline g = externalGearOutline(p);
        benchmark::DoNotOptimize(g.outline.data());
    }
    state.SetLabel(std::to_string(p.N) + " teeth");
}
BENCHMARK(BM_ExternalGearOutline)->Arg(15)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// A train of 200 gears, each meshing with the one before, as a file would hold it.
Json twoHundredObjectDocument() {
    Document doc = defaultDocument();
    for (int id = 2; id <= 200; ++id) {
        Json o = createObject("gear", id);
        o["parentId"] = id - 1;
        o["connection"] = "mesh";
        o["N"] = 10 + id % 40;
        doc["objects"][std::to_string(id)] = std::move(o);
    }
    doc["nextId"] = 201;
    return doc;
}

void BM_NormaliseDocument(benchmark::State& state) {
    const Json record = twoHundredObjectDocument();
    for (auto _ : state) {
        NormaliseResult r = normaliseDocument(record);
        benchmark::DoNotOptimize(r.ok());
    }
    state.SetLabel("200 objects");
}
BENCHMARK(BM_NormaliseDocument)->Unit(benchmark::kMillisecond);

} // namespace
