// The meshes of a crossed-axis gear pair (worm, bevel or screw gears): its two
// members as export parts, side by side on the build plate in an STL or OBJ
// file named after the pair. A pair has no drawing: SVG and DXF are refused.
//
// Lengths in mm; each member is built in its own frame (axis along z,
// mid-plane at z = 0, tooth 0 on +x) at the export's mesh tolerance.
#pragma once

#include "document/design.h"
#include "document/gear_pair.h"
#include "exchange/export_file.h"
#include "exchange/export_parts.h"

#include <string>
#include <vector>

namespace cogsmith {

// Member 1 then member 2, named "Worm" and "Wheel", "Pinion" and "Gear", or
// "Gear 1" and "Gear 2", each built by the pair's own builder.
std::vector<ExportPart> pairExportParts(const GearPair& pair);

// "cs_wormgear Z1-N30 M2.stl", "cs_screwgear N12-24 M2.obj"; imperial
// documents name the diametral pitch ("P12.7") instead of the module.
std::string pairExportFileName(const GearPair& pair, UnitSystem units, ExportFormat format);

// The export command with the pair selected: STL or OBJ of both members,
// kPairAsMeshMessage for SVG and DXF, kNothingToExportMessage when no member
// has a solid. Options come from the settings.
ExportFileResult exportPairFile(const Settings& settings, const GearPair& pair, ExportFormat format);

} // namespace cogsmith
