// Part labels: the text each part carries ("*2 M2 N=15 D=30mm PA=20").
// Where a label fits on its part is curves/label_layout.h.
#pragma once

#include "document/design.h"
#include "train/part_member.h"

#include <string>
#include <string_view>

namespace cogsmith {

// The label text of an object's part: `member` is the part of a planetary or a
// chain set (a gear or an internal gear has only its body). "" when the part
// carries no label (a rack, a belt wheel, the chain wheel with fewer teeth, a
// member the set does not have).
std::string labelText(const DesignObject& object, PartMember member, UnitSystem unitSystem);

} // namespace cogsmith
