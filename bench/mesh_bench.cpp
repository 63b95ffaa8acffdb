// Building solids at the export's mesh tolerance (5 µm): the default gear, a
// 100-tooth herringbone gear 20 mm thick and the two wheels of the default
// chain set. The default worm pair's throated wheel at the document's curve
// precision (2 µm) and at the 3D view's tolerance (10 µm), and its worm. The
// default bevel pair, straight and spiral, both members as the pair export
// builds them at the curve precision.
#include "document/document.h"
#include "exchange/export_parts.h"
#include "exchange/mesh_export.h"
#include "mesh/pair_model.h"
#include "mesh/worm_gear.h"

#include <benchmark/benchmark.h>

namespace {

using namespace cogsmith;

struct Parts {
    Document doc = defaultDocument();
    GeometryCache cache;
    std::vector<ExportPart> parts;
    // Separate from construction so that a benchmark can alter the document first. Edits made to
    // doc after this call do not reach the parts already collected.
    void collect() {
        const Design design = readDesign(doc);
        TrainGeometry geometry = buildTrainGeometry(design, cache);
        TrainKinematics kin = placeTrain(design, geometry);
        parts = collectExportParts(doc, design, geometry, kin, PartSelection::all(), {}, CollectFlags{true, false});
    }
};

// Takes parts collected beforehand, so only the building of solids is timed.
void run(benchmark::State& state, const std::vector<ExportPart>& parts) {
    size_t triangles = 0;
    for (auto _ : state) {
        // Starts again on each pass, so the counter reports the triangles of one pass rather than
        // a sum that grows with the number of iterations.
        triangles = 0;
        for (const ExportPart& part : parts) {
            MeshData mesh = buildPartMesh(part, 0.005);
            triangles += mesh.triangles.size();
            benchmark::DoNotOptimize(mesh);
        }
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

void BM_MeshDefaultGear(benchmark::State& state) {
    Parts p;
    p.collect();
    run(state, p.parts);
}
BENCHMARK(BM_MeshDefaultGear)->Unit(benchmark::kMillisecond);

void BM_MeshHerringbone100(benchmark::State& state) {
    Parts p;
    // A reference into the document, so these edits are in place when collect() reads it below.
    Json& gear = p.doc["objects"]["1"];
    gear["N"] = 100;
    gear["thickness"] = 20;
    gear["helix"]["form"] = "herringbone";
    p.collect();
    run(state, p.parts);
}
BENCHMARK(BM_MeshHerringbone100)->Unit(benchmark::kMillisecond);

void BM_MeshChainSet(benchmark::State& state) {
    Parts p;
    Json chain = createObject("chain", 2);
    chain["parentId"] = 1;
    chain["connection"] = "axle";
    p.doc["objects"]["2"] = chain;
    // Id 2 is now taken, so the next free one moves to 3.
    p.doc["nextId"] = 3;
    p.collect();
    // Leaves out the first collected part, so that only the chain set is timed and counted. The
    // range needs at least one part to have been collected.
    std::vector<ExportPart> wheels(p.parts.begin() + 1, p.parts.end());
    run(state, wheels);
}
BENCHMARK(BM_MeshChainSet)->Unit(benchmark::kMillisecond);

// Only the kind of wheel is chosen here; the other fields keep their default values, which is what
// makes the pair the default one.
GearPair defaultWormPair(WormWheel wheel) {
    GearPair pair;
    WormFields worm;
    worm.wheel = wheel;
    pair.fields = worm;
    return pair;
}

// The tolerance comes from the registrations below, so both runs share the same pair and differ
// only in precision.
void BM_MeshThroatedWheel(benchmark::State& state, double tol) {
    const GearPair pair = defaultWormPair(WormWheel::Throated);
    size_t triangles = 0;
    for (auto _ : state) {
        ThroatedWheel wheel = throatedWheel(pair, tol);
        triangles = wheel.mesh.triangles.size();
        benchmark::DoNotOptimize(wheel);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
// Tolerances are in millimetres: 0.002 is the 2 µm and 0.01 the 10 µm of the case names.
BENCHMARK_CAPTURE(BM_MeshThroatedWheel, export_2um, 0.002)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeshThroatedWheel, view_10um, 0.01)->Unit(benchmark::kMillisecond);

void BM_MeshWorm(benchmark::State& state, double tol) {
    const GearPair pair = defaultWormPair(WormWheel::Cylindrical);
    size_t triangles = 0;
    for (auto _ : state) {
        // Builds just the worm, so the cost of a wheel is not part of this figure.
        WormSolid worm = wormOfPair(pair, tol);
        triangles = worm.mesh.triangles.size();
        benchmark::DoNotOptimize(worm);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK_CAPTURE(BM_MeshWorm, export_2um, 0.002)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeshWorm, view_10um, 0.01)->Unit(benchmark::kMillisecond);

void BM_MeshBevelPair(benchmark::State& state, BevelTeeth teeth) {
    GearPair pair;
    BevelFields bevel;
    bevel.teeth = teeth;
    pair.fields = bevel;
    constexpr double tol = 0.002;
    size_t triangles = 0;
    for (auto _ : state) {
        // Inside the loop, so the time covers working out the pair as well as meshing its members.
        const PairModel model = bevelPair(pair, tol);
        triangles = 0;
        for (const MeshBuild& build : model.meshes) {
            // Each entry is a function that builds a mesh when called, so this call is needed for
            // the meshing to be timed at all. The triangles are added up over the pair's meshes.
            MeshData mesh = build(tol);
            triangles += mesh.triangles.size();
            benchmark::DoNotOptimize(mesh);
        }
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK_CAPTURE(BM_MeshBevelPair, straight_export_2um, BevelTeeth::Straight)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MeshBevelPair, spiral_export_2um, BevelTeeth::Spiral)->Unit(benchmark::kMillisecond);

} // namespace
