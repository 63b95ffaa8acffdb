// The train model on long trains: a chain of N gears, each meshing with the
// one before (alternately 15 and 20 teeth, so the geometry cache holds only a
// few outlines and the cost is the train's own). One iteration reads the
// document, builds, places, works out the loads and writes the report that
// `cogsmith-cli info` prints. The time per object should stay flat from 200 to
// 20,000 objects.
#include "document/document.h"
#include "exchange/train_report.h"
#include "train/train_model.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace cogsmith;

Document gearChain(int count) {
    Document doc = defaultDocument();
    for (int id = 2; id <= count; ++id) {
        Json o = createObject("gear", id);
        o["parentId"] = id - 1;
        o["connection"] = "mesh";
        o["angle"] = id % 2 ? 0.4 : -0.4;
        o["N"] = id % 2 ? 15 : 20;
        doc["objects"][std::to_string(id)] = std::move(o);
    }
    doc["nextId"] = count + 1;
    return normaliseDocument(doc).value();
}

void BM_TrainModelChain(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Document doc = gearChain(count);
    std::size_t bytes = 0;
    for (auto _ : state) {
        TrainModel model;
        model.rebuild(doc);
        bytes = writeJson(trainReport(model)).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["objects"] = count;
    state.counters["per_object_us"] = benchmark::Counter(
        static_cast<double>(count) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TrainModelChain)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
