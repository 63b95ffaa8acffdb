// export: the drawing (SVG, DXF) or the meshes (STL, OBJ) of a document, as the
// program's export menu writes them, without a window. A crossed-axis gear
// pair (--pair, or the document's own pair selection) gives the meshes of its
// two members.
#include "cli/command.h"
#include "cli/output_file.h"

#include "document/gear_pair.h"
#include "exchange/export_file.h"
#include "exchange/pair_export.h"
#include "train/motion.h"
#include "train/animation_clock.h"
#include "train/train_model.h"

#include <cmath>
#include <iostream>

namespace cogsmith::cli {
namespace {

int commandExport(const std::vector<std::string>& args) {
    // "-o PATH" is the short form of "--output PATH".
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            rest.insert(rest.end(), args.begin() + static_cast<long>(i), args.end());
            break;
        }
        rest.push_back(args[i] == "-o" ? "--output" : args[i]);
    }
    Options opts(rest, {"format", "scope", "object", "pair", "seconds", "output"}, {}, 1);
    if (opts.positional().size() != 1) throw UsageError{"export needs a FILE (or - for standard input)"};
    const std::optional<ExportFormat> format = exportFormatFromName(opts.text("format").value_or(""));
    if (!format) throw UsageError{"--format must be svg, dxf, stl or obj"};
    const std::optional<int> object = opts.integer("object", 1, 1000000000);
    const std::optional<int> pairId = opts.integer("pair", 1, 1000000000);
    if (object && pairId) throw UsageError{"--object and --pair select different things: give one of them"};
    const std::optional<ExportScope> scope =
        exportScopeFromName(opts.text("scope").value_or(object || pairId ? "selected" : "all"));
    if (!scope) throw UsageError{"--scope must be all or selected"};
    const double seconds = opts.number("seconds", 0, 86400).value_or(0);

    const std::string& file = opts.positional()[0];
    Document doc = loadDocument(file);
    const std::string source = file == "-" ? std::string("standard input") : file;
    if (object && !findObject(doc, *object)) throw InputError{source + ": no object " + std::to_string(*object)};

    // The pair selected by --pair, else the document's own (without --object).
    std::optional<int> selectedPair = pairId;
    if (!object && !pairId && doc.contains("selected3d") && doc["selected3d"].is_number()) {
        const double id = doc["selected3d"].get<double>();
        if (id >= 1 && id <= 1e9 && id == std::floor(id)) selectedPair = static_cast<int>(id);
    }
    if (selectedPair && (*scope == ExportScope::Selected || isMeshFormat(*format))) {
        const Json* record = findPair(doc, *selectedPair);
        if (!record) throw InputError{source + ": no 3D gear pair " + std::to_string(*selectedPair)};
        const ExportFileResult result = exportPairFile(readDesign(doc).settings, readPair(*record), *format);
        if (!result.ok()) throw InputError{result.message()};
        const std::string path = opts.text("output").value_or(result->fileName);
        if (auto failed = writeOutputFile(path, result->data)) throw InputError{*failed};
        std::cout << path << '\n';
        return 0;
    }

    TrainModel train;
    train.rebuild(doc);
    // The train runs at its drive speeds, frame by frame as on screen.
    train.run(seconds);

    const std::optional<int> selected = object ? object : selectedObject(doc);
    const ExportFileResult result =
        exportFile(doc, train.design(), train.geometry(), train.kinematics(), train.angles(), selected, *format, *scope);
    if (!result.ok()) throw InputError{result.message()};
    const std::string path = opts.text("output").value_or(result->fileName);
    if (auto failed = writeOutputFile(path, result->data)) throw InputError{*failed};
    std::cout << path << '\n';
    return 0;
}

const CommandRegistration exportCommand(
    {"export",
     "FILE --format svg|dxf|stl|obj [--scope all|selected] [--object ID | --pair ID] [--seconds S] [-o PATH]", commandExport, "write drawings (SVG, DXF) and meshes (STL, OBJ) without a window"});

} // namespace
} // namespace cogsmith::cli
