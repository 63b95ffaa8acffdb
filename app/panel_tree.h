// The side panel as data: a list of widgets with stable keys, kept in the core
// and mirrored by the page, as the 2D scene is. Whoever builds the panel hands
// over the whole list each time; the tree records what the page must do about
// it: rebuild everything when the structure changed (a widget came, went or
// moved, or a label or an option changed), otherwise set just the widgets
// whose shown state (value, tooltip, disabled, marked) changed. The page
// answers with (key, event) pairs and keeps the focus, the caret and a text
// being typed through every set.
//
// Keys are unique within the list. A key names what the widget edits and
// for which object ("obj.3.N", "drive.1.rpm", "list.3"), so a new selection
// is a new structure and rebuilds the panel.
#pragma once

#include "document/json.h"

#include <string>
#include <vector>

namespace cogsmith {

enum class WidgetKind { Heading, Value, Radio, Checkbox, Select, Text, Remark, Button, Row };

// "heading", "value", "radio", "checkbox", "select", "text", "remark", "button", "row".
std::string_view widgetKindName(WidgetKind kind);

// A choice of a radio group or a select, or a button beside a value field.
struct PanelOption {
    std::string value;
    std::string label;
    std::string tooltip; // the reason when disabled
    bool disabled = false;
    bool operator==(const PanelOption&) const = default;
};

struct PanelWidget {
    std::string key;
    WidgetKind kind = WidgetKind::Heading;
    std::string label;
    std::string value;   // as shown: a field's text, the chosen option, "1"/"0" for a checkbox, a row's text
    std::string tooltip; // the reason when disabled
    bool disabled = false;
    bool marked = false;   // the selected row, a marked button, a warning remark, a row with warnings
    bool steppers = false; // a value field's "–" and "+"
    std::string icon;      // a button shown as an icon (an object type's name); its label is then empty
    std::vector<PanelOption> options;
    bool operator==(const PanelWidget&) const = default;
};

struct PanelChange {
    enum class Op { Rebuild, Set };
    Op op = Op::Rebuild;
    std::vector<PanelWidget> widgets; // Rebuild: all of them, in order; Set: the changed ones
};

class PanelTree {
public:
    // The panel as it is to be shown now.
    void show(std::vector<PanelWidget> widgets);
    const std::vector<PanelWidget>& widgets() const { return widgets_; }
    const PanelWidget* find(const std::string& key) const;
    // Changes since the last call, in order.
    std::vector<PanelChange> takeChanges();

private:
    std::vector<PanelWidget> widgets_;
    std::vector<PanelChange> changes_;
    bool shown_ = false;
};

// The changes as text for the page (JSON), one array per change:
//   ["rebuild", [widget, ...]]   ["set", [widget, ...]]
// a widget being {"key", "kind", "label", "value", "tooltip", "disabled",
// "marked", "steppers", "icon", "options": [{"value", "label", "tooltip", "disabled"}]}.
std::string panelChangesJson(const std::vector<PanelChange>& changes);

} // namespace cogsmith
