// The parts one object is drawn, labelled and turned by hand as: a gear's or an
// internal gear's own wheel, a planetary set's sun, planets and ring, a chain or
// belt set's wheels A and B. The page names them "body", "sun", "planet",
// "ring", "A" and "B".
#pragma once

#include "document/design.h"

#include <optional>
#include <string_view>

namespace cogsmith {

enum class PartMember { Body, Sun, Planet, Ring, WheelA, WheelB };

std::optional<PartMember> partMemberFromName(std::string_view name); // unknown: none
std::string_view partMemberName(PartMember member);

// The planetary member a part is, if any (a set's sun or ring).
Member setMember(PartMember member);

} // namespace cogsmith
