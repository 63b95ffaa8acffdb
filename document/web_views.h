// Web views: the document's `illustrations` list, each entry a framed picture
// of the design that a website shows through csview.js, and the websites the
// editor keeps (outside the document) for the theme and background of a
// site's pictures.
//
// Sizes are CSS pixels, whole numbers from kMinWebViewSize to kMaxWebViewSize.
// Invariants the editor keeps in a web view: `id` is a whole number from 1 to
// kMaxId, unique in the list; `name` is lower-case letters, digits and single
// hyphens inside, unique in the list. A website's `theme` is one of
// kWebsiteThemes and its `id` is a non-empty text.
#pragma once

#include "document/document.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

inline constexpr int kMinWebViewSize = 64;
inline constexpr int kMaxWebViewSize = 2560;

// The entry of `illustrations` with `id`, or null.
const Json* findWebView(const Document& doc, int id);
Json* findWebView(Document& doc, int id);
// The id for a new web view: the largest id + 1, 1 for the first.
int nextWebViewId(const Document& doc);
// "view-" and the first of 1, 2, 3, … that no web view is named with.
std::string nextWebViewName(const Document& doc);

// The name a typed text gives a web view: lower-case, every run of characters
// other than a–z and 0–9 as "-", no "-" at either end, "view" when nothing is
// left; "-2", "-3", … appended while another web view than `self` has it.
std::string webViewName(std::string_view typed, const Document& doc, std::optional<int> self);

// A width or height as stored: rounded half up and clamped to the limits;
// a value that is not finite gives the smallest size.
int clampWebViewSize(double px);

// The size presets offered for a web view.
struct SizePreset {
    int width, height;
    std::string_view name;
};
inline constexpr std::array<SizePreset, 8> kSizePresets = {{
    {640, 360, "16:9"},
    {960, 540, "16:9"},
    {1280, 720, "16:9"},
    {640, 200, "banner"},
    {960, 300, "banner"},
    {1200, 630, "link preview"},
    {480, 480, "square"},
    {800, 600, "4:3"},
}};
// "640×360  16:9": width, "×", height, two spaces, name.
std::string sizePresetLabel(const SizePreset& preset);

// A website that shows the document's illustrations.
inline constexpr std::array<std::string_view, 4> kWebsiteThemes = {"auto", "light", "blueprint", "dark"};

struct Website {
    std::string id;
    std::string name;
    std::string theme = "auto";
    bool transparent = false;
};

// The websites stored as a JSON list. Entries that are not records, have no
// non-empty text `id` or repeat an earlier id are dropped; a theme outside
// kWebsiteThemes reads as "auto"; a text that is not a JSON list gives none.
std::vector<Website> readWebsites(std::string_view storedJson);
// Compact JSON: [{id, name, theme, transparent}, …].
std::string writeWebsites(const std::vector<Website>& sites);

// `name`, or "Website" when it is empty.
std::string websiteShownName(const Website& site);
// "Auto", "Light", "Blueprint" or "Dark", with " · transparent" when set.
std::string websiteThemeLabel(const Website& site);
// "s" and the time in milliseconds (whole, not negative) in base 36.
std::string newWebsiteId(double nowMs);
// The website with `storedId`, else the first; none when there is none.
std::optional<Website> chosenWebsite(const std::vector<Website>& sites, std::string_view storedId);
// The viewer's configuration for the website: {theme, transparent}.
Json websiteConfig(const Website& site);

} // namespace cogsmith
