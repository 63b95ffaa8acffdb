/*
 * Builds the HTML, shortcode and script texts that put illustrations on a website. User text
 * passes through the helper for the place it lands in, because element text, attribute values,
 * block comments and inline scripts end at different characters. siteScript fills the viewer
 * script's one placeholder with the website's settings; previewPage takes a script configured that
 * way and puts it inline after the snippets. No state is kept between calls.
 */
#include "exchange/web_view_pages.h"

#include <algorithm>
#include <cctype>

namespace cogsmith {
namespace {

// Text of an HTML element: "&" and "<" escaped.
std::string htmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else out += c;
    }
    return out;
}

// A double-quoted attribute value: '"' escaped too.
std::string attributeValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Each input character is replaced once, so the ampersand of an added entity is not
        // escaped a second time.
        if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else if (c == '<') out += "&lt;";
        else out += c;
    }
    return out;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search goes on after the inserted text, so a replacement that contains the searched text
    // cannot loop. from must not be empty: an empty text matches at each position and the loop
    // would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The website's name as it can stand inside a block comment on one line.
std::string commentText(std::string_view name) {
    std::string out;
    // Line breaks and other control characters become spaces, which keeps the name on one line;
    // bytes from 0x80 up pass unchanged, so UTF-8 names stay whole.
    for (char c : name) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    replaceAll(out, "*/", "* /");
    return out;
}

// The length of a one-line "/*!" comment that opens `script`, with its line
// end; 0 when the script opens otherwise.
std::size_t openingCommentLength(std::string_view script) {
    if (script.substr(0, 3) != "/*!") return 0;
    const std::size_t eol = script.find('\n');
    std::string_view line = script.substr(0, eol);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    // The first end mark must also be the end of the line, so code that follows a comment on its
    // line is not dropped with it. The search starts at 3, past the opening.
    if (line.size() < 5 || line.find("*/", 3) != line.size() - 2) return 0;
    // A line holding the placeholder is kept, because siteScript subtracts this length from the
    // placeholder's position and the result must not go below zero.
    if (line.find(kCsviewConfigPlaceholder) != std::string_view::npos) return 0;
    return eol == std::string_view::npos ? script.size() : eol + 1;
}

// A script as the content of an inline script element: no "</script" (in any
// case) ends it early and no "<!--" changes how the page reads the rest.
std::string inlineScript(std::string_view script) {
    std::string out;
    out.reserve(script.size());
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] == '<') {
            std::string_view rest = script.substr(i);
            if (rest.substr(0, 4) == "<!--") {
                // In a JavaScript string this escape reads back as the same character. The skip of
                // 3 and the loop's own step together pass the four characters matched.
                out += "\\x3C!--";
                i += 3;
                continue;
            }
            if (rest.size() >= 8 && rest[1] == '/') {
                // Only a copy is lowercased for the test, so an upper-case SCRIPT keeps its
                // spelling in the output.
                std::string word(rest.substr(2, 6));
                for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (word == "script") {
                    out += "<\\/";
                    i += 1;
                    continue;
                }
            }
        }
        out += script[i];
    }
    return out;
}

} // namespace

std::optional<SnippetForm> snippetFormFromName(std::string_view name) {
    if (name == "html") return SnippetForm::Html;
    if (name == "data") return SnippetForm::Data;
    if (name == "wp") return SnippetForm::Wp;
    return std::nullopt;
}

std::string_view snippetFormName(SnippetForm form) {
    switch (form) {
    case SnippetForm::Html: return "html";
    case SnippetForm::Data: return "data";
    case SnippetForm::Wp: return "wp";
    }
    return "html";
}

std::string snippet(SnippetForm form, int width, int height, std::string_view content) {
    const std::string prefix = form == SnippetForm::Data ? "data-" : "";
    const std::string attributes = prefix + "width=\"" + std::to_string(width) + "\" " + prefix + "height=\"" +
                                   std::to_string(height) + "\" " + prefix + "content=\"" + attributeValue(content) +
                                   "\"";
    if (form == SnippetForm::Wp) return "[csview " + attributes + "]";
    return "<div class=\"csview\" " + attributes + "></div>";
}

Result<std::string> siteScript(std::string_view viewerScript, const Website& site) {
    // The second search starts one character further on, so two copies that share a quote count as
    // two and are refused.
    const std::size_t at = viewerScript.find(kCsviewConfigPlaceholder);
    if (at == std::string_view::npos || viewerScript.find(kCsviewConfigPlaceholder, at + 1) != std::string_view::npos)
        return Refusal{std::string(kPlaceholderRefusal)};
    // A JSON string is a script string; the script reads the text inside with JSON.parse.
    std::string config = writeJson(Json(writeJson(websiteConfig(site))));
    replaceAll(config, "<", "\\u003c");

    const std::size_t skipped = openingCommentLength(viewerScript);
    std::string out = "/*! csview.js \u00b7 Cogsmith \u00b7 for " + commentText(websiteShownName(site)) + " */\n";
    out.reserve(out.size() + viewerScript.size() + config.size());
    out += viewerScript.substr(skipped, at - skipped);
    out += config;
    out += viewerScript.substr(at + kCsviewConfigPlaceholder.size());
    return out;
}

std::string previewPage(const Website& site, const std::vector<PagedView>& views, std::string_view configuredScript) {
    // The page's maximum width follows the widest view but does not drop below 640 + 32: views of
    // 500 and 900 give 932px, a single one of 500 gives 672px.
    int widest = 640;
    for (const PagedView& view : views) widest = std::max(widest, view.width);
    const std::string name = htmlText(websiteShownName(site));

    std::string page;
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    page += "<title>Illustrations \u2014 " + name + "</title>\n";
    page += "<style>\nbody{font:15px/1.5 Helvetica,Arial,sans-serif; max-width: " + std::to_string(widest + 32) +
            "px; margin:24px auto; padding:0 16px; color:#222}\nh2{font-size:15px; margin:32px 0 8px}\n</style>\n";
    page += "</head>\n<body>\n";
    page += "<h1>Illustrations for " + name + "</h1>\n";
    page += "<p>On the website, each page with illustrations needs one script element for csview.js, "
            "<code>&lt;script src=\"csview.js\"&gt;&lt;/script&gt;</code>, and the div of each "
            "illustration where it goes. This page holds the script itself, so it opens from the disk.</p>\n";
    if (views.empty()) page += "<p>This document has no web views yet.</p>\n";
    for (const PagedView& view : views) {
        page += "<h2>" + htmlText(view.name) + "</h2>\n";
        page += snippet(SnippetForm::Html, view.width, view.height, view.content) + "\n";
    }
    // The script comes after the divs, so they are already in the page when it runs.
    page += "<script>\n" + inlineScript(configuredScript) + "\n</script>\n";
    page += "</body>\n</html>\n";
    return page;
}

} // namespace cogsmith
