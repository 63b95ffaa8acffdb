// The texts that take web views to a website: the snippet that places one
// illustration on a page, the site's own copy of csview.js with the website's
// settings built in, and a stand-alone preview page of every web view.
//
// Sizes are CSS pixels. Every user text (names, contents, settings) is
// escaped for where it lands, so none can end an attribute, an element, the
// script's settings string or its opening comment.
#pragma once

#include "document/result.h"
#include "document/web_views.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

// The forms of a snippet: a div with plain attributes, a div with data-*
// attributes, a WordPress shortcode.
enum class SnippetForm { Html, Data, Wp };
std::optional<SnippetForm> snippetFormFromName(std::string_view name);
std::string_view snippetFormName(SnippetForm form); // "html", "data", "wp"

// The snippet of an illustration of `width` × `height` with `content`:
//   html  <div class="csview" width="W" height="H" content="…"></div>
//   data  <div class="csview" data-width="W" data-height="H" data-content="…"></div>
//   wp    [csview width="W" height="H" content="…"]
std::string snippet(SnippetForm form, int width, int height, std::string_view content);

// The viewer script's settings placeholder, quotes included.
inline constexpr std::string_view kCsviewConfigPlaceholder = "\"__CSVIEW_CONFIG__\"";
inline constexpr std::string_view kPlaceholderRefusal =
    "csview.js: the settings placeholder must be in the file exactly once";

// The website's csview.js: the viewer script with its placeholder replaced by
// the website's configuration (the compact JSON text as a quoted JSON string,
// every "<" as \u003c) and a first line "/*! csview.js · Cogsmith · for NAME */".
// A one-line "/*!" comment that opens the script is replaced by that line;
// anything else the script opens with is kept below it.
Result<std::string> siteScript(std::string_view viewerScript, const Website& site);

// One web view on the preview page.
struct PagedView {
    std::string name;
    int width = 640, height = 360;
    std::string content;
};

// The preview page: a complete HTML page of the website's illustrations, each
// under its name as its HTML snippet, with the configured script (siteScript's
// text) inline at the end of the body.
std::string previewPage(const Website& site, const std::vector<PagedView>& views, std::string_view configuredScript);

} // namespace cogsmith
