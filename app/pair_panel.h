// The side panel's crossed-axis gear pairs (the document's `gears3d`), shown
// in the 3D view only: the "3D Gears:" section under the objects list (Add
// New, Remove, Clear, one list row per pair and the type buttons) and, while
// a pair is selected, the pair's properties in place of the object's: the
// fields of its type with their notes and warnings, then the drive that turns
// it and a summary of its sizes.
//
// Widget keys: "pairs.add", "pairs.remove", "pairs.clear", "pairs.list." + id,
// "pairs.type." + type ("worm", "bevel", "screw"); the selected pair's widgets
// "pair." + id + "." + field, field being the record's own name ("module",
// "pressureAngle", "starts", "hand", "wheel", "teeth", "offset", ...). The
// button beside the offset reports as "pair.ID.offset.none"; the heading and
// the remarks are "pair.ID." + "heading", "note", "throat", "hypoid", "drive"
// and "summary".
//
// Values are the record's: lengths in mm, angles in rad, counts whole. Every
// change goes through the editor's pair operations, so a value is clamped into
// the pair's ranges (several hang on its module, the offset on the gear's
// teeth) and successive edits of one field merge into one undo step. The
// warning remarks stay in the list, empty while there is nothing to warn of:
// a value crossing a limit refreshes the panel instead of rebuilding it under
// a drag.
#pragma once

#include "app/panel_fields.h"

#include <optional>
#include <vector>

namespace cogsmith::panel {

// Appends "3D Gears:" with its buttons, the pair list and the type buttons.
void pairsSection(std::vector<PanelWidget>& out, const Editor& editor);
// Appends the properties of pair `id`; nothing when there is no such pair.
void pairPropertiesSection(std::vector<PanelWidget>& out, const Editor& editor, int id);
// The number fields of pair `id` with their values now.
std::vector<NumberField> pairFields(const Editor& editor, int id);
// Applies an event on one of the "pairs." or "pair." keys; none for other keys.
std::optional<Status> pairEvent(Editor& editor, const PanelEvent& event);

} // namespace cogsmith::panel
