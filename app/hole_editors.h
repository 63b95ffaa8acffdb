// The side panel's "Holes & shaft joints": one hole editor per centre hole
// and one screw-hole editor per screw circle of the selected object (a gear's
// centre hole and screw holes, a ring's rim screws, a planetary set's sun and
// planet holes and ring screws, each wheel's hole and screw holes of a chain
// or belt set). Racks have none.
//
// Widget keys: "hole." + id + "." + record + "." + field, the record being the
// object's path to it ("hole", "screws", "sunHole", "wheels.1.screws") and the
// field a key of the record ("type", "d", "flat", "af", "size", "count",
// "bcd", "bore", "clearance", "r", "angle"). Lengths in mm, angles in rad.
//
// A hole type change keeps the record's other keys and makes `d` 5 when it
// had none; a new number of screw holes brings the screw circle the wheel
// has room for (its diameter and radius kept where they still fit).
#pragma once

#include "app/panel_fields.h"

#include <optional>
#include <vector>

namespace cogsmith::panel {

// Appends the section for object `id` (nothing for a rack).
void holesSection(std::vector<PanelWidget>& out, const Editor& editor, int id);
// The section's number fields, with their values now.
std::vector<NumberField> holeFields(const Editor& editor, int id);
// Applies an event on one of the section's keys; none when the key is not one of them.
std::optional<Status> holeEvent(Editor& editor, const PanelEvent& event);

} // namespace cogsmith::panel
