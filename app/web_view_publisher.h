// Taking web views to a website: the snippet of the selected web view on the
// clipboard, its preview in the viewer, the website's own copy of csview.js
// and the preview page of every web view; and the websites, each with the
// theme and background its pictures take, kept in local storage and edited
// in the Websites sheet.
//
// Storage: "cs3.pro.sites" (the list), "cs3.pro.site" (the chosen one's id),
// "cs3.pro.export" ({format}: the snippet form).
//
// The sheet is handed to the page as JSON, either the list
//   {"title": "Websites", "sites": [{id, name, theme}], "empty": "No websites yet."}
// or one website being edited
//   {"title": "Website" | "Add a website", "name", "theme", "transparent"};
// the page answers with the keys "sheet.add", "sheet.close", "sheet.edit" and
// "sheet.remove" (text: the website's id), "sheet.save" (text: JSON {name,
// theme, transparent}) and "sheet.cancel".
#pragma once

#include "app/editor.h"
#include "app/web_view_editor.h"
#include "document/web_views.h"
#include "exchange/web_view_pages.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

class WebViewPublisher {
public:
    WebViewPublisher(Editor& editor, WebViewEditor& views, platform::Platform& platform);

    SnippetForm snippetForm() const;
    void setSnippetForm(SnippetForm form);
    std::vector<Website> websites() const;
    std::optional<Website> chosenWebsite() const;
    void chooseWebsite(const std::string& id);

    // The output commands of the selected web view (Copy, Preview) and of
    // the document (csview.js…, Preview page…).
    void copySnippet();
    void preview();
    void saveSiteScript();
    void savePreviewPage();

    // The message line under the commands; `warning` in the warning style.
    const std::string& message() const { return message_; }
    bool messageWarning() const { return warning_; }

    // The Websites sheet.
    void openWebsites();
    bool sheetOpen() const { return sheet_.has_value(); }
    // A press in the sheet; false for a key that is not the sheet's.
    bool sheetEvent(const std::string& key, const std::string& text);

    // Heard when the message, the websites or the snippet form change.
    void onChange(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

private:
    // A command that needs a website: runs at once with the chosen one, or
    // after the sheet has added one.
    void withWebsite(std::function<void(const Website&)> command);
    void withViewerScript(const Website& site, std::function<void(const std::string& script)> command);
    void say(std::string text, bool warning = false);
    void fail(const std::string& text);
    void showSheet();
    void storeWebsites(const std::vector<Website>& sites);
    void notify();

    Editor& editor_;
    WebViewEditor& views_;
    platform::Platform& platform_;
    std::string message_;
    bool warning_ = false;
    struct Sheet {
        std::optional<std::string> editing; // a website's id, "" for a new one; none: the list
        std::function<void(const Website&)> then; // the command waiting for a website
    };
    std::optional<Sheet> sheet_;
    std::vector<std::function<void()>> listeners_;
};

} // namespace cogsmith
