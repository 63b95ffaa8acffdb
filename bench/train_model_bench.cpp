// The train model on long trains: a chain of N gears, each meshing with the
// one before (alternately 15 and 20 teeth, so the geometry cache holds only a
// few outlines and the cost is the train's own). One iteration reads the
// document, builds, places, works out the loads and writes the report that
// `cogsmith-cli info` prints. The time per object should stay flat from 200 to
// 20,000 objects. Each benchmark runs once untimed first: a process's first
// run of a size pays the system for fresh memory pages, and the largest size
// would otherwise be timed on that run alone while the smaller ones average
// it away over many.
#include "document/document.h"
#include "exchange/train_report.h"
#include "train/train_model.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace cogsmith;

Document gearChain(int count) {
    Document doc = defaultDocument();
    Json objects = objectWithRoom(static_cast<std::size_t>(count));
    appendMember(objects, "1", doc["objects"]["1"]);
    for (int id = 2; id <= count; ++id) {
        Json o = createObject("gear", id);
        o["parentId"] = id - 1;
        o["connection"] = "mesh";
        o["angle"] = id % 2 ? 0.4 : -0.4;
        o["N"] = id % 2 ? 15 : 20;
        appendMember(objects, std::to_string(id), std::move(o));
    }
    doc["objects"] = std::move(objects);
    doc["nextId"] = count + 1;
    return normaliseDocument(doc).value();
}

std::size_t buildAndReport(const Document& doc) {
    TrainModel model;
    model.rebuild(doc);
    return trainReport(model).size();
}

// What `cogsmith-cli info` does with the file's text: read, normalise,
// build, place, work out the loads and write the report.
std::size_t readAndReport(const std::string& text) {
    return buildAndReport(normaliseDocument(*parseJson(text)).value());
}

void countPerObject(benchmark::State& state, int count) {
    state.counters["objects"] = count;
    state.counters["per_object_us"] = benchmark::Counter(
        static_cast<double>(count) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TrainModelChain(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Document doc = gearChain(count);
    benchmark::DoNotOptimize(buildAndReport(doc));
    for (auto _ : state) benchmark::DoNotOptimize(buildAndReport(doc));
    countPerObject(state, count);
}
BENCHMARK(BM_TrainModelChain)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_InfoChain(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string text = writeJson(gearChain(count), 1);
    benchmark::DoNotOptimize(readAndReport(text));
    for (auto _ : state) benchmark::DoNotOptimize(readAndReport(text));
    countPerObject(state, count);
}
BENCHMARK(BM_InfoChain)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
