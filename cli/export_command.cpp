// export: the drawing (SVG, DXF) or the meshes (STL, OBJ) of a document, as the
// program's export menu writes them, without a window.
#include "cli/command.h"

#include "exchange/export_file.h"
#include "train/motion.h"
#include "views/animation_clock.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>

namespace cogsmith::cli {
namespace {

void writeFile(const std::string& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) {
        std::remove(path.c_str());
        throw InputError{"cannot write " + path};
    }
}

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
    Options opts(rest, {"format", "scope", "object", "seconds", "output"}, {}, 1);
    if (opts.positional().size() != 1) throw UsageError{"export needs a FILE (or - for standard input)"};
    const std::string format = opts.text("format").value_or("");
    if (format != "svg" && format != "dxf" && format != "stl" && format != "obj")
        throw UsageError{"--format must be svg, dxf, stl or obj"};
    const std::optional<int> object = opts.integer("object", 1, 1000000000);
    const std::string scope = opts.text("scope").value_or(object ? "selected" : "all");
    if (scope != "all" && scope != "selected") throw UsageError{"--scope must be all or selected"};
    const double seconds = opts.number("seconds", 0, 86400).value_or(0);

    const std::string& file = opts.positional()[0];
    Document doc = loadDocument(file);
    if (object && !findObject(doc, *object))
        throw InputError{(file == "-" ? std::string("standard input") : file) + ": no object " +
                         std::to_string(*object)};

    GeometryCache cache;
    const TrainGeometry geometry = buildTrainGeometry(doc, cache);
    MotionState state;
    state.doc = &doc;
    state.geometry = &geometry;
    state.kinematics = placeTrain(doc, geometry);
    syncDriveAngles(doc, state.angles);
    if (seconds > 0) {
        // The train runs at its drive speeds, frame by frame as on screen.
        AnimationClock clock;
        const double fps = 60;
        const long frames = std::lround(seconds * fps);
        for (long i = 0; i <= frames; ++i) frameStep(clock, state, static_cast<double>(i) / fps * 1000);
    }

    const ExportFileResult result =
        exportFile(doc, geometry, state.kinematics, state.angles, object, format, scope);
    if (!result.ok()) throw InputError{result.message};
    const std::string path = opts.text("output").value_or(result.fileName);
    writeFile(path, result.data);
    std::cout << path << '\n';
    return 0;
}

const CommandRegistration exportCommand(
    {"export", "FILE --format svg|dxf|stl|obj [--scope all|selected] [--object ID] [--seconds S] [-o PATH]",
     commandExport});

} // namespace
} // namespace cogsmith::cli
