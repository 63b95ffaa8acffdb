// cogsmith_soak: the editor driven for thousands of random steps, as the page
// drives it, on random trains. After every step the document must normalise
// to itself and (every --check-every steps) an undo followed by a redo must
// give the same document file; nothing may throw. Memory in use must end
// where it started: both are measured with the editor in the same state (the
// same small document opened afresh, history cleared, caches swept by frames
// in both views, the fakes' records dropped), so growth is what the run left
// behind and not what the editor keeps by design.
//
//   cogsmith_soak [--seed N] [--steps N] [--check-every N] [--slack-kib N]
//                 [--memory-every N] [--peak-mib N] [--trace]
//
// A failure prints the seed, the step, the last actions and the document's
// file text, and exits with 1; the same seed (and --check-every and
// --memory-every, which change the run) reproduce it with --steps up to the
// failing step. --memory-every N measures memory every N steps; a step that
// takes the peak memory (max RSS) past --peak-mib fails; --trace prints
// every action.
#include "document/gear_pair.h"
#include "document/web_views.h"
#include "exchange/document_file.h"
#include "soak/soak_app.h"
#include "soak/soak_checks.h"
#include "soak/soak_driver.h"

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith::soak {
namespace {

struct Options {
    std::uint64_t seed = 20250117;
    std::size_t steps = 1500;
    std::size_t checkEvery = 1;
    double slackKiB = 128;
    bool trace = false;
    std::size_t memoryEvery = 0; // 0: memory is settled and measured only after the warm-up and at the end
    long peakMiB = 512;          // a step that takes the peak memory past this fails
};

std::optional<Options> readOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        if (name == "--trace") {
            o.trace = true;
            continue;
        }
        if (i + 1 >= argc) return std::nullopt;
        const char* value = argv[++i];
        if (name == "--seed") o.seed = std::strtoull(value, nullptr, 10);
        else if (name == "--steps") o.steps = std::strtoull(value, nullptr, 10);
        else if (name == "--check-every") o.checkEvery = std::max<std::size_t>(1, std::strtoull(value, nullptr, 10));
        else if (name == "--slack-kib") o.slackKiB = std::strtod(value, nullptr);
        else if (name == "--memory-every") o.memoryEvery = std::strtoull(value, nullptr, 10);
        else if (name == "--peak-mib") o.peakMiB = std::strtol(value, nullptr, 10);
        else return std::nullopt;
    }
    return o;
}

// The first steps warm up what is built once (tables, fonts, the page's
// menu); memory is measured from their end. A fixed number, so that a failure
// at step k comes back with --steps k + 1.
constexpr std::size_t kWarmUpSteps = 400;

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double kib(std::size_t bytes) { return static_cast<double>(bytes) / 1024; }

std::size_t inUse() { return mallinfo2().uordblks; }

// The document memory is compared with: the default gear and one bevel pair.
// The 3D view keeps the model of the pair it showed last (one, whatever its
// size), so both measurements show this pair last.
std::string smallDocumentText() {
    Document doc = defaultDocument();
    (void)addPair(doc, PairType::Bevel);
    return documentText(doc);
}

// The state memory is compared in: nothing selected or held, the small
// document opened through the page's Open (a fresh history), the 3D view's
// caches swept by frames that show that document alone, its pair shown, every
// record of the fakes and local storage dropped. None when the document did
// not open.
std::optional<std::size_t> settledMemory(SoakApp& app, const std::string& smallDocument) {
    app.views.select(std::nullopt);
    if (app.publisher.sheetOpen()) (void)app.panel.event({"sheet.close", "click", "", false, std::nullopt});
    app.editor.pointerCancel();
    app.editor.view3d().cancel();
    app.editor.resetAnimation();
    app.fx.page.chosenFile = platform::Page::ChosenFile{"small.cs", smallDocument};
    app.fx.page.answers = {"no"};
    app.menu.activate("open");
    const std::vector<GearPair> pairs = readPairs(app.editor.doc());
    if (pairs.size() != 1 || app.editor.history().undoSize() != 0) return std::nullopt;
    app.editor.setViewMode("3d");
    app.advance(16 * 300);
    app.editor.selectPair(pairs.front().id);
    app.advance(16 * 10);
    app.editor.setViewMode("2d");
    app.advance(3000);
    app.fx.storage.values.clear();
    app.forgetRecords();
    return inUse();
}

