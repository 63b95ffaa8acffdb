/*
 * Turns the document's web views into what a website needs: snippet text on the clipboard, a
 * preview, a configured viewer script and a page of all the views. Stored choices are read from
 * local storage at each use, so the object itself holds just the message, the open sheet and the
 * listeners. The two saving commands first obtain a website, then load and configure the script,
 * and pass their remaining work along as callbacks because either stage may finish later. With no
 * website chosen, the command waits inside the sheet until a save there supplies one.
 */
#include "app/web_view_publisher.h"

#include "exchange/illustration_content.h"

#include <algorithm>

namespace cogsmith {

namespace {

constexpr const char* kSitesKey = "cs3.pro.sites";
constexpr const char* kSiteKey = "cs3.pro.site";
constexpr const char* kExportKey = "cs3.pro.export";
constexpr const char* kViewerAsset = "embed/csview.js";

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

} // namespace

WebViewPublisher::WebViewPublisher(Editor& editor, WebViewEditor& views, platform::Platform& platform)
    : editor_(editor), views_(views), platform_(platform) {}

// ---- Choices kept in local storage ----

SnippetForm WebViewPublisher::snippetForm() const {
    // A missing or unparsable record, one that is not an object, and an unknown form name all end
    // as Html, so callers have no failure to handle.
    const std::optional<Json> stored = parseJson(platform_.storage.read(kExportKey).value_or(""));
    if (!stored || !stored->is_object()) return SnippetForm::Html;
    return snippetFormFromName(stringOr(*stored, "format", "html")).value_or(SnippetForm::Html);
}

void WebViewPublisher::setSnippetForm(SnippetForm form) {
    platform_.storage.write(kExportKey, writeJson(Json{{"format", std::string(snippetFormName(form))}}));
    notify();
}

std::vector<Website> WebViewPublisher::websites() const {
    return readWebsites(platform_.storage.read(kSitesKey).value_or(""));
}

std::optional<Website> WebViewPublisher::chosenWebsite() const {
    // The qualified name picks the free function that takes a list and an id; unqualified, it
    // would find this member, which takes no arguments.
    return cogsmith::chosenWebsite(websites(), platform_.storage.read(kSiteKey).value_or(""));
}

void WebViewPublisher::chooseWebsite(const std::string& id) {
    platform_.storage.write(kSiteKey, id);
    notify();
}

// Neither notifies nor redraws; the callers do that once their other changes are in place, as a
// save also writes the chosen id.
void WebViewPublisher::storeWebsites(const std::vector<Website>& sites) {
    platform_.storage.write(kSitesKey, writeWebsites(sites));
}

// ---- Output ----

void WebViewPublisher::say(std::string text, bool warning) {
    // Text and flag are both set before the listeners run, so they read a matching pair. A later
    // plain message also clears an earlier warning.
    message_ = std::move(text);
    warning_ = warning;
    notify();
}

void WebViewPublisher::fail(const std::string& text) {
    platform_.system.log(text);
    say(text, true);
}

void WebViewPublisher::copySnippet() {
    const std::optional<int> id = views_.selected();
    if (!id) return;
    // Kept ahead of the lookup: the view is copied on the next line, so anything stored after that
    // would not reach the snippet.
    views_.storePose();
    const Json view = *findWebView(editor_.doc(), *id);
    const std::string text = snippet(snippetForm(), view.value("w", 640), view.value("h", 360),
                                     writeContent(editor_.doc(), view));
    const std::string name = view.value("name", "");
    // Name and length are captured by value because the answer may come after this function has
    // returned, or after another view is selected.
    editor_.copyText(text, [this, name, length = text.size()](bool copied) {
        if (!copied) {
            fail("The snippet could not be copied to the clipboard.");
            return;
        }
        say("Copied \u201c" + name + "\u201d (" + std::to_string(length) +
            " characters): paste it where it goes. The page loads csview.js once.");
    });
}

void WebViewPublisher::preview() {
    const std::optional<int> id = views_.selected();
    if (!id) return;
    views_.storePose();
    const Json view = *findWebView(editor_.doc(), *id);
    const std::optional<Website> site = chosenWebsite();
    // Unlike the saving commands, a preview does not ask for a website; it falls back to the auto
    // theme on an opaque background.
    const Json config = site ? websiteConfig(*site) : Json{{"theme", "auto"}, {"transparent", false}};
    platform_.page.showPreview(view.value("name", ""), view.value("w", 640), view.value("h", 360),
                               writeContent(editor_.doc(), view), writeJson(config));
}

void WebViewPublisher::withWebsite(std::function<void(const Website&)> command) {
    if (const std::optional<Website> site = chosenWebsite()) {
        command(*site);
        return;
    }
    // The empty id opens the form for a new website instead of the list. Assigning a whole Sheet
    // also replaces any command still waiting in the old one.
    sheet_ = Sheet{std::string(), std::move(command)};
    showSheet();
}

void WebViewPublisher::withViewerScript(const Website& site, std::function<void(const std::string&)> command) {
    // The closure owns copies of the site and the command, since the caller's may be gone when the
    // asset arrives. If loading or configuring fails, the command is not run and no file is saved.
    platform_.page.loadAsset(kViewerAsset, [this, site, command = std::move(command)](std::optional<std::string> text) {
        if (!text) {
            fail("csview.js: the viewer script could not be read");
            return;
        }
        Result<std::string> configured = siteScript(*text, site);
        if (!configured) {
            fail(configured.message());
            return;
        }
        command(*configured);
    });
}

void WebViewPublisher::saveSiteScript() {
    views_.storePose();
    withWebsite([this](const Website& site) {
        withViewerScript(site, [this](const std::string& script) {
            editor_.saveFile("csview.js", "text/javascript", bytesOf(script));
        });
    });
}

void WebViewPublisher::savePreviewPage() {
    views_.storePose();
    withWebsite([this](const Website& site) {
        withViewerScript(site, [this, site](const std::string& script) {
            std::vector<PagedView> paged;
            // Read only once the script has arrived, so the page holds the document as it stands
            // then, including edits made while the sheet was open.
            const Document& doc = editor_.doc();
            // Without an illustrations array the page is still saved, with an empty list of views.
            if (doc.contains("illustrations") && doc["illustrations"].is_array())
                for (const Json& view : doc["illustrations"])
                    paged.push_back(PagedView{view.value("name", ""), view.value("w", 640), view.value("h", 360),
                                              writeContent(doc, view)});
            editor_.saveFile("illustrations.html", "text/html", bytesOf(previewPage(site, paged, script)));
            say("Open the page from the disk to see every web view as the website will.");
        });
    });
}

// ---- The Websites sheet ----

void WebViewPublisher::openWebsites() {
    // A fresh Sheet has neither an id nor a waiting command, so this shows the list and drops a
    // command left from before.
    sheet_ = Sheet{};
    showSheet();
}

// Sends the page the complete state of sheet_: empty text when closed, the list when no id is
// being edited, otherwise the form. Callers must change sheet_ first.
void WebViewPublisher::showSheet() {
    if (!sheet_) {
        platform_.page.showSheet("");
        return;
    }
    const std::vector<Website> sites = websites();
    if (!sheet_->editing) {
        Json list = Json::array();
        for (const Website& site : sites)
            list.push_back(Json{{"id", site.id}, {"name", websiteShownName(site)}, {"theme", websiteThemeLabel(site)}});
        platform_.page.showSheet(
            writeJson(Json{{"title", "Websites"}, {"sites", list}, {"empty", "No websites yet."}}));
        return;
    }
    // If no stored id matches, as for a new website, the form shows a default Website's fields.
    Website site;
    for (const Website& s : sites)
        if (s.id == *sheet_->editing) site = s;
    platform_.page.showSheet(writeJson(Json{{"title", sheet_->editing->empty() ? "Add a website" : "Website"},
                                            {"name", site.name},
                                            {"theme", site.theme},
                                            {"transparent", site.transparent}}));
}

// Returns true for every "sheet." key, even an unknown one or one arriving after the sheet closed.
// Most branches only change sheet_ and share the redraw and notification at the end; those that
// return early do their own or need none.
bool WebViewPublisher::sheetEvent(const std::string& key, const std::string& text) {
    if (key.rfind("sheet.", 0) != 0) return false;
    if (!sheet_) return true;
    const std::string what = key.substr(6);
    if (what == "close") {
        sheet_.reset();
    } else if (what == "add") {
        sheet_->editing = std::string();
    } else if (what == "edit") {
        sheet_->editing = text;
    } else if (what == "cancel") {
        // Back to the list, or out when the sheet was opened for a command.
        if (sheet_->then) sheet_.reset();
        else sheet_->editing.reset();
    } else if (what == "remove") {
        std::vector<Website> sites = websites();
        auto it = std::find_if(sites.begin(), sites.end(), [&](const Website& s) { return s.id == text; });
        if (it == sites.end()) return true;
        platform::Page::Question q;
        q.message = "Remove " + websiteShownName(*it) + "?";
        q.detail = "Its illustrations keep working with the csview.js already on the site.";
        q.yes = "Remove";
        q.cancel = "Keep";
        // The answer may come later, so the id is held by value and the list read afresh; writing
        // back the earlier list would undo changes made meanwhile.
        platform_.page.ask(q, [this, id = text](const std::string& answer) {
            if (answer != "yes") return;
            std::vector<Website> now = websites();
            now.erase(std::remove_if(now.begin(), now.end(), [&](const Website& s) { return s.id == id; }), now.end());
            storeWebsites(now);
            showSheet();
            notify();
        });
        return true;
    } else if (what == "save") {
        const std::optional<Json> fields = parseJson(text);
        if (!fields || !fields->is_object() || !sheet_->editing) return true;
        std::vector<Website> sites = websites();
        Website site;
        site.id = sheet_->editing->empty() ? newWebsiteId(platform_.timers.now()) : *sheet_->editing;
        site.name = stringOr(*fields, "name", "");
        const std::string theme = stringOr(*fields, "theme", "auto");
        site.theme = std::find(kWebsiteThemes.begin(), kWebsiteThemes.end(), theme) != kWebsiteThemes.end() ? theme
                                                                                                            : "auto";
        site.transparent = fields->value("transparent", false);
        // An existing id is replaced in place, which keeps the list's order; a new id goes to the
        // end.
        auto it = std::find_if(sites.begin(), sites.end(), [&](const Website& s) { return s.id == site.id; });
        if (it == sites.end()) sites.push_back(site);
        else *it = site;
        storeWebsites(sites);
        // The saved website becomes the chosen one, so the next command runs without opening the
        // sheet.
        platform_.storage.write(kSiteKey, site.id);
        // Moved out first because resetting the sheet destroys its function. The command runs
        // last, so whatever it shows is not overwritten by closing the sheet.
        std::function<void(const Website&)> then = std::move(sheet_->then);
        if (then) {
            sheet_.reset();
            showSheet();
            notify();
            then(site);
            return true;
        }
        sheet_->editing.reset();
    }
    showSheet();
    notify();
    return true;
}

void WebViewPublisher::notify() {
    // Iterates over a copy because a listener may call onChange, which can reallocate the vector.
    // A listener added this way is first heard at the next notification.
    const auto copy = listeners_;
    for (const auto& listener : copy)
        if (listener) listener();
}

} // namespace cogsmith
