// Writing the drawings of a 50-object train: the collection of its parts at the
// current angles and the SVG and DXF texts.
#include "exchange/drawing_export.h"
#include "exchange/export_parts.h"
#include "train/placement.h"
#include "train/train_geometry.h"

#include "fifty_objects.h"

#include <benchmark/benchmark.h>

namespace {

using namespace cogsmith;

// Members are initialised in the order declared, and each step reads those above it: the document
// gives the design, design and cache give the geometry, and design and geometry the placement.
// Moving one up would read a member not yet built.
struct PlacedTrain {
    Document doc = bench::fiftyObjects();
    GeometryCache cache;
    const Design design = readDesign(doc);
    TrainGeometry geometry = buildTrainGeometry(design, cache);
    TrainKinematics kin = placeTrain(design, geometry);
    DriveAngles angles = {0.3};
};

void BM_CollectDrawingParts(benchmark::State& state) {
    // Built before the loop, so the time covers the collection alone and not the geometry or
    // placement.
    PlacedTrain t;
    size_t parts = 0;
    for (auto _ : state) {
        auto p = collectExportParts(t.doc, t.design, t.geometry, t.kin, PartSelection::all(), t.angles);
        parts = p.size();
        benchmark::DoNotOptimize(p);
    }
    state.counters["parts"] = static_cast<double>(parts);
}
BENCHMARK(BM_CollectDrawingParts)->Unit(benchmark::kMillisecond);

// The whole export: collecting the parts and writing the text.
template <std::string (*Write)(const std::vector<ExportPart>&, const ExportOptions&)>
void BM_WriteDrawing(benchmark::State& state) {
    // The writer is a template argument, so both formats share this body and the same input; only
    // collecting and writing are timed.
    PlacedTrain t;
    const ExportOptions options = exportOptions(readSettings(t.doc));
    size_t bytes = 0;
    for (auto _ : state) {
        auto parts = collectExportParts(t.doc, t.design, t.geometry, t.kin, PartSelection::all(), t.angles);
        std::string text = Write(parts, options);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
// Name() gives each instantiation its own name in the results.
BENCHMARK_TEMPLATE(BM_WriteDrawing, writeSvg)->Name("BM_WriteSvg50")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_WriteDrawing, writeDxf)->Name("BM_WriteDxf50")->Unit(benchmark::kMillisecond);

} // namespace
