// The row of tools over the stage: the view choice 2D / 3D; in 2D "Fit",
// "Selection" and "100%", in 3D the projection and "Fit"; "Undo" and "Redo",
// disabled while there is nothing to undo or redo; "Help" and "Info", marked
// while the manual panel or the info box is open. Shift on "Help" opens the
// manual in a window of its own.
//
// Widget keys: "tools.view", "tools.projection" (radios), "tools.fit",
// "tools.selection", "tools.zoom100", "tools.undo", "tools.redo",
// "tools.help", "tools.info" (buttons).
#pragma once

#include "app/editor.h"
#include "app/panel_tree.h"
#include "app/side_panel.h"

#include <optional>
#include <vector>

namespace cogsmith {

std::vector<PanelWidget> stageToolWidgets(const Editor& editor);
// Applies an event on a tool; none when the key is not a tool's.
std::optional<Status> stageToolEvent(Editor& editor, const PanelEvent& event);

} // namespace cogsmith
