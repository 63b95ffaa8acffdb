// What the test's control channel can do with the window: activate a menu
// item, close, resize, take a screenshot, report the state, and send a
// command through the page's own channel. Only the scripted platform's
// control runs these; what they find out goes to the trace.
#include "host/src/lib/desktop_host.h"

namespace cogsmith {

namespace {

// The window as shown: the toolkit's own drawing (menu bar) read back from
// the window, with the web view's snapshot laid over its place, since the
// view's content may not be in the window's pixels when it is drawn by GL.
void takeScreenshot(DesktopHost& host, const std::string& path) {
    // A widget has no GdkWindow until it is realized, so a window not yet shown logs a failed
    // screenshot instead of reaching the drawing calls with null.
    GdkWindow* window = gtk_widget_get_window(host.window);
    if (!window || !gtk_widget_get_visible(host.window))
        return host.platform.trace->log("screenshot", {{"path", path}, {"ok", false}});
    // Carries what the snapshot callback needs. A lambda passed as a C callback can't capture, so
    // this goes through the data pointer, and the callback deletes it.
    struct Shot {
        DesktopHost* host;
        std::string path;
        GdkPixbuf* frame;
    };
    // The frame is read now, while the page's picture arrives later, so the two parts may show
    // slightly different moments. The frame can be null, in which case nothing is saved and "ok"
    // stays false.
    auto* shot = new Shot{&host, path,
                          gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                     gdk_window_get_height(window))};
    webkit_web_view_get_snapshot(
        host.view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            auto* s = static_cast<Shot*>(data);
            // Null when the snapshot failed. The frame is then still saved without the overlay, so
            // the log can say "ok" true with "page" false.
            cairo_surface_t* page = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
            bool ok = false;
            if (s->frame) {
                const int w = gdk_pixbuf_get_width(s->frame);
                const int h = gdk_pixbuf_get_height(s->frame);
                // RGB24 has no alpha channel, so the saved picture is opaque.
                cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
                cairo_t* cr = cairo_create(canvas);
                gdk_cairo_set_source_pixbuf(cr, s->frame, 0, 0);
                cairo_paint(cr);
                if (page) {
                    int x = 0, y = 0;
                    // Finds where the view's top left corner lies in the window. With a menu bar
                    // 30 pixels high above the view and nothing beside it, this gives x = 0 and y
                    // = 30, and the page is painted below the bar.
                    gtk_widget_translate_coordinates(GTK_WIDGET(view), s->host->window, 0, 0, &x, &y);
                    cairo_set_source_surface(cr, page, x, y);
                    cairo_paint(cr);
                }
                cairo_destroy(cr);
                GdkPixbuf* out = gdk_pixbuf_get_from_surface(canvas, 0, 0, w, h);
                // The reason for a failed save is dropped; the log shows only "ok" false.
                ok = out && gdk_pixbuf_save(out, s->path.c_str(), "png", nullptr, nullptr);
                if (out) g_object_unref(out);
                cairo_surface_destroy(canvas);
                g_object_unref(s->frame);
            }
            Json info = {{"path", s->path}, {"ok", ok}, {"page", page != nullptr}};
            // The size getters work only on image surfaces, so for other kinds "pageSize" is left
            // out. Its four numbers are width, height and the horizontal and vertical device
            // offset.
            if (page && cairo_surface_get_type(page) == CAIRO_SURFACE_TYPE_IMAGE) {
                double dx = 0, dy = 0;
                cairo_surface_get_device_offset(page, &dx, &dy);
                info["pageSize"] = {cairo_image_surface_get_width(page), cairo_image_surface_get_height(page), dx, dy};
            }
            if (page) cairo_surface_destroy(page);
            s->host->platform.trace->log("screenshot", info);
            delete s;
        },
        shot);
}

