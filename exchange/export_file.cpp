#include "exchange/export_file.h"

#include "document/units.h"
#include "exchange/drawing_export.h"
#include "exchange/export_parts.h"
#include "exchange/mesh_export.h"
#include "geometry/belt.h"
#include "geometry/chain.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace cogsmith {
namespace {

std::string num2(double v) { return formatNumber(v, 2); }

// " M2" (metric) or " P12.7" (imperial); nothing without a module.
std::string moduleGroup(const Json& o, std::string_view unitSystem) {
    const double m = numberOr(o, "module", 0);
    if (!(m > 0) || !std::isfinite(m)) return "";
    return unitSystem == "imperial" ? " P" + num2(25.4 / m) : " M" + num2(m);
}

// " PA20"; nothing when the pressure angle is 0 or absent.
std::string angleGroup(const Json& o) {
    const double a = numberOr(o, "pressureAngle", 0);
    if (a == 0 || !std::isfinite(a)) return "";
    return " PA" + num2(a * 180 / std::numbers::pi);
}

std::string wheelTeeth(const Json& o, int wheel, int fallback) {
    if (o.contains("wheels") && o["wheels"].is_array() && o["wheels"].size() > static_cast<size_t>(wheel))
        return num2(numberOr(o["wheels"][wheel], "N", fallback));
    return std::to_string(fallback);
}

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A part a drawing can show: every point of its outline finite, and the
// outline spanning more than a point.
bool drawable(const ExportPart& part) {
    std::optional<Point> first;
    bool spans = false;
    for (const Loop& loop : part.world)
        for (const CubicSegment& segment : loop)
            for (const Point& p : segment) {
                if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
                if (!first) first = p;
                spans = spans || p.x != first->x || p.y != first->y;
            }
    return spans;
}

} // namespace

std::string exportFileName(const Document& doc, const TrainKinematics& kinematics, std::optional<int> selected,
                           std::string_view scope, std::string_view extension) {
    const std::string ext = "." + std::string(extension);
    const Json* o = selected ? findObject(doc, *selected) : nullptr;
    if (scope == "all" || !o) return "cs_gearset" + ext;
    const std::string unitSystem =
        stringOr(doc.contains("settings") ? doc["settings"] : Json::object(), "unitSystem", "metric");
    const std::string type = stringOr(*o, "type", "");
    const std::string groups = moduleGroup(*o, unitSystem) + angleGroup(*o);
    if (type == "gear" || type == "internal")
        return "cs_" + std::string(type == "gear" ? "gear" : "internalgear") + " N" + num2(numberOr(*o, "N", 0)) +
               groups + ext;
    if (type == "rack") {
        double teeth = numberOr(*o, "teeth", 0);
        auto s = kinematics.states.find(*selected);
        if (s != kinematics.states.end() && s->second.rack && s->second.rack->window)
            teeth = s->second.rack->window->teeth;
        return "cs_rack L" + num2(teeth) + groups + ext;
    }
    if (type == "planetary")
        return "cs_planetarygearset N" + num2(numberOr(*o, "sunN", 0)) + "-" + num2(numberOr(*o, "planetN", 0)) + "-" +
               num2(numberOr(*o, "ringN", 0)) + groups + ext;
    if (type == "chain")
        return "cs_chainwheelset N" + wheelTeeth(*o, 0, 18) + "-" + wheelTeeth(*o, 1, 12) + " " +
               chainSize(stringOr(*o, "chain", std::string(kFallbackChainKey))).key + ext;
    if (type == "belt")
        return "cs_beltwheelset N" + wheelTeeth(*o, 0, 20) + "-" + wheelTeeth(*o, 1, 32) + " " +
               beltProfile(stringOr(*o, "belt", std::string(kFallbackBeltKey))).key + ext;
    return "cs_part" + ext;
}

ExportFileResult exportFile(const Document& doc, const TrainGeometry& geometry, const TrainKinematics& kinematics,
                            const DriveAngles& current, std::optional<int> selected, std::string_view format,
                            std::string_view scope) {
    const bool mesh = format == "stl" || format == "obj";
    if (!mesh && format != "svg" && format != "dxf") return Refusal{"Unknown export format."};
    // Meshes are always of the selected object.
    const std::string_view used = mesh ? std::string_view("selected") : scope;
    if (used == "selected" && !selected) return Refusal{std::string(kSelectFirstMessage)};
    const PartSelection which = used == "all" ? PartSelection::all() : PartSelection::selection(selected);
    const DriveAngles rest;
    std::vector<ExportPart> parts =
        collectExportParts(doc, geometry, kinematics, which, mesh ? rest : current, CollectFlags{});
    // A drawing leaves out what it could only write as stray points.
    if (!mesh) std::erase_if(parts, [](const ExportPart& part) { return !drawable(part); });
    const Refusal nothing{std::string(kNothingToExportMessage)};
    if (parts.empty()) return nothing;
    const ExportOptions options = exportOptions(doc.contains("settings") ? doc["settings"] : Json::object());
    ExportedFile file;
    file.fileName = exportFileName(doc, kinematics, selected, used, format);
    if (format == "svg") {
        file.data = bytes(writeSvg(parts, options));
        file.mime = "image/svg+xml";
    } else if (format == "dxf") {
        file.data = bytes(writeDxf(parts, options));
        file.mime = "application/dxf";
    } else {
        const std::vector<LaidOutMesh> meshes = layoutMeshes(parts, meshExportTolerance(options));
        if (meshes.empty()) return nothing; // no solid has a triangle
        if (format == "stl") {
            file.data = writeStl(meshes, options);
            file.mime = "model/stl";
        } else {
            file.data = bytes(writeObj(meshes, options));
            file.mime = "text/plain";
        }
    }
    return file;
}

} // namespace cogsmith
