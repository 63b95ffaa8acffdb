// The side panel of the editor: its widgets built from the document, the
// selection and the laid-out train, and the page's events on them turned into
// the editor's edits: the animation and the drives (speed, load, back &
// forth), "Gears:" with its buttons, the objects list, the visibility row
// and the type buttons, the connection section, the properties of every
// object type, the holes (app/hole_editors.h) and the document's curve
// precision. In the 3D view the drives and the list remain, with the 3D
// properties of the selected object (app/properties_3d.h), and the
// crossed-axis gear pairs follow: their list and, for a selected pair, its
// properties in place of the object's (app/pair_panel.h).
//
// Widget keys: "anim.play", "anim.freeze", "anim.reset"; "drive.ID.rpm",
// "drive.ID.rev", "drive.ID.loadmode", "drive.ID.load"; "gears.add",
// "gears.remove", "gears.clear", "list.ID", "visibility", "type.TYPE";
// "obj.ID.FIELD" for the selected object's fields (FIELD as
// setObjectField names it, plus "name", "connection", "parent",
// "rackDisplay", "autoShift" and "swap"); "hole.ID...." and "3d.ID...." for
// the holes and the 3D properties; "pairs.add", "pairs.remove",
// "pairs.clear", "pairs.list.ID", "pairs.type.TYPE" and "pair.ID.FIELD" for
// the crossed-axis pairs and the selected pair's fields (FIELD as the pair
// record names it); "doc.curveTolerance". A button beside a value field or in
// a row reports as the widget's key + "." + the button's value
// ("drive.1.rpm.rev", "obj.3.loadShare.auto", "obj.3.parent.select",
// "pair.2.offset.none"). A key carries the object's or the pair's id, so
// selecting another one is a new structure and rebuilds the panel.
#pragma once

#include "app/editor.h"
#include "app/panel_tree.h"
#include "app/platform.h"
#include "document/result.h"

#include <optional>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

namespace cogsmith {

class WebViewEditor;
class WebViewPublisher;

// What the page reports about a widget.
//   "enter": a value field's text was entered (`text`; `shift` for Shift+Enter);
//            a text field's text was applied
//   "step":  Arrow Up/Down or a stepper click (`text` "up" or "down"; `shift`)
//   "click": a button or a list row
//   "choose": a radio button or a select option (`text`: the option's value)
//   "press", "drag", "release": a stepper pressed, dragged sideways (`text`:
//            the pixels moved since the press, once past kDragThresholdPx;
//            `shift`) and let go. The drag's values are live edits under the
//            field's edit key, so a whole drag is one undo step.
struct PanelEvent {
    std::string key;
    std::string event;
    std::string text;
    bool shift = false;
    std::optional<double> dragStart; // "drag": the field's value at the press (SidePanelView fills it in)
};

// The panel's widgets for the editor's state now.
std::vector<PanelWidget> sidePanelWidgets(const Editor& editor);

// Applies the event. A refusal (an expression that does not evaluate, a
// value the rules refuse) leaves the document as it was and says why: the
// page shows it on the field.
Status handlePanelEvent(Editor& editor, const PanelEvent& event);

// The panel, the stage tools and the stage's corner (the info box or the
// manual panel) shown through a sink: brought up to date after every change
// of the editor and after every event of the page. Events on "tools.*" keys
// go to the stage tools (app/stage_tools.h); "manual.window" opens the
// manual in a window of its own and puts the panel away.
class SidePanelView {
public:
    SidePanelView(Editor& editor, platform::PanelSink& sink);
    SidePanelView(const SidePanelView&) = delete;
    SidePanelView& operator=(const SidePanelView&) = delete;

    // The web views' sections (app/web_view_panel.h) join the panel's end.
    void attachWebViews(WebViewEditor& views, WebViewPublisher& publisher);

    void sync();
    Status event(const PanelEvent& event);
    const PanelTree& tree() const { return tree_; }

private:
    Editor& editor_;
    WebViewEditor* views_ = nullptr;
    WebViewPublisher* publisher_ = nullptr;
    platform::PanelSink& sink_;
    PanelTree tree_;
    PanelTree tools_;
    unsigned syncs_ = 0; // how often the panel has been brought up to date
    bool busy_ = false; // an event being applied: the page may not start another inside it
    std::optional<std::tuple<std::string, bool, std::string>> corner_; // as last sent
    std::optional<std::pair<std::string, double>> pressed_; // the stepper held and its field's value then
};

} // namespace cogsmith
