// The decorations of an object's parts, worked out once for both views: the
// guide circles (a rack's guide lines), the centre mark, the first-tooth
// marker and the label strokes. The 2D stage draws them as they are; the 3D
// view lays them on each part's top face.
//
// Units: millimetres and radians in the part's own frame (centre at the
// origin, tooth 0 on +x, unturned; a rack's frame along its reference line,
// y towards the tips).
//
// Invariants: objectDecors gives one record per part the export-part
// collector yields for the object, in the same order, except the chain links
// and the belt strip, which carry none: a gear or internal gear its body; a
// rack the rack; a planetary set its ring, sun and each planet; a chain or
// belt set wheel A then wheel B, a wheel the set lacks left out. Every wheel
// has a centre mark and a marker; a rack has neither.
#pragma once

#include "document/design.h"
#include "train/placement.h"
#include "train/train_geometry.h"
#include "views/scene3d.h"

#include <string_view>
#include <vector>

namespace cogsmith {

// "root", "base", "ref" or "tip": the class the 2D stage draws a guide with.
std::string_view guideKindName(GuideKind kind);

// The rack's display window: the layout's, else the rack's own teeth centred
// on the pinion (Length).
RackWindow rackDisplayWindow(const PartGeometry& geometry, const ObjectPlacement& placement);

// The decorations of the parts of one placed object. `labels`: the label
// strokes are worked out (else left empty), in `unitSystem`'s words.
std::vector<PartDecor> objectDecors(const DesignObject& object, const PartGeometry& geometry,
                                    const ObjectPlacement& placement, UnitSystem unitSystem, bool labels);

} // namespace cogsmith
