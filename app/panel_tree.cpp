/*
 * Works out the least the page must do to show a new list of widgets. PanelTree keeps the list
 * shown last; show() compares the new one with it and queues either a rebuild with all widgets or
 * a set with those that differ. takeChanges hands over the queue, and panelChangesJson writes it
 * out in order, which matters because a set assumes the structure left by the changes before it.
 */
#include "app/panel_tree.h"

#include <array>
#include <utility>

namespace cogsmith {
namespace {

// Indexed by the enum's value, so the order must follow WidgetKind.
constexpr std::array<std::string_view, 9> kKindNames = {"heading", "value",  "radio",  "checkbox", "select",
                                                        "text",    "remark", "button", "row"};

// What the page builds a widget from; the rest it only sets.
bool sameStructure(const PanelWidget& a, const PanelWidget& b) {
    // Value, tooltip, disabled and marked are left out because a set can change them in place.
    return a.key == b.key && a.kind == b.kind && a.label == b.label && a.steppers == b.steppers &&
           a.icon == b.icon && a.options == b.options;
}

bool sameStructure(const std::vector<PanelWidget>& a, const std::vector<PanelWidget>& b) {
    if (a.size() != b.size()) return false;
    // Compared position by position, so a mere change of order also means a rebuild.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameStructure(a[i], b[i])) return false;
    return true;
}

void writeWidget(JsonWriter& w, const PanelWidget& widget) {
    w.beginObject()
        .member("key", widget.key)
        .member("kind", widgetKindName(widget.kind))
        .member("label", widget.label)
        .member("value", widget.value)
        .member("tooltip", widget.tooltip)
        .member("disabled", widget.disabled)
        .member("marked", widget.marked)
        .member("steppers", widget.steppers)
        .member("icon", widget.icon);
    w.key("options").beginArray();
    for (const PanelOption& o : widget.options)
        w.beginObject()
            .member("value", o.value)
            .member("label", o.label)
            .member("tooltip", o.tooltip)
            .member("disabled", o.disabled)
            .endObject();
    w.endArray().endObject();
}

} // namespace

std::string_view widgetKindName(WidgetKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

void PanelTree::show(std::vector<PanelWidget> widgets) {
    // The first call rebuilds even when the list is empty.
    if (!shown_ || !sameStructure(widgets_, widgets)) {
        // A copy, since `widgets` is still needed below.
        changes_.push_back({PanelChange::Op::Rebuild, widgets});
    } else {
        PanelChange set{PanelChange::Op::Set, {}};
        for (std::size_t i = 0; i < widgets.size(); ++i)
            if (!(widgets[i] == widgets_[i])) set.widgets.push_back(widgets[i]);
        if (!set.widgets.empty()) changes_.push_back(std::move(set));
    }
    widgets_ = std::move(widgets);
    shown_ = true;
}

const PanelWidget* PanelTree::find(const std::string& key) const {
    for (const PanelWidget& w : widgets_)
        if (w.key == key) return &w;
    return nullptr;
}

// Empties the queue but keeps `widgets_`, so the next show() still compares with what was shown
// last.
std::vector<PanelChange> PanelTree::takeChanges() { return std::exchange(changes_, {}); }

std::string panelChangesJson(const std::vector<PanelChange>& changes) {
    std::string out;
    JsonWriter w(out);
    w.beginArray();
    for (const PanelChange& c : changes) {
        // Each change is a pair such as ["set", [widget, ...]].
        w.beginArray().value(c.op == PanelChange::Op::Rebuild ? "rebuild" : "set").beginArray();
        for (const PanelWidget& widget : c.widgets) writeWidget(w, widget);
        w.endArray().endArray();
    }
    w.endArray();
    return out;
}

} // namespace cogsmith
