// Drawings of the placed parts: SVG (exact cubic Béziers) and DXF release 12
// (polylines). All geometry is in millimetres; imperial output only scales what
// is written.
#pragma once

#include "document/design.h"
#include "exchange/export_parts.h"

#include <string>
#include <vector>

namespace cogsmith {

struct ExportOptions {
    UnitSystem unitSystem = UnitSystem::Metric; // imperial writes inches
    bool marks = true;
    bool labels = true;
    bool guides = true;
    double tolerance = 0.002; // curve precision, mm
};

// From the document's settings (unit system, centre marks, labels, guides,
// curve tolerance); a tolerance that is not positive keeps the default above.
ExportOptions exportOptions(const Settings& settings);

// A part name made safe for an SVG id or a DXF layer: every run of characters
// other than A–Z, a–z, 0–9, "_" and "-" becomes one "_".
std::string cleanPartName(const std::string& name);

// Only `name`, `world`, `marks`, `labels` and `guides` of each part are used.
std::string writeSvg(const std::vector<ExportPart>& parts, const ExportOptions& options);
std::string writeDxf(const std::vector<ExportPart>& parts, const ExportOptions& options);

} // namespace cogsmith
