// Cost of one animation frame while lost motion is simulated on a 200-object
// train: the lost-motion solve plus the placement with its slack.
#include "document/document.h"
#include "train/motion.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace cogsmith;

// Drive 1 and 199 more objects with backlash: a meshing line of gears with a
// gear on the axle of every second one (a branch in each step).
Document twoHundredObjects() {
    Document doc = defaultDocument();
    doc["objects"]["1"]["backlash"] = 0.2;
    int last = 1;
    for (int id = 2; id <= 200; ++id) {
        Json o = createObject("gear", id);
        const bool axle = id % 2 == 1;
        o["parentId"] = axle ? id - 1 : last;
        o["connection"] = axle ? "axle" : "mesh";
        o["N"] = 12 + id % 9;
        o["backlash"] = 0.2;
        o["angle"] = 0.3 * (id % 5);
        doc["objects"][std::to_string(id)] = o;
        if (!axle) last = id;
    }
    doc["nextId"] = 201;
    return doc;
}

void BM_LostMotionFrame(benchmark::State& bench) {
    const Design design = readDesign(twoHundredObjects());
    GeometryCache cache;
    const TrainGeometry geometry = buildTrainGeometry(design, cache);
    MotionState state;
    state.design = &design;
    state.geometry = &geometry;
    state.kinematics = placeTrain(design, geometry);
    state.angles = {0};
    double step = 0.01;
    int frame = 0;
    for (auto _ : bench) {
        if (++frame % 50 == 0) step = -step; // reversals keep the gaps in play
        state.angles[0] += step;
        updateLostMotion(state, std::nullopt);
        benchmark::DoNotOptimize(state.kinematics.states.size());
    }
    bench.counters["objects"] = static_cast<double>(state.kinematics.order.size());
}
BENCHMARK(BM_LostMotionFrame)->Unit(benchmark::kMicrosecond);

} // namespace
