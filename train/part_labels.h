// Part labels: the text each part carries ("*2 M2 N=15 D=30mm PA=20").
// Where a label fits on its part is curves/label_layout.h.
#pragma once

#include "document/design.h"

#include <string>
#include <string_view>

namespace cogsmith {

// The label text of an object's part. `member`: "" for a gear or an internal
// gear; "ring", "sun" or "planet" for a planetary set; "A" or "B" for the
// wheels of a chain set. "" when the part carries no label (a rack, a belt
// wheel, the chain wheel with fewer teeth).
std::string labelText(const DesignObject& object, std::string_view member, UnitSystem unitSystem);

} // namespace cogsmith
