// The side panel's 3D properties of the selected object, shown in the 3D view
// only: the tooth form, helix angle, hand and groove of toothed objects
// (shared across their meshes), the face width, and for a chain set the tooth
// chamfer and each wheel's hub. Chain and belt wheels are always spur.
//
// Widget keys: "3d." + id + "." + field, field being "helix.form",
// "helix.angle", "helix.hand", "helix.gap", "thickness" or "chamfer"; the
// hubs "3d." + id + ".hub." + wheel + "." + ("side", "d" or "w"). Buttons
// beside a field report as the field's key + ".auto". Lengths in mm, angles
// in rad.
#pragma once

#include "app/panel_fields.h"

#include <optional>
#include <vector>

namespace cogsmith::panel {

// Appends the section for object `id`.
void properties3dSection(std::vector<PanelWidget>& out, const Editor& editor, int id);
// The section's number fields, with their values now.
std::vector<NumberField> properties3dFields(const Editor& editor, int id);
// Applies an event on one of the section's keys; none when the key is not one of them.
std::optional<Status> properties3dEvent(Editor& editor, const PanelEvent& event);

} // namespace cogsmith::panel
