/*
 * Turns a crossed-axis gear pair into the bytes of an STL or OBJ file. Each member becomes an
 * export part that carries a mesh builder, the shared mesh layout sets the parts in a row, and a
 * mesh writer packs the result. Drawing formats are refused before any model is built, and a pair
 * that yields no model or no usable mesh ends in one common refusal.
 */
#include "exchange/pair_export.h"

#include "document/units.h"
#include "exchange/drawing_export.h"
#include "exchange/mesh_export.h"
#include "mesh/pair_model.h"

#include <memory>

namespace cogsmith {

std::vector<ExportPart> pairExportParts(const GearPair& pair) {
    // A model of its own: the 3D view's remembered one stays as it is.
    const std::shared_ptr<const PairModel> model = makePairModel(pair, 0.01);
    if (!model) return {};
    std::vector<ExportPart> parts;
    for (int member = 0; member < 2; ++member) {
        ExportPart part;
        part.id = pair.id;
        part.name = std::string(pairMemberName(pair.type(), member));
        // The builder shares ownership of the model, so the part stays usable after this function
        // returns. The member's mesh function runs only when the layout calls the builder with its
        // tolerance.
        part.source = MeshBuild([model, member](double tol) { return model->meshes[static_cast<size_t>(member)](tol); });
        parts.push_back(std::move(part));
    }
    return parts;
}

std::string pairExportFileName(const GearPair& pair, UnitSystem units, ExportFormat format) {
    std::string name = "cs_";
    name += pairTypeName(pair.type());
    name += "gear ";
    auto counts = [&name](const char* first, int a, const char* second, int b) {
        name += first;
        name += std::to_string(a);
        name += second;
        name += std::to_string(b);
    };
    if (const WormFields* w = pair.worm()) counts("Z", w->starts, "-N", w->N);
    else if (const BevelFields* b = pair.bevel()) counts("N", b->N1, "-", b->N2);
    else if (const ScrewFields* s = pair.screw()) counts("N", s->N1, "-", s->N2);
    // A module that is zero, negative or not a number leaves this piece out, which also keeps the
    // division sound. A module of 2 mm gives 25.4 / 2 = 12.7 in imperial units.
    if (pair.module > 0) {
        const bool imperial = units == UnitSystem::Imperial;
        name += imperial ? " P" : " M";
        name += formatNumber(imperial ? 25.4 / pair.module : pair.module, 2);
    }
    name += '.';
    name += exportFormatName(format);
    return name;
}

ExportFileResult exportPairFile(const Settings& settings, const GearPair& pair, ExportFormat format) {
    if (!isMeshFormat(format)) return Refusal{std::string(kPairAsMeshMessage)};
    const Refusal nothing{std::string(kNothingToExportMessage)};
    const std::vector<ExportPart> parts = pairExportParts(pair);
    if (parts.empty()) return nothing;
    const ExportOptions options = exportOptions(settings);
    // The layout drops a member without triangles or with a point that is not finite, so the file
    // may hold one member alone.
    const std::vector<LaidOutMesh> meshes = layoutMeshes(parts, meshExportTolerance(options));
    if (meshes.empty()) return nothing;
    ExportedFile file;
    file.fileName = pairExportFileName(pair, settings.unitSystem, format);
    if (format == ExportFormat::Stl) {
        file.data = writeStl(meshes, options);
        file.mime = "model/stl";
    } else {
        const std::string text = writeObj(meshes, options);
        file.data.assign(text.begin(), text.end());
        file.mime = "text/plain";
    }
    return file;
}

} // namespace cogsmith
