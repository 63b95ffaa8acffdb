/*
 * Finds, numbers and names the web views in a document's `illustrations` list, and reads, writes
 * and describes a separate list of websites kept as JSON text. Both lists are taken as possibly
 * malformed: a missing list acts as an empty one, and records without a usable id are passed over
 * in lookups and dropped when websites are read. The functions here leave the document itself
 * unchanged; a caller edits a view through the pointer from the non-const findWebView.
 */
#include "document/web_views.h"

#include "document/field_limits.h"
#include "document/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

namespace cogsmith {
namespace {

// A whole-number id from 1 to kMaxId, as ids of every list are read.
std::optional<int> usableId(const Json& record) {
    if (!record.is_object()) return std::nullopt;
    auto it = record.find("id");
    if (it == record.end() || !it->is_number()) return std::nullopt;
    const double d = it->get<double>();
    // All tests come before the cast, so 2.5, 0 and values above kMaxId are refused rather than
    // cut to some other id, while 3.0 reads as 3.
    if (!std::isfinite(d) || d != std::floor(d) || d < 1 || d > kMaxId) return std::nullopt;
    return static_cast<int>(d);
}

// The document's `illustrations`, or null when it holds no list.
const Json* viewList(const Document& doc) {
    if (!doc.is_object()) return nullptr;
    auto views = doc.find("illustrations");
    return views != doc.end() && views->is_array() ? &*views : nullptr;
}

// The names of the web views other than `self`.
std::set<std::string> namesInUse(const Document& doc, std::optional<int> self) {
    std::set<std::string> names;
    const Json* views = viewList(doc);
    if (!views) return names;
    for (const Json& view : *views) {
        // Testing `self` first matters: without it, an empty `self` would equal the empty id of a
        // malformed view, and that view's name would be missed.
        if (self && usableId(view) == self) continue;
        if (view.is_object() && view.contains("name") && view["name"].is_string())
            names.insert(view["name"].get<std::string>());
    }
    return names;
}

bool isThemeName(std::string_view theme) {
    return std::find(kWebsiteThemes.begin(), kWebsiteThemes.end(), theme) != kWebsiteThemes.end();
}

} // namespace

const Json* findWebView(const Document& doc, int id) {
    const Json* views = viewList(doc);
    if (!views) return nullptr;
    for (const Json& view : *views)
        if (usableId(view) == id) return &view;
    return nullptr;
}

Json* findWebView(Document& doc, int id) {
    // Casting const away is sound because the caller passed a document it may change; the pointer
    // leads into that document's own list.
    return const_cast<Json*>(findWebView(static_cast<const Document&>(doc), id));
}

int nextWebViewId(const Document& doc) {
    int largest = 0;
    if (const Json* views = viewList(doc))
        for (const Json& view : *views) largest = std::max(largest, usableId(view).value_or(0));
    // Gaps are not filled: ids 1 and 5 give 6, and an empty list gives 1.
    return largest + 1;
}

std::string nextWebViewName(const Document& doc) {
    const std::set<std::string> taken = namesInUse(doc, std::nullopt);
    // Takes the lowest free number, so with view-1 and view-3 present the result is view-2.
    for (int n = 1;; ++n) {
        std::string name = "view-" + std::to_string(n);
        if (!taken.count(name)) return name;
    }
}

std::string webViewName(std::string_view typed, const Document& doc, std::optional<int> self) {
    std::string clean;
    bool gap = false; // a run of other characters since the last letter or digit
    for (char c : typed) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            // The hyphen is written only once another letter or digit follows, so runs collapse
            // and the ends stay bare: " My  Gear!" becomes "my-gear". Bytes of non-ASCII
            // characters count as separators too.
            if (gap && !clean.empty()) clean += '-';
            clean += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    if (clean.empty()) clean = "view";
    const std::set<std::string> taken = namesInUse(doc, self);
    if (!taken.count(clean)) return clean;
    // Counting starts at 2 because the bare name stands for the first: "my-gear" taken gives
    // "my-gear-2". The view `self` does not block its own name.
    for (int n = 2;; ++n) {
        std::string name = clean + "-" + std::to_string(n);
        if (!taken.count(name)) return name;
    }
}

int clampWebViewSize(double px) {
    if (!std::isfinite(px)) return kMinWebViewSize;
    const double rounded = roundHalfUp(px, 0);
    // Clamping before the cast keeps huge values within what an int can hold.
    return static_cast<int>(std::clamp(rounded, double(kMinWebViewSize), double(kMaxWebViewSize)));
}

std::string sizePresetLabel(const SizePreset& preset) {
    return std::to_string(preset.width) + "\u00d7" + std::to_string(preset.height) + "  " + std::string(preset.name);
}

std::vector<Website> readWebsites(std::string_view storedJson) {
    std::vector<Website> sites;
    const std::optional<Json> list = parseJson(storedJson);
    if (!list || !list->is_array()) return sites;
    std::set<std::string> ids;
    for (const Json& entry : *list) {
        if (!entry.is_object()) continue;
        auto idField = entry.find("id");
        if (idField == entry.end() || !idField->is_string()) continue;
        const std::string id = idField->get<std::string>();
        // The first record with an id wins; later ones with the same id are dropped, so ids in the
        // result are unique.
        if (id.empty() || !ids.insert(id).second) continue;
        Website site;
        site.id = id;
        site.name = stringOr(entry, "name", "");
        const std::string theme = stringOr(entry, "theme", "auto");
        site.theme = isThemeName(theme) ? theme : "auto";
        auto transparent = entry.find("transparent");
        // Only a JSON true counts; the number 1 or the text "true" reads as false.
        site.transparent = transparent != entry.end() && transparent->is_boolean() && transparent->get<bool>();
        sites.push_back(std::move(site));
    }
    return sites;
}

std::string writeWebsites(const std::vector<Website>& sites) {
    Json list = Json::array();
    // These are the keys readWebsites looks for, so a new field has to be added in both places to
    // survive a round trip.
    for (const Website& site : sites)
        list.push_back(Json{{"id", site.id}, {"name", site.name}, {"theme", site.theme}, {"transparent", site.transparent}});
    return writeJson(list);
}

// The fallback is for display only; the stored name stays empty.
std::string websiteShownName(const Website& site) { return site.name.empty() ? "Website" : site.name; }

std::string websiteThemeLabel(const Website& site) {
    std::string label = site.theme == "light"       ? "Light"
                        : site.theme == "blueprint" ? "Blueprint"
                        : site.theme == "dark"      ? "Dark"
                                                    : "Auto";
    if (site.transparent) label += " \u00b7 transparent";
    return label;
}

std::string newWebsiteId(double nowMs) {
    // Capped at 2^53 (where whole milliseconds end) so that the conversion is defined.
    const double ms = std::isfinite(nowMs) && nowMs > 0 ? std::min(std::floor(nowMs), 9007199254740992.0) : 0;
    auto t = static_cast<std::uint64_t>(ms);
    std::string digits;
    // Digits come out lowest first and are reversed below: 1000 gives "s" then "r", so the id is
    // "srs". The loop runs at least once, so time 0 gives "s0".
    do {
        digits += "0123456789abcdefghijklmnopqrstuvwxyz"[t % 36];
        t /= 36;
    } while (t > 0);
    std::string id = "s";
    id.append(digits.rbegin(), digits.rend());
    return id;
}

std::optional<Website> chosenWebsite(const std::vector<Website>& sites, std::string_view storedId) {
    for (const Website& site : sites)
        if (site.id == storedId) return site;
    // A stored id that matches no site falls back to the first one, so the result is empty only
    // when the list is.
    if (sites.empty()) return std::nullopt;
    return sites.front();
}

Json websiteConfig(const Website& site) { return Json{{"theme", site.theme}, {"transparent", site.transparent}}; }

} // namespace cogsmith
