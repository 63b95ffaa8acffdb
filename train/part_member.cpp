/*
 * Translates parts to and from their names, and to planetary members. Both name lookups share one
 * table indexed by enum value, so a new part needs its name at the matching position.
 */
#include "train/part_member.h"

#include <array>
#include <cstddef>

namespace cogsmith {
namespace {

// The page's words, in the enum's order.
constexpr std::array<std::string_view, 6> kNames{"body", "sun", "planet", "ring", "A", "B"};

} // namespace

std::optional<PartMember> partMemberFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<PartMember>(i);
    return std::nullopt;
}

std::string_view partMemberName(PartMember member) { return kNames[static_cast<std::size_t>(member)]; }

// A planet gives None too, like a body or a wheel.
Member setMember(PartMember member) {
    if (member == PartMember::Sun) return Member::Sun;
    if (member == PartMember::Ring) return Member::Ring;
    return Member::None;
}

} // namespace cogsmith