// Activates the menu item with this id, looking among the plain items and then the check items; a
// check item wins if both hold the id. count() comes before [] because [] would insert a null
// entry for an unknown id.
void activateById(DesktopHost& host, const std::string& id) {
    GtkWidget* item = nullptr;
    if (host.items.count(id)) item = host.items[id];
    if (host.checks.count(id)) item = host.checks[id];
    if (!item) return host.platform.trace->log("control-unknown", {{"id", id}});
    gtk_menu_item_activate(GTK_MENU_ITEM(item)); // as a click: check items flip first
}

void logState(DesktopHost& host) {
    int w = 0, h = 0;
    // This size leaves out the window manager's decorations, as gtk_window_resize does, so a test
    // can compare it with the size it asked for.
    gtk_window_get_size(GTK_WINDOW(host.window), &w, &h);
    host.platform.trace->log("state", {{"title", gtk_window_get_title(GTK_WINDOW(host.window))},
                                       {"width", w},
                                       {"height", h},
                                       {"visible", static_cast<bool>(gtk_widget_get_visible(host.window))},
                                       {"ready", host.ready.load()},
                                       {"help", host.helpWindow != nullptr},
                                       {"menu", menuSnapshot(host)}});
}

// A command through the page's own channel, as the page would send it; the
// answer is logged.
void invoke(DesktopHost& host, const Json& record) {
    // WebKit runs this text as the body of an async function, which is why it can await and
    // return, and the dictionary's keys become its parameters. Both outcomes come back as JSON
    // text, so a refused command is an ordinary answer with "ok" false. An undefined result is
    // turned into null because JSON.stringify would drop the key.
    static const char* script =
        "const m = {command, args: JSON.parse(args), headers: JSON.parse(headers)};"
        "if (hasBody) m.body = new TextEncoder().encode(bodyText);"
        "try { const r = await window.webkit.messageHandlers.cogsmith.postMessage(m);"
        "  return JSON.stringify({ok: true, result: r === undefined ? null : r}); }"
        "catch (e) { return JSON.stringify({ok: false, error: String(e && e.message !== undefined ? e.message : e)}); }";
    const std::string command = record.value("command", std::string());
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert(&dict, "command", "s", command.c_str());
    // Arguments and headers travel as JSON text and are parsed in the page. A record without them
    // sends {}, so JSON.parse has something valid to read.
    g_variant_dict_insert(&dict, "args", "s", record.value("args", Json::object()).dump().c_str());
    g_variant_dict_insert(&dict, "headers", "s", record.value("headers", Json::object()).dump().c_str());
    // Depends on whether the key is present and not on its content: a record with an empty
    // bodyText still sends a body, of zero bytes.
    g_variant_dict_insert(&dict, "hasBody", "s", record.contains("bodyText") ? "1" : "");
    g_variant_dict_insert(&dict, "bodyText", "s", record.value("bodyText", std::string()).c_str());
    // Kept on the heap until the answer arrives, after this function has returned; the callback
    // deletes it.
    auto* tag = new std::pair<DesktopHost*, std::string>(&host, command);
    webkit_web_view_call_async_javascript_function(
        host.view, script, -1, g_variant_dict_end(&dict), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            auto* t = static_cast<std::pair<DesktopHost*, std::string>*>(data);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            // Starts as a failure and is replaced only when the script returned a string, so a
            // script that could not run is logged as well.
            Json answer = {{"ok", false}, {"error", error ? error->message : "no answer"}};
            if (value && jsc_value_is_string(value)) {
                gchar* text = jsc_value_to_string(value);
                answer = Json::parse(text, nullptr, false);
                g_free(text);
            }
            // Commands may be answered in another order than they were sent, so the answer names
            // its command.
            answer["command"] = t->second;
            t->first->platform.trace->log("answer", answer);
            if (value) g_object_unref(value);
            if (error) g_error_free(error);
            delete t;
        },
        tag);
}