void reportFailure(const Options& o, std::size_t step, const std::string& why, const SoakDriver& driver,
                   const SoakApp& app) {
    std::fprintf(stderr, "soak FAILED at step %zu of %zu (seed %llu): %s\n", step, o.steps,
                 static_cast<unsigned long long>(o.seed), why.c_str());
    std::fprintf(stderr, "reproduce: cogsmith_soak --seed %llu --steps %zu --check-every %zu --memory-every %zu\n",
                 static_cast<unsigned long long>(o.seed), step + 1, o.checkEvery, o.memoryEvery);
    std::fprintf(stderr, "last actions, oldest first:\n");
    for (const std::string& action : driver.recent()) std::fprintf(stderr, "  %s\n", action.c_str());
    for (const std::string& line : app.fx.system.logLines) std::fprintf(stderr, "log: %s\n", line.c_str());
    std::fprintf(stderr, "document:\n%s\n", documentText(app.editor.doc()).c_str());
}

// A selected web view takes in what changed on the stage on its own clock
// (a framing once the view has stood still for two of its ticks): the
// document is compared once it has stopped changing for three ticks.
void letWebViewCatchUp(SoakApp& app) {
    std::string seen = writeJson(app.editor.doc());
    for (int still = 0, ticks = 0; still < 3 && ticks < 40; ++ticks) {
        app.advance(WebViewEditor::kTickMs);
        std::string now = writeJson(app.editor.doc());
        still = now == seen ? still + 1 : 0;
        seen = std::move(now);
    }
}

// A locked web view keeps its framing while its look follows the stage, and
// undo and redo apply it again look first, framing second: a pair its look
// selects in 3D goes when its framing goes back to 2D. So while one is
// selected, the selection may come out of undo and redo otherwise.
bool lockedWebView(const SoakApp& app) {
    const std::optional<int> id = app.views.selected();
    const Json* view = id ? findWebView(app.editor.doc(), *id) : nullptr;
    return view && view->value("locked", false);
}

// The checks after step `step`; the reason of the first that fails.
std::optional<std::string> brokenRule(SoakApp& app, const Options& o, std::size_t step) {
    if (Status s = normalisesToItself(app.editor.doc()); !s) return s.message();
    if (const long peak = peakKiB(); peak > o.peakMiB * 1024)
        return "the peak memory reached " + std::to_string(peak / 1024) + " MiB (limit " + std::to_string(o.peakMiB) +
               " MiB)";
    if (step % o.checkEvery != 0) return std::nullopt;
    if (app.views.selected()) letWebViewCatchUp(app);
    if (Status s = undoRedoKeepsTheFile(app.editor, lockedWebView(app)); !s) return s.message();
    return std::nullopt;
}

// One step and its checks; the reason when it broke a rule or threw.
std::optional<std::string> runStep(SoakApp& app, SoakDriver& driver, const Options& o, std::size_t step) {
    try {
        if (Status found = driver.step(); !found) return found.message();
        if (std::optional<std::string> broken = brokenRule(app, o, step)) return broken;
    } catch (const std::exception& e) {
        return std::string("exception: ") + e.what();
    } catch (...) {
        return std::string("exception of an unknown type");
    }
    return std::nullopt;
}

// Memory in use at the two points compared, how long the steps took, and
// the step that raised the peak memory most (with what it did).
struct Measures {
    std::optional<std::size_t> start, end;
    double seconds = 0;
    long peakKiB = 0;
    long largestRiseKiB = 0;
    std::size_t largestRiseStep = 0;
    std::string largestRiseActions;
};

