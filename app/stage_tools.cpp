/*
 * Builds the tool row from the editor's current state and turns the page's events on it into
 * editor calls. The two halves are tied together only by the key strings: what follows "tools." in
 * a widget's key is the name the event function compares, so a key changed in one must be changed
 * in the other. Nothing is kept between calls, so the row has to be built again after an event to
 * show new disabled and marked states.
 */
#include "app/stage_tools.h"

#include "app/panel_fields.h"

namespace cogsmith {

using namespace panel;

std::vector<PanelWidget> stageToolWidgets(const Editor& editor) {
    const bool in3d = editor.viewMode() == "3d";
    std::vector<PanelWidget> out;
    out.push_back(radio("tools.view", "", in3d ? "3d" : "2d",
                        {{"2d", "2D", "The 2D editor", false},
                         {"3d", "3D",
                          "3D settings: tooth form, helix and face width of the selected layer (Esc goes back)",
                          false}}));
    if (in3d) {
        const Json& settings = editor.doc()["settings"];
        // The two option values are the same strings the event branch accepts and writes to this
        // setting.
        out.push_back(radio("tools.projection", "", stringOr(settings, "projection", "axonometric"),
                            {{"axonometric", "Axonometric", "Parallel projection: sizes don't shrink with distance", false},
                             {"perspective", "Perspective", "", false}}));
        out.push_back(button("tools.fit", "Fit", "Fit the layer (F)"));
    } else {
        out.push_back(button("tools.fit", "Fit", "Fit everything (F / double-click)"));
        out.push_back(button("tools.selection", "Selection", "Zoom to the selected object (S)"));
        out.push_back(button("tools.zoom100", "100%", "Real size: 1 mm on screen is 1 mm at 96 px per inch (1)"));
    }
    PanelWidget undo = button("tools.undo", "Undo", "Undo (Ctrl/Cmd+Z)");
    undo.disabled = editor.history().undoSize() == 0;
    out.push_back(undo);
    PanelWidget redo = button("tools.redo", "Redo", "Redo (Ctrl/Cmd+Shift+Z)");
    redo.disabled = editor.history().redoSize() == 0;
    out.push_back(redo);
    PanelWidget help = button("tools.help", "Help", "Show / hide the user manual (H) \xC2\xB7 Shift: open it in a new tab");
    help.marked = editor.manualShown();
    out.push_back(help);
    PanelWidget info = button("tools.info", "Info", "Show / hide the details of the selected object (I)");
    info.marked = editor.infoOpen();
    out.push_back(info);
    return out;
}

std::optional<Status> stageToolEvent(Editor& editor, const PanelEvent& e) {
    // Searching from position 0 only makes this a prefix test. No value means the event belongs to
    // another handler, while a Refusal means a tool's key that could not be applied.
    if (e.key.rfind("tools.", 0) != 0) return std::nullopt;
    const std::string tool = e.key.substr(6);
    if (tool == "view") {
        if (e.text != "2d" && e.text != "3d") return Status(Refusal{"The view is 2D or 3D"});
        editor.setViewMode(e.text);
    } else if (tool == "projection") {
        if (e.text != "axonometric" && e.text != "perspective") return Status(Refusal{"No such projection"});
        editor.editSettings("projection", e.text);
    } else if (tool == "fit") {
        // Both views give their Fit button the same key, so this branch serves 2D and 3D alike.
        editor.zoom("all", true);
    } else if (tool == "selection") {
        editor.zoom("selection", true);
    } else if (tool == "zoom100") {
        editor.zoom("100", true);
    } else if (tool == "undo") {
        editor.undo();
    } else if (tool == "redo") {
        editor.redo();
    } else if (tool == "help") {
        if (e.shift) editor.openManualWindow();
        else editor.toggleHelp();
    } else if (tool == "info") {
        editor.toggleInfo();
    } else {
        return Status(Refusal{"No such tool"});
    }
    // Every branch that called the editor ends here, whatever that call changed.
    return success();
}

} // namespace cogsmith
