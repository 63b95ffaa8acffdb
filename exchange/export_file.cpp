/*
 * Builds a complete export, with its name, bytes and MIME type, for the whole train or the
 * selected object. exportFile settles the scope first, then collects the placed parts, drops those
 * a drawing cannot show, and passes the rest to the SVG, DXF, STL or OBJ writer. Where nothing is
 * selected or nothing remains to write, it returns a refusal instead of an empty file. The name
 * helpers describe the selected object by its tooth counts and sizes.
 */
#include "exchange/export_file.h"

#include "document/units.h"
#include "exchange/drawing_export.h"
#include "exchange/export_parts.h"
#include "exchange/mesh_export.h"
#include "geometry/belt.h"
#include "geometry/chain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace cogsmith {
namespace {

std::string num2(double v) { return formatNumber(v, 2); }

// " M2" (metric) or " P12.7" (imperial), then " PA20"; a group is left out
// when its value is 0 (the pressure angle) or not positive (the module).
std::string toothGroups(const ToothSystem& teeth, UnitSystem unitSystem) {
    std::string out;
    // Diametral pitch is 25.4 divided by the module, so module 2 gives " P12.7". The pressure
    // angle is stored in radians and shown in degrees.
    const double m = teeth.module;
    if (m > 0) out += unitSystem == UnitSystem::Imperial ? " P" + num2(25.4 / m) : " M" + num2(m);
    if (teeth.pressureAngle != 0) out += " PA" + num2(teeth.pressureAngle * 180 / std::numbers::pi);
    return out;
}

// "18-12": the teeth of wheels A and B.
template <class Wheels>
std::string wheelTeeth(const Wheels& wheels) {
    return num2(wheels[0].N) + "-" + num2(wheels[1].N);
}

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A part a drawing can show: every point of its outline finite, and the
// outline spanning more than a point.
bool drawable(const ExportPart& part) {
    // Handles count as well as end points. A single NaN or infinite coordinate rejects the whole
    // part, and so does an outline without segments or with all its points in one place. Marks and
    // labels are not looked at, so they cannot keep a part in the drawing.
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

// Indexed by the enum's numeric value in both directions, so the order must follow that of
// ExportFormat. The same holds for the scope names and ExportScope.
constexpr std::array<std::string_view, 4> kFormatNames = {"svg", "dxf", "stl", "obj"};
constexpr std::array<std::string_view, 2> kScopeNames = {"all", "selected"};

std::string_view exportFormatName(ExportFormat format) { return kFormatNames[static_cast<std::size_t>(format)]; }

std::optional<ExportFormat> exportFormatFromName(std::string_view name) {
    // The match is exact and in lower case: "SVG" gives nothing.
    for (std::size_t i = 0; i < kFormatNames.size(); ++i)
        if (kFormatNames[i] == name) return static_cast<ExportFormat>(i);
    return std::nullopt;
}

std::string_view exportScopeName(ExportScope scope) { return kScopeNames[static_cast<std::size_t>(scope)]; }

std::optional<ExportScope> exportScopeFromName(std::string_view name) {
    for (std::size_t i = 0; i < kScopeNames.size(); ++i)
        if (kScopeNames[i] == name) return static_cast<ExportScope>(i);
    return std::nullopt;
}

bool isMeshFormat(ExportFormat format) { return format == ExportFormat::Stl || format == ExportFormat::Obj; }

std::string exportFileName(const Design& design, const TrainKinematics& kinematics, std::optional<int> selected,
                           ExportScope scope, ExportFormat format) {
    const std::string ext = "." + std::string(exportFormatName(format));
    // An id the design does not hold leaves `o` null, and the name falls back to that of the whole
    // set.
    const DesignObject* o = selected ? design.find(*selected) : nullptr;
    if (scope == ExportScope::All || !o) return "cs_gearset" + ext;
    const UnitSystem units = design.settings.unitSystem;
    if (auto* g = o->as<GearFields>()) return "cs_gear N" + num2(g->N) + toothGroups(g->teeth, units) + ext;
    if (auto* i = o->as<InternalFields>()) return "cs_internalgear N" + num2(i->N) + toothGroups(i->teeth, units) + ext;
    if (auto* r = o->as<RackFields>()) {
        // Starts from the rack's own tooth count, which is replaced when the kinematics give the
        // rack a window, so the name tells the length in use.
        double teeth = r->teeth;
        auto s = kinematics.states.find(*selected);
        if (s != kinematics.states.end() && s->second.rack && s->second.rack->window)
            teeth = s->second.rack->window->teeth;
        return "cs_rack L" + num2(teeth) + toothGroups(r->tooth, units) + ext;
    }
    if (auto* p = o->as<PlanetaryFields>())
        return "cs_planetarygearset N" + num2(p->sunN) + "-" + num2(p->planetN) + "-" + num2(p->ringN) +
               toothGroups(p->teeth, units) + ext;
    if (auto* c = o->as<ChainFields>())
        return "cs_chainwheelset N" + wheelTeeth(c->wheels) + " " + chainSize(c->chain).key + ext;
    if (auto* b = o->as<BeltFields>())
        return "cs_beltwheelset N" + wheelTeeth(b->wheels) + " " + beltProfile(b->belt).key + ext;
    // Reached by a selected object of a kind not handled above.
    return "cs_part" + ext;
}

ExportFileResult exportFile(const Document& doc, const Design& design, const TrainGeometry& geometry,
                            const TrainKinematics& kinematics, const DriveAngles& current, std::optional<int> selected,
                            ExportFormat format, ExportScope scope) {
    const bool mesh = isMeshFormat(format);
    // A mesh export is limited to the selection whatever scope was asked for. From here on `used`
    // counts, for the file name too.
    const ExportScope used = mesh ? ExportScope::Selected : scope;
    if (used == ExportScope::Selected && !selected) return Refusal{std::string(kSelectFirstMessage)};
    const PartSelection which = used == ExportScope::All ? PartSelection::all() : PartSelection::selection(selected);
    // Default drive angles. Meshes are collected in this rest position, while drawings show the
    // train at its current angles.
    const DriveAngles rest;
    std::vector<ExportPart> parts =
        collectExportParts(doc, design, geometry, kinematics, which, mesh ? rest : current, CollectFlags{});
    // A drawing leaves out what it could only write as stray points.
    if (!mesh) std::erase_if(parts, [](const ExportPart& part) { return !drawable(part); });
    const Refusal nothing{std::string(kNothingToExportMessage)};
    if (parts.empty()) return nothing;
    const ExportOptions options = exportOptions(design.settings);
    ExportedFile file;
    file.fileName = exportFileName(design, kinematics, selected, used, format);
    if (format == ExportFormat::Svg) {
        file.data = bytes(writeSvg(parts, options));
        file.mime = "image/svg+xml";
    } else if (format == ExportFormat::Dxf) {
        file.data = bytes(writeDxf(parts, options));
        file.mime = "application/dxf";
    } else {
        const std::vector<LaidOutMesh> meshes = layoutMeshes(parts, meshExportTolerance(options));
        // Parts can be present and still yield no mesh, so emptiness is tested a second time here.
        if (meshes.empty()) return nothing; // no solid has a triangle
        if (format == ExportFormat::Stl) {
            // writeStl already returns bytes, while the text of the other formats goes through
            // bytes().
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