// After a step of `actions` actions: remembers it when it raised the peak
// more than any step before.
void notePeak(Measures& m, std::size_t step, const SoakDriver& driver, std::size_t actions) {
    const long peak = peakKiB();
    if (peak - m.peakKiB > m.largestRiseKiB) {
        m.largestRiseKiB = peak - m.peakKiB;
        m.largestRiseStep = step;
        m.largestRiseActions.clear();
        const std::deque<std::string>& recent = driver.recent();
        for (std::size_t i = recent.size() - std::min(actions, recent.size()); i < recent.size(); ++i)
            m.largestRiseActions += (m.largestRiseActions.empty() ? "" : "; ") + recent[i];
    }
    m.peakKiB = peak;
}

// The steps; false (after the report) on the first broken rule.
bool runSteps(SoakApp& app, const Options& o, Measures& m) {
    SoakDriver driver(app, o.seed);
    driver.trace(o.trace);
    const std::string small = smallDocumentText();
    m.peakKiB = peakKiB();
    const auto began = std::chrono::steady_clock::now();
    for (std::size_t step = 0; step < o.steps; ++step) {
        if (step == kWarmUpSteps) m.start = settledMemory(app, small);
        if (o.memoryEvery && step > kWarmUpSteps && step % o.memoryEvery == 0)
            std::printf("soak: step %zu, memory in use %.0f KiB\n", step, kib(settledMemory(app, small).value_or(0)));
        if (o.trace) std::printf("step %zu\n", step);
        const std::size_t actionsBefore = driver.actionsTaken();
        if (std::optional<std::string> broken = runStep(app, driver, o, step)) {
            reportFailure(o, step, *broken, driver, app);
            return false;
        }
        app.forgetRecords();
        notePeak(m, step, driver, driver.actionsTaken() - actionsBefore);
    }
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    if (o.steps <= kWarmUpSteps) m.start = settledMemory(app, small);
    m.end = settledMemory(app, small);
    return true;
}

int report(const Options& o, const Measures& m) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("soak: seed %llu, %zu steps in %.1f s (%.0f steps/s)\n", static_cast<unsigned long long>(o.seed),
                o.steps, m.seconds, static_cast<double>(o.steps) / m.seconds);
    if (!m.start || !m.end) {
        std::fprintf(stderr, "soak FAILED (seed %llu): the small document for the memory comparison did not open\n",
                     static_cast<unsigned long long>(o.seed));
        return 1;
    }
    const double growth = kib(*m.end) - kib(*m.start);
    std::printf("soak: memory in use after the warm-up %.0f KiB, at the end %.0f KiB (%+.0f KiB, slack %.0f KiB)\n",
                kib(*m.start), kib(*m.end), growth, o.slackKiB);
    std::printf("soak: peak memory (max RSS) %.1f MiB; the largest rise, %+.1f MiB, at step %zu: %s\n",
                static_cast<double>(usage.ru_maxrss) / 1024, static_cast<double>(m.largestRiseKiB) / 1024,
                m.largestRiseStep, m.largestRiseActions.c_str());
    if (growth <= o.slackKiB) return 0;
    std::fprintf(stderr, "soak FAILED (seed %llu, %zu steps): memory in use grew by %.0f KiB\n",
                 static_cast<unsigned long long>(o.seed), o.steps, growth);
    return 1;
}

int run(const Options& o) {
    SoakApp app;
    app.start();
    app.forgetRecords();
    Measures m;
    if (!runSteps(app, o, m)) return 1;
    return report(o, m);
}

} // namespace
} // namespace cogsmith::soak

int main(int argc, char** argv) {
    const std::optional<cogsmith::soak::Options> options = cogsmith::soak::readOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: cogsmith_soak [--seed N] [--steps N] [--check-every N] [--slack-kib N]"
                             " [--memory-every N] [--peak-mib N] [--trace]\n");
        return 2;
    }
    return cogsmith::soak::run(*options);
}
