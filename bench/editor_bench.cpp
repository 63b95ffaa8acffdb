// The editor natively on the 50-object train: the refresh after a one-field
// edit and one frame, with a platform that drops what it is sent (the page's
// own cost of applying changes is measured in chromium by browser_bench.mjs).
#include "app/editor.h"
#include "app/side_panel.h"

#include "fifty_objects.h"

#include <benchmark/benchmark.h>

namespace {

using namespace cogsmith;

struct Quiet : platform::Storage, platform::Timers, platform::Host, platform::System, platform::Page,
               platform::SceneSink {
    std::optional<std::string> read(const std::string&) override { return std::nullopt; }
    bool write(const std::string&, const std::string&) override { return true; }
    double clock = 0;
    double now() override { return clock; }
    int start(double, std::function<void()>) override { return 1; }
    void cancel(int) override {}
    bool present() const override { return false; }
    void command(const std::string&, const Json&, Answer) override {}
    void copyText(const std::string&) override {}
    void openUrl(const std::string&) override {}
    void log(const std::string&) override {}
    void setRootClass(const std::string&) override {}
    void setViewBox(double, double, double, double) override {}
    void showMessage(const std::string&, const std::string&) override {}
    void saveFile(const std::string&, const std::string&, const std::vector<std::uint8_t>&) override {}
    void apply(const std::vector<SceneChange>& changes) override { count += changes.size(); }
    void transforms(const std::vector<double>& packed) override { count += packed.size(); }
    size_t count = 0;
};

struct Running {
    Quiet quiet;
    platform::Platform platform{quiet, quiet, quiet, quiet, quiet, quiet};
    Editor editor{platform};
    Running() {
        editor.setCanvasSize(1280, 800);
        editor.start();
        editor.replaceDocument(bench::fiftyObjects(), true, true);
    }
};

void BM_EditorOneFieldEdit(benchmark::State& state) {
    Running r;
    int i = 0;
    for (auto _ : state) {
        r.quiet.clock += 2000; // never merged: every edit records a snapshot
        r.editor.edit("f:2:N", [&](Document& doc) { doc["objects"]["2"]["N"] = 18 + (i++ % 2); });
    }
}
BENCHMARK(BM_EditorOneFieldEdit)->Unit(benchmark::kMillisecond);

// The panel's part of an edit: the side panel, the stage tools and the
// corner worked out anew and compared with what the page shows.
struct QuietPanel : platform::PanelSink {
    void apply(const std::vector<PanelChange>& changes) override { count += changes.size(); }
    size_t count = 0;
};

void BM_SidePanelSync(benchmark::State& state) {
    Running r;
    r.editor.select(2);
    QuietPanel sink;
    SidePanelView view(r.editor, sink);
    for (auto _ : state) view.sync();
}
BENCHMARK(BM_SidePanelSync)->Unit(benchmark::kMillisecond);

void BM_EditorFrame(benchmark::State& state) {
    Running r;
    double now = 0;
    for (auto _ : state) r.editor.frame(now += 1000.0 / 60);
}
BENCHMARK(BM_EditorFrame)->Unit(benchmark::kMillisecond);

} // namespace
