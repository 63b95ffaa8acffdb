// Part labels: the text each part carries ("*2 M2 N=15 D=30mm PA=20") and its
// strokes laid along an arc on the part. Where a text fits on a ring of
// material is curves/label_layout.h.
//
// Units: millimetres in the part's own frame (centre at the origin, unturned).
#pragma once

#include "curves/stroke_font.h"
#include "document/design.h"
#include "geometry/holes.h"
#include "train/part_member.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

// The label text of an object's part: `member` is the part of a planetary or a
// chain set (a gear or an internal gear has only its body). "" when the part
// carries no label (a rack, a belt wheel, the chain wheel with fewer teeth, a
// member the set does not have).
std::string labelText(const DesignObject& object, PartMember member, UnitSystem unitSystem);

// Where a label goes on a round part: the member it names, the ring of
// material [inner, outer] it may use, its largest size (mm per font unit), the
// radius to keep to (none: the middle of its band) and the part's holes, whose
// screw band it leaves free.
struct LabelPlace {
    PartMember member = PartMember::Body;
    double inner = 0, outer = 0, sMax = 0;
    std::optional<double> preferred;
    const HoleSet* holes = nullptr;
};

// The label's strokes in the part's own frame, centred on +y and reading
// clockwise; none when the part carries no label or it fits nowhere.
std::vector<Polyline> labelStrokes(const DesignObject& object, const LabelPlace& place, UnitSystem unitSystem);

} // namespace cogsmith
