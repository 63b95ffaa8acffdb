// The side panel's web views: "Web Views:" (Add New, Remove, Clear, one row
// per web view, the Websites button), while one is selected its properties
// (name, width, height, size preset, motion), and "Embed Web Views" (the
// snippet form, the website, Copy and Preview, csview.js… and Preview page…,
// the message line).
//
// Widget keys: "webviews.add", "webviews.remove", "webviews.clear",
// "webviews.list." + id, "webviews.sites"; "webview." + id + "." + "name",
// "w", "h", "preset", "motion"; "embed.snippet", "embed.site", "embed.copy",
// "embed.preview", "embed.script", "embed.page", "embed.message". The
// Websites sheet reports through "sheet." keys (app/web_view_publisher.h).
#pragma once

#include "app/panel_fields.h"
#include "app/web_view_editor.h"
#include "app/web_view_publisher.h"

#include <optional>
#include <vector>

namespace cogsmith::panel {

void webViewSections(std::vector<PanelWidget>& out, const Editor& editor, const WebViewEditor& views,
                     const WebViewPublisher& publisher);
// The width and height fields of the selected web view (for a stepper's drag).
std::optional<NumberField> webViewField(const Editor& editor, const WebViewEditor& views, const std::string& key);
// Applies an event on one of the section's keys; none for other keys.
std::optional<Status> webViewEvent(Editor& editor, WebViewEditor& views, WebViewPublisher& publisher,
                                   const PanelEvent& event);

} // namespace cogsmith::panel
