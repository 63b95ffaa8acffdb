// Speed of the train build and placement on a 50-object train that mixes every
// type but planetary sets: the first build, the rebuild after one gear's field
// changes (the geometry cache at work) and the placement.
#include "document/document.h"
#include "train/placement.h"
#include "train/train_geometry.h"

#include <benchmark/benchmark.h>

#include <numbers>
#include <string>

namespace {

using namespace cogsmith;

// A chain of 10 stations, each: a gear meshing with the previous station's
// last gear, a helical pair on its axle, a ring, a rack and (alternately) a
// chain or belt set, 50 objects with the root.
Document fiftyObjects() {
    Document doc = defaultDocument();
    int next = 2;
    auto add = [&](const char* type, int parent, const char* connection, double angle) {
        Json o = createObject(type, next);
        o["parentId"] = parent;
        o["connection"] = connection;
        o["angle"] = angle;
        doc["objects"][std::to_string(next)] = o;
        return next++;
    };
    int last = 1;
    for (int station = 0; station < 10 && next <= 50; ++station) {
        int g = add("gear", last, "mesh", 0.3);
        doc["objects"][std::to_string(g)]["N"] = 17 + station;
        int helical = add("gear", g, "axle", 0);
        doc["objects"][std::to_string(helical)]["helix"]["form"] = "helical";
        doc["objects"][std::to_string(helical)]["helix"]["angle"] = 0.2;
        int ring = add("internal", g, "mesh", 1.2);
        doc["objects"][std::to_string(ring)]["N"] = 45;
        add("rack", g, "mesh", -1.5);
        if (next <= 50) add(station % 2 ? "belt" : "chain", helical, "axle", 0.5);
        last = g;
    }
    doc["nextId"] = next;
    return doc;
}

void BM_TrainFirstBuild(benchmark::State& state) {
    Document doc = fiftyObjects();
    size_t parts = 0, pairs = 0;
    for (auto _ : state) {
        GeometryCache cache;
        TrainGeometry g = buildTrainGeometry(doc, cache);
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
    buildTrainGeometry(doc, cache);
    Json& gear = doc["objects"]["7"];
    double backlash = 0;
    for (auto _ : state) {
        // A dragged field: a new value each step, so that gear misses the cache.
        backlash = backlash > 0.5 ? 0 : backlash + 0.001;
        gear["backlash"] = backlash;
        benchmark::DoNotOptimize(buildTrainGeometry(doc, cache));
    }
}
BENCHMARK(BM_TrainRebuildAfterOneEdit)->Unit(benchmark::kMillisecond);

void BM_PlaceTrain(benchmark::State& state) {
    Document doc = fiftyObjects();
    GeometryCache cache;
    TrainGeometry geometry = buildTrainGeometry(doc, cache);
    for (auto _ : state) benchmark::DoNotOptimize(placeTrain(doc, geometry));
}
BENCHMARK(BM_PlaceTrain)->Unit(benchmark::kMicrosecond);

} // namespace
