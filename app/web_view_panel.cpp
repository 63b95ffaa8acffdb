/*
 * Builds the web view part of the panel as a flat list of widgets and turns the panel's events
 * back into calls on the editor and the publisher. The two halves are tied together by string
 * keys: a property's key carries its view's id, which webViewEvent() parses and checks against the
 * selection before acting. The width and height fields carry their own write function and go
 * through the general number handling, while the other properties call WebViewEditor methods.
 * Nothing is kept between calls; widgets and fields are rebuilt from the document each time.
 */
#include "app/web_view_panel.h"

#include "document/web_views.h"

#include <cstdlib>

namespace cogsmith::panel {
namespace {

// For id 7 and "name" this gives "webview.7.name". List keys start with "webviews.", so the
// "webview." prefix tested in webViewEvent() doesn't catch them.
std::string viewKey(int id, std::string_view what) { return "webview." + std::to_string(id) + "." + std::string(what); }

// The position counts from 1 in list order and isn't the id. A second view named Pair reads "#2 -
// Pair - 640×360 - 2D - still".
std::string rowText(const Json& view, int position) {
    return "#" + std::to_string(position) + " - " + view.value("name", "") + " - " +
           std::to_string(view.value("w", 640)) + "\u00d7" + std::to_string(view.value("h", 360)) + " - " +
           (view.value("mode", "2d") == "3d" ? "3D" : "2D") + " - " +
           (view.value("speed", 0) == 1 ? "animated" : "still");
}

std::vector<NumberField> sizeFields(const Editor& editor, int id) {
    const Json* view = findWebView(editor.doc(), id);
    // A view that is gone gives no fields, so callers need not check first.
    if (!view) return {};
    std::vector<NumberField> out;
    for (const char* side : {"w", "h"}) {
        NumberField f;
        f.key = viewKey(id, side);
        f.label = std::string(side) == "w" ? "Width:" : "Height:";
        f.spec = wholeSpec(kMinWebViewSize, kMaxWebViewSize, DragRange{kMinWebViewSize, kMaxWebViewSize, true, 1});
        f.value = view->value(side, std::string(side) == "w" ? 640 : 360);
        f.suffix = "px";
        f.tooltip = "The picture's size on the web page, in CSS pixels";
        // The same key WebViewEditor::setSize() uses, so typed sizes and handle drags edit under
        // one key.
        f.editKey = "webview-size:" + std::to_string(id);
        // Holds the id and its own copy of the side, not a pointer to the record, which may have
        // moved or gone by the time the value is written. A record that is gone is refused.
        f.write = [id, side = std::string(side)](Document& d, double value, bool) -> Status {
            Json* v = findWebView(d, id);
            if (!v) return Refusal{"The web view is gone"};
            (*v)[side] = clampWebViewSize(value);
            return success();
        };
        out.push_back(std::move(f));
    }
    return out;
}

void listSection(std::vector<PanelWidget>& out, const Editor& editor, const WebViewEditor& views) {
    const Json& list = editor.doc().contains("illustrations") ? editor.doc()["illustrations"] : Json::array();
    out.push_back(widget("webviews", WidgetKind::Heading, "Web Views:"));
    out.push_back(button("webviews.add", "Add New", "A new web view of what the stage shows now"));
    PanelWidget remove = button("webviews.remove", "Remove", "Remove the selected web view");
    remove.disabled = !views.selected();
    out.push_back(remove);
    PanelWidget clear = button("webviews.clear", "Clear", "Remove every web view of this document");
    // A list that isn't an array counts as empty here and gets no rows below.
    clear.disabled = !list.is_array() || list.empty();
    out.push_back(clear);
    if (list.is_array()) {
        int position = 0;
        for (const Json& view : list) {
            const int id = view.value("id", 0);
            PanelWidget row = widget("webviews.list." + std::to_string(id), WidgetKind::Row, "", rowText(view, ++position));
            row.marked = views.selected() == id;
            out.push_back(row);
        }
    }
    out.push_back(button("webviews.sites", "Websites\u2026", "The websites the web views go to, and their looks"));
}

void propertiesSection(std::vector<PanelWidget>& out, const Editor& editor, int id) {
    // The view must exist, since the result is dereferenced at once; webViewSections() checks this
    // before calling.
    const Json& view = *findWebView(editor.doc(), id);
    out.push_back(widget(viewKey(id, "heading"), WidgetKind::Heading, "Web View properties"));
    out.push_back(widget(viewKey(id, "name"), WidgetKind::Text, "Name:", view.value("name", "")));
    addFields(out, sizeFields(editor, id), unitsOf(editor.doc()));
    // The preset's value is always empty: picking one is an action that sets the size, not a
    // property that is stored. Option ids such as "640x360" are split again at the "x" in
    // webViewEvent().
    PanelWidget preset = widget(viewKey(id, "preset"), WidgetKind::Select, "Size preset:", "");
    preset.options.push_back({"", "Choose\u2026", "", false});
    for (const SizePreset& p : kSizePresets)
        preset.options.push_back({std::to_string(p.width) + "x" + std::to_string(p.height), sizePresetLabel(p), "", false});
    out.push_back(preset);
    out.push_back(radio(viewKey(id, "motion"), "Motion:", view.value("speed", 0) == 1 ? "animated" : "still",
                        {{"still", "Still",
                          "A picture: the train in the pose it is in when the web view is copied (the animation stops)",
                          false},
                         {"animated", "Animated",
                          "The train turns on the page while it is on screen, as the drives turn it here (the "
                          "animation runs)",
                          false}}));
}

void embedSection(std::vector<PanelWidget>& out, const WebViewEditor& views, const WebViewPublisher& publisher) {
    out.push_back(widget("embed", WidgetKind::Heading, "Embed Web Views"));
    out.push_back(radio("embed.snippet", "Snippet:", std::string(snippetFormName(publisher.snippetForm())),
                        {{"html", "HTML", "", false}, {"data", "data-*", "", false}, {"wp", "WordPress", "", false}}));
    const std::vector<Website> sites = publisher.websites();
    const std::optional<Website> chosen = publisher.chosenWebsite();
    PanelWidget site = widget("embed.site", WidgetKind::Select, "Website:", chosen ? chosen->id : "");
    // With no websites the one choice has an empty id, which webViewEvent() answers by opening the
    // website list.
    if (sites.empty()) site.options.push_back({"", "None yet: Websites\u2026", "", false});
    for (const Website& s : sites) site.options.push_back({s.id, websiteShownName(s), "", false});
    out.push_back(site);
    out.push_back(remark("embed.page.label", "Web page:"));
    PanelWidget copy = button("embed.copy", "Copy", "Copy the web view's snippet, to paste into the page where it goes");
    PanelWidget preview = button("embed.preview", "Preview", "See it as the website will");
    // Copy and Preview act on the selected view, so they need one, and their tooltips say so. The
    // two file buttons below stay enabled without a selection.
    copy.disabled = preview.disabled = !views.selected();
    copy.tooltip = views.selected() ? copy.tooltip : "Select a web view first";
    preview.tooltip = views.selected() ? preview.tooltip : "Select a web view first";
    out.push_back(copy);
    out.push_back(preview);
    out.push_back(remark("embed.files.label", "Website files:"));
    out.push_back(button("embed.script", "csview.js\u2026", "The viewer script for the website, with its look"));
    out.push_back(button("embed.page", "Preview page\u2026",
                         "Every web view of this document on one page, to open from the disk"));
    out.push_back(remark("embed.message", publisher.message(), publisher.messageWarning()));
}

} // namespace

void webViewSections(std::vector<PanelWidget>& out, const Editor& editor, const WebViewEditor& views,
                     const WebViewPublisher& publisher) {
    listSection(out, editor, views);
    // The selection can name a view the document no longer has, so both are checked before its
    // properties are built.
    if (const std::optional<int> id = views.selected(); id && findWebView(editor.doc(), *id))
        propertiesSection(out, editor, *id);
    embedSection(out, views, publisher);
}

std::optional<NumberField> webViewField(const Editor& editor, const WebViewEditor& views, const std::string& key) {
    const std::optional<int> id = views.selected();
    // Fields exist only for the selected view. A key that carries another view's id matches none
    // of them and gives no field.
    if (!id) return std::nullopt;
    for (NumberField& f : sizeFields(editor, *id))
        if (f.key == key) return std::move(f);
    return std::nullopt;
}

std::optional<Status> webViewEvent(Editor& editor, WebViewEditor& views, WebViewPublisher& publisher,
                                   const PanelEvent& e) {
    const std::string& key = e.key;
    // The publisher gets the first look at each key; what it takes goes no further.
    if (publisher.sheetEvent(key, e.text)) return success();
    if (key == "webviews.add") views.addNew();
    else if (key == "webviews.remove") views.removeSelected();
    else if (key == "webviews.clear") views.clear();
    else if (key == "webviews.sites") publisher.openWebsites();
    else if (auto row = idAndRest(key, "webviews.list.")) views.select(views.selected() == row->first ? std::nullopt : std::optional<int>(row->first));
    else if (key == "embed.snippet") {
        const std::optional<SnippetForm> form = snippetFormFromName(e.text);
        if (!form) return Refusal{"No such snippet form"};
        publisher.setSnippetForm(*form);
    } else if (key == "embed.site") {
        if (!e.text.empty()) publisher.chooseWebsite(e.text);
        else publisher.openWebsites();
    } else if (key == "embed.copy") publisher.copySnippet();
    else if (key == "embed.preview") publisher.preview();
    else if (key == "embed.script") publisher.saveSiteScript();
    else if (key == "embed.page") publisher.savePreviewPage();
    else if (auto field = idAndRest(key, "webview.")) {
        // The calls below act on the selected view and not on the id in the key, so an event from
        // a view deselected meanwhile is refused instead of changing another one.
        if (views.selected() != field->first) return Refusal{"The web view is no longer selected"};
        const std::string& what = field->second;
        if (what == "name") {
            views.rename(e.text);
        } else if (what == "motion") {
            views.setAnimated(e.text == "animated");
        } else if (what == "preset") {
            // "640x360" splits at index 3 into 640 and 360. The "Choose" entry has no "x" and
            // changes nothing.
            const size_t x = e.text.find('x');
            if (x == std::string::npos) return success();
            views.setSize(std::strtod(e.text.substr(0, x).c_str(), nullptr),
                          std::strtod(e.text.substr(x + 1).c_str(), nullptr));
        } else if (std::optional<NumberField> f = webViewField(editor, views, key)) {
            // The field writes to the document without passing through setSize(), so a successful
            // change has to store the size for new web views here.
            Status done = numberEvent(editor, *f, e);
            if (done) views.rememberSize();
            return done;
        }
    } else {
        // No value means the key isn't one of this panel's, which the caller can tell apart from a
        // success or a refusal.
        return std::nullopt;
    }
    return success();
}

} // namespace cogsmith::panel
