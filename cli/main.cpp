// cogsmith-cli: the program without a window. Reads and writes documents and
// prints reports as JSON. Exit status: 0 done, 1 an input could not be used,
// 2 the command line itself is wrong.
#include "cli/args.h"
#include "document/document.h"
#include "exchange/reports.h"
#include "geometry/external_gear.h"
#include "train/transverse.h"

#include <cmath>
#include <exception>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace cogsmith::cli {
namespace {

constexpr const char* kUsage =
    "usage: cogsmith-cli new | normalise FILE | gear (--teeth N --module M --pressure-angle DEG"
    " [--shift X] [--tip-reduction K] [--backlash MODULES] [--tolerance MM]"
    " | --document FILE --object ID) [--outline]";

constexpr double kDegree = std::numbers::pi / 180.0;

void printDocument(const Document& doc) { std::cout << writeJson(doc, 1) << '\n'; }

// Reads, parses and normalises a document named on the command line.
Document loadDocument(const std::string& path) {
    std::string text = readInput(path);
    std::string error;
    std::optional<Json> parsed = parseJson(text, &error);
    const std::string name = path == "-" ? "standard input" : path;
    if (!parsed) throw InputError{name + ": not a JSON text (" + error + ")"};
    NormaliseResult result = normaliseDocument(*parsed);
    if (!result.ok) throw InputError{name + ": not a valid document: " + result.reason};
    return std::move(result.document);
}

int commandNew(const std::vector<std::string>& args) {
    Options opts(args, {}, {}, 0);
    printDocument(defaultDocument());
    return 0;
}

int commandNormalise(const std::vector<std::string>& args) {
    Options opts(args, {}, {}, 1);
    if (opts.positional().size() != 1) throw UsageError{"normalise needs a FILE (or - for standard input)"};
    printDocument(loadDocument(opts.positional()[0]));
    return 0;
}

// The generator's inputs of a "gear" object: transverse values, backlash in
// modules, the part's tolerance. Tip reduction comes from the gear's meshes,
// which this command does not lay out: it stays 0.
GearParams gearParamsFromDocument(const Document& doc, int id) {
    const Json* object = findObject(doc, id);
    if (!object) throw InputError{"the document has no object " + std::to_string(id)};
    if (stringOr(*object, "type", "") != "gear")
        throw InputError{objectReference(*object) + " is not a spur gear"};
    TransverseValues t = transverseValues(*object);
    GearParams p;
    p.N = integerOr(*object, "N", 15);
    p.m = t.m;
    p.alpha = t.alpha;
    p.x = t.x;
    p.backlash = numberOr(*object, "backlash", 0) / t.m;
    p.tol = partTolerance(doc, numberOr(*object, "module", 0));
    return p;
}

int commandGear(const std::vector<std::string>& args) {
    Options opts(args,
                 {"teeth", "module", "pressure-angle", "shift", "tip-reduction", "backlash", "tolerance",
                  "document", "object"},
                 {"outline"}, 0);
    GearParams p;
    if (opts.has("document")) {
        for (const char* own : {"teeth", "module", "pressure-angle", "shift", "tip-reduction", "backlash",
                                "tolerance"})
            if (opts.has(own)) throw UsageError{std::string("--") + own + " does not go with --document"};
        if (!opts.has("object")) throw UsageError{"--document needs --object ID"};
        Document doc = loadDocument(*opts.text("document"));
        p = gearParamsFromDocument(doc, *opts.integer("object", 1, 1 << 30));
    } else {
        if (opts.has("object")) throw UsageError{"--object needs --document FILE"};
        for (const char* needed : {"teeth", "module", "pressure-angle"})
            if (!opts.has(needed)) throw UsageError{std::string("gear needs --") + needed};
        p.N = *opts.integer("teeth", 4, 400);
        p.m = *opts.number("module", 0.05, 100);
        p.alpha = *opts.number("pressure-angle", 10, 35) * kDegree;
        p.x = opts.number("shift", -1, 2).value_or(0);
        p.tipReduction = opts.number("tip-reduction", 0, 1).value_or(0);
        p.backlash = opts.number("backlash", 0, 1).value_or(0);
        p.tol = opts.number("tolerance", 0.0001, 0.05).value_or(-1);
    }
    GearOutline g = externalGearOutline(p);
    std::cout << writeJson(gearOutlineReport(g, opts.flag("outline"))) << '\n';
    return 0;
}

int run(const std::vector<std::string>& argv) {
    if (argv.empty()) throw UsageError{"no command given"};
    const std::string& command = argv[0];
    std::vector<std::string> rest(argv.begin() + 1, argv.end());
    if (command == "new") return commandNew(rest);
    if (command == "normalise" || command == "normalize") return commandNormalise(rest);
    if (command == "gear") return commandGear(rest);
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage << '\n';
        return 0;
    }
    throw UsageError{"unknown command '" + command + "'"};
}

} // namespace
} // namespace cogsmith::cli

int main(int argc, char** argv) {
    using namespace cogsmith::cli;
    std::ios::sync_with_stdio(false);
    try {
        int status = run(std::vector<std::string>(argv + 1, argv + argc));
        std::cout.flush();
        if (!std::cout) {
            std::cerr << "error: cannot write the output\n";
            return 1;
        }
        return status;
    } catch (const UsageError& e) {
        std::cerr << "cogsmith-cli: " << e.message << '\n' << kUsage << '\n';
        return 2;
    } catch (const InputError& e) {
        std::cerr << "error: " << e.message << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << '\n';
        return 1;
    } catch (...) {
        std::cerr << "error: unexpected failure\n";
        return 1;
    }
}