// Runs a script in the page that answers a JSON text, and logs the answer
// under `event` as {"answer": ...} (or {"error": ...}).
void askPage(DesktopHost& host, const char* script, const char* event) {
    auto* tag = new std::pair<DesktopHost*, std::string>(&host, event);
    // The null world name runs the script in the page's own world, where the window.cogsmith
    // object that the callers use can be reached.
    webkit_web_view_call_async_javascript_function(
        host.view, script, -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            auto* t = static_cast<std::pair<DesktopHost*, std::string>*>(data);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            // An exception in the script, for instance because window.cogsmith is not there yet,
            // ends up here as the error's message.
            Json report = {{"error", error ? error->message : "no answer"}};
            if (value && jsc_value_is_string(value)) {
                gchar* text = jsc_value_to_string(value);
                report = Json{{"answer", Json::parse(text, nullptr, false)}};
                g_free(text);
            }
            t->first->platform.trace->log(t->second, report);
            if (value) g_object_unref(value);
            if (error) g_error_free(error);
            delete t;
        },
        tag);
}

// Clicks the page's element that `selector` finds, as a user would; logs
// "clicked" with whether there was one.
void clickInPage(DesktopHost& host, const std::string& selector) {
    // The selector is passed as a parameter and not pasted into the script, so quotes in it need
    // no escaping.
    static const char* script =
        "const el = document.querySelector(selector); if (el) el.click(); return JSON.stringify(Boolean(el));";
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert(&dict, "selector", "s", selector.c_str());
    // Only the host is needed later, so the tag is a heap cell holding its address. Deleting it
    // frees the cell and not the host.
    auto* tag = new DesktopHost*(&host);
    webkit_web_view_call_async_javascript_function(
        host.view, script, -1, g_variant_dict_end(&dict), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            auto* h = static_cast<DesktopHost**>(data);
            GError* error = nullptr;
            JSCValue* value =
                webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            // Stays false when the script fails too, so "found" false can mean a selector the page
            // could not parse as well as one that matched nothing.
            bool found = false;
            if (value && jsc_value_is_string(value)) {
                gchar* text = jsc_value_to_string(value);
                found = std::string(text) == "true";
                g_free(text);
            }
            (*h)->platform.trace->log("clicked", {{"found", found}});
            if (value) g_object_unref(value);
            if (error) g_error_free(error);
            delete h;
        },
        tag);
}

} // namespace

// Runs one control record, chosen by its "do" text. The actions that involve the page only start
// here and log their result from a callback, so a test should wait for that log line before
// relying on it. Closing goes through gtk_window_close, which the window's delete handler can
// still refuse. A resize that gives only a width takes kMainHeight and not the current height.
void runControl(DesktopHost& host, const Json& record) {
    // A record without "do" gives an empty text, matches no action and is logged as
    // control-unknown.
    const std::string what = record.value("do", std::string());
    if (what == "menu") activateById(host, record.value("id", std::string()));
    else if (what == "close") gtk_window_close(GTK_WINDOW(host.window));
    else if (what == "resize")
        gtk_window_resize(GTK_WINDOW(host.window), record.value("width", kMainWidth), record.value("height", kMainHeight));
    else if (what == "screenshot") takeScreenshot(host, record.value("path", std::string()));
    else if (what == "state") logState(host);
    else if (what == "invoke") invoke(host, record);
    else if (what == "view3d") askPage(host, "return JSON.stringify(window.cogsmith.view3d());", "view3d");
    else if (what == "webviews") askPage(host, "return JSON.stringify(window.cogsmith.webViews());", "webviews");
    else if (what == "document") askPage(host, "return JSON.stringify(window.cogsmith.document());", "document");
    else if (what == "click") clickInPage(host, record.value("selector", std::string()));
    else if (what == "frames")
        // Two display refreshes: the page has drawn what it shows now.
        askPage(host,
                "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));"
                "return 'true';",
                "frames");
    else host.platform.trace->log("control-unknown", {{"do", what}});
}

} // namespace cogsmith
