// The export command: what a drawing or mesh export of the current train
// writes, under which name and type, or which message it shows instead.
#pragma once

#include "document/design.h"
#include "document/result.h"
#include "train/motion.h"
#include "train/placement.h"
#include "train/train_geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

// Messages of the export command, shown in a box with this title.
inline constexpr std::string_view kExportTitle = "Export";
inline constexpr std::string_view kSelectFirstMessage = "Select an object first.";
inline constexpr std::string_view kNothingToExportMessage = "Nothing to export.";
inline constexpr std::string_view kPairAsMeshMessage = "A 3D gear pair is exported as STL or OBJ.";

enum class ExportFormat { Svg, Dxf, Stl, Obj };
// What a drawing shows: the whole train or the selected object. Meshes are
// always of the selected object.
enum class ExportScope { All, Selected };

// "svg", "dxf", "stl", "obj": the format's word, which is also its file extension.
std::string_view exportFormatName(ExportFormat format);
std::optional<ExportFormat> exportFormatFromName(std::string_view name);
std::string_view exportScopeName(ExportScope scope); // "all", "selected"
std::optional<ExportScope> exportScopeFromName(std::string_view name);
bool isMeshFormat(ExportFormat format); // STL and OBJ

// The proposed file name of an export: "cs_gearset.svg" for the whole train or
// no selection, else named after the selected object ("cs_gear N15 M2 PA20.svg").
std::string exportFileName(const Design& design, const TrainKinematics& kinematics, std::optional<int> selected,
                           ExportScope scope, ExportFormat format);

struct ExportedFile {
    std::string fileName;           // what the save facility proposes
    std::string mime;               // "image/svg+xml", "application/dxf", "model/stl", "text/plain"
    std::vector<std::uint8_t> data; // the file's bytes (text as UTF-8)
};
// The file, or the message to show when nothing is saved.
using ExportFileResult = Result<ExportedFile>;

// `design` is the one `doc` reads as. Drawings show the train at `current`
// drive angles; meshes are taken at rest. Options come from the settings.
ExportFileResult exportFile(const Document& doc, const Design& design, const TrainGeometry& geometry,
                            const TrainKinematics& kinematics, const DriveAngles& current, std::optional<int> selected,
                            ExportFormat format, ExportScope scope);

} // namespace cogsmith
