// The main window, its menu bar and web view, the manual window, the close
// and quit flow, and the remembered window state.
#include "app/menu_model.h"
#include "host/src/files/file_io.h"
#include "host/src/lib/desktop_host.h"
#include "host/src/lib/links.h"

#include <glib/gstdio.h>

namespace cogsmith {

namespace {

// Its scheme is kAssetScheme and its path ends in help.html, so linkAction answers OpenHelp for
// it, while isOwnPage lets the manual's own view load it.
constexpr const char* kHelpPage = "cogsmith://app/help.html";
constexpr int kHelpWidth = 960;
constexpr int kHelpHeight = 820;
constexpr int kHelpMinWidth = 480;
constexpr int kHelpMinHeight = 400;
// The window state is a few numbers; a larger file is not ours.
constexpr std::size_t kMaxWindowStateBytes = 64 * 1024;

// The page's event hook; name and payload always travel as arguments.
constexpr const char* kEventScript =
    "if (window.cogsmith && window.cogsmith.hostEvent) window.cogsmith.hostEvent(name, payload);";

std::string windowStatePath(const DesktopHost& host) { return host.configDir + "/.window-state.json"; }

void openExternal(DesktopHost& host, const std::string& url) {
    // The browser returns a value only on failure. An empty reason is printed as "failed"; the
    // user sees no dialog.
    if (const auto error = host.platform.browser->open(url))
        g_printerr("open %s: %s\n", url.c_str(), error->empty() ? "failed" : error->c_str());
}

// Whatever a page wants opened elsewhere: the manual, the browser, or nothing.
void route(DesktopHost& host, const std::string& url) {
    switch (linkAction(url, g_get_host_name())) {
    case LinkAction::OpenHelp: showHelpWindow(host); break;
    case LinkAction::OpenExternal: openExternal(host, url); break;
    case LinkAction::Ignore:
        host.platform.trace->log("link-ignored", {{"url", url}});
        break;
    }
}

// Decides where a view may go. Own pages load in place; any other navigation, and any request for
// a new window, is refused here and handed to route. A link to the manual that asks for a new
// window thus opens the manual window, and WebKit never creates a window of its own.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        DesktopHost* host) {
    // FALSE leaves the decision to WebKit's default handling, as for the responses of loads
    // already allowed.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A missing address becomes an empty string, which parses as no address and ends as Ignore.
    const std::string url = uri ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isOwnPage(url)) return FALSE;
    webkit_policy_decision_ignore(decision);
    route(*host, url);
    return TRUE;
}

gboolean onScriptMessageSignal(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               DesktopHost* host) {
    onScriptMessage(*host, value, reply);
    // TRUE claims the message, so the reply is left to onScriptMessage.
    return TRUE;
}

// TRUE keeps GTK from destroying the window, so a click on the close button only starts the
// request to the page. Once quitNow has set `quitting`, FALSE lets the window go.
gboolean onDelete(GtkWidget*, GdkEvent*, DesktopHost* host) {
    if (host->quitting) return FALSE;
    requestClose(*host);
    return TRUE;
}

gboolean onConfigure(GtkWidget* widget, GdkEvent*, DesktopHost* host) {
    WindowState& s = host->windowState;
    // Only the normal size and position are remembered. Were the maximized size stored, leaving
    // the maximized state after a restart would give a window as large as the screen.
    if (!s.maximized && !s.fullscreen) {
        int w = 0, h = 0, x = 0, y = 0;
        gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
        gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
        s.width = w;
        s.height = h;
        s.x = x;
        s.y = y;
    }
    return FALSE;
}

// Keeps the two flags that onConfigure tests and that saveWindowState later writes out.
gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, DesktopHost* host) {
    host->windowState.maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    host->windowState.fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    return FALSE;
}

gboolean onReadyTimeout(gpointer data) {
    auto* host = static_cast<DesktopHost*>(data);
    // Returning G_SOURCE_REMOVE ends this source, so its id is dropped now; otherwise
    // showMainWindow would try to remove a dead timer when the page becomes ready late.
    host->readyTimer = 0;
    if (host->ready) return G_SOURCE_REMOVE;
    // Never stay invisible: an instance nobody can see would still hold the
    // single-instance name and swallow every later start.
    showMainWindow(*host, "timeout");
    host->platform.dialogs->message("Cogsmith did not start",
                                    "The design application did not finish loading. Quit and start Cogsmith again; "
                                    "if this keeps happening, the program's files may be damaged.");
    return G_SOURCE_REMOVE;
}

// Builds a view for the main window or the manual; both share the web context and the navigation
// rules. `content` carries the script message handler and is null for the manual, which therefore
// gets no channel to the host.
WebKitWebView* newWebView(DesktopHost& host, WebKitUserContentManager* content) {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, host.platform.consoleToStdout);
    webkit_settings_set_enable_webgl(settings, TRUE); // the 3D view (it shows a note without WebGL 2)
    // With a null `content` the property name is null as well and ends the list there. The view
    // keeps its own reference to the settings, so ours is released right after.
    GObject* view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", host.context, "settings", settings,
                                          content ? "user-content-manager" : nullptr, content, nullptr));
    g_object_unref(settings);
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), &host);
    g_signal_connect(view, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, DesktopHost* h) {
                         h->platform.trace->log("load-failed", {{"uri", uri ? uri : ""}, {"error", error->message}});
                         // FALSE lets WebKit go on to show its own error page.
                         return FALSE;
                     }),
                     &host);
    return WEBKIT_WEB_VIEW(view);
}

// The view that editing commands act on: the manual's while its window is active, otherwise the
// main one. The manual's view is the direct child of its window, which is why gtk_bin_get_child
// finds it.
WebKitWebView* focusedView(DesktopHost& host) {
    if (host.helpWindow && gtk_window_is_active(GTK_WINDOW(host.helpWindow)))
        return WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(host.helpWindow)));
    return host.view;
}

// What a menu item needs when it is activated. The item's signal connection owns it; `host` is
// borrowed and must outlive the menu.
struct ItemData {
    DesktopHost* host;
    MenuKind kind;
    std::string id;
};

// Editing commands go straight to the focused web view and About to the dialogs. Only Item and
// Check entries pass through activateMenuItem, which may turn them into an event for the page.
void onItemActivate(GtkMenuItem*, ItemData* data) {
    DesktopHost& host = *data->host;
    switch (data->kind) {
    case MenuKind::Item:
    case MenuKind::Check: activateMenuItem(host, data->id); break;
    case MenuKind::Cut: webkit_web_view_execute_editing_command(focusedView(host), WEBKIT_EDITING_COMMAND_CUT); break;
    case MenuKind::Copy: webkit_web_view_execute_editing_command(focusedView(host), WEBKIT_EDITING_COMMAND_COPY); break;
    case MenuKind::Paste:
        webkit_web_view_execute_editing_command(focusedView(host), WEBKIT_EDITING_COMMAND_PASTE);
        break;
    case MenuKind::SelectAll:
        webkit_web_view_execute_editing_command(focusedView(host), WEBKIT_EDITING_COMMAND_SELECT_ALL);
        break;
    case MenuKind::About: host.platform.dialogs->about(); break;
    case MenuKind::Separator: break;
    }
}

// Builds the bar from menuEntries in one pass. Menus are created when an entry first names them,
// so the order of the entries sets the order of the menus as well as of the items.
GtkWidget* buildMenuBar(DesktopHost& host, GtkAccelGroup* accelerators) {
    GtkWidget* bar = gtk_menu_bar_new();
    std::map<std::string, GtkWidget*> menus; // "File" and "File/Export"
    // Returns the menu stored under `key`, or creates it and hangs it into `parent`. An entry in
    // "File" with submenu "Export" first gets "File" from the bar, then "File/Export" inside it;
    // the next such entry finds both and adds nothing.
    auto menuFor = [&](const std::string& key, const std::string& label, GtkWidget* parent) {
        auto it = menus.find(key);
        if (it != menus.end()) return it->second;
        GtkWidget* menu = gtk_menu_new();
        gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
        GtkWidget* holder = gtk_menu_item_new_with_label(label.c_str());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(holder), menu);
        gtk_menu_shell_append(GTK_MENU_SHELL(parent), holder);
        menus[key] = menu;
        return menu;
    };
    for (const MenuEntry& e : menuEntries()) {
        GtkWidget* menu = menuFor(e.menu, e.menu, bar);
        if (!e.submenu.empty()) menu = menuFor(e.menu + "/" + e.submenu, e.submenu, menu);
        GtkWidget* item = nullptr;
        if (e.kind == MenuKind::Separator) {
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
            continue;
        }
        item = e.kind == MenuKind::Check ? gtk_check_menu_item_new_with_label(e.label.c_str())
                                          : gtk_menu_item_new_with_label(e.label.c_str());
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        if (!e.accelerator.empty()) {
            guint key = 0;
            GdkModifierType mods = GdkModifierType(0);
            gtk_accelerator_parse(e.accelerator.c_str(), &key, &mods);
            // The shortcut emits "activate", so it takes the same path as a click on the item.
            gtk_widget_add_accelerator(item, "activate", accelerators, key, mods, GTK_ACCEL_VISIBLE);
        }
        // Freed by the connection's destroy function when the item goes away, so each item needs
        // its own copy.
        auto* data = new ItemData{&host, e.kind, e.id};
        g_signal_connect_data(item, "activate", G_CALLBACK(onItemActivate), data,
                              [](gpointer d, GClosure*) { delete static_cast<ItemData*>(d); }, GConnectFlags(0));
        // Items without an id still work, but applyMenuState and menuSnapshot can't reach them.
        // Check items get a map of their own because they carry a mark besides the enabled state.
        if (e.id.empty()) continue;
        if (e.kind == MenuKind::Check) host.checks[e.id] = item;
        else host.items[e.id] = item;
    }
    return bar;
}

void loadWindowState(DesktopHost& host) {
    const TextRead read = readTextFile(windowStatePath(host), kMaxWindowStateBytes);
    // A missing, unreadable or oversized file gives the default state, so a first start takes the
    // same path as later ones.
    host.windowState = read.ok ? readWindowState(read.text) : WindowState{};
    const WindowState& s = host.windowState;
    GtkWindow* window = GTK_WINDOW(host.window);
    gtk_window_set_default_size(window, s.width, s.height);
    // The position is applied only when both coordinates are known; otherwise the window manager
    // places the window.
    if (s.x && s.y) gtk_window_move(window, *s.x, *s.y);
    gtk_window_set_decorated(window, s.decorated);
    if (s.maximized) gtk_window_maximize(window);
    if (s.fullscreen) gtk_window_fullscreen(window);
}

} // namespace

// Sets up the window in a fixed order: web context and asset scheme, window and remembered state,
// menu bar, web view, signals, and last the control channel, the timer and the load. The window
// stays hidden until showMainWindow.
void buildMainWindow(DesktopHost& host) {
    // Persistent local storage, kept beside the session in the data folder.
    const std::string cache = std::string(g_get_user_cache_dir()) + "/" + kAppId + "/webkit";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", (host.dataDir + "/webkit").c_str(), "base-cache-directory", cache.c_str(), nullptr);
    host.context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // Registered before a view exists, so the first load can already resolve the program's own
    // scheme.
    registerAssetScheme(host.context);

    host.window = gtk_application_window_new(host.app);
    GtkWindow* window = GTK_WINDOW(host.window);
    gtk_window_set_title(window, kProductName);
    // The application icon from the asset store (needs the SVG image loader).
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource_at_scale("/app/cogsmith/web/icon.svg", 128, 128, TRUE, nullptr)) {
        // The default icon also covers windows without one of their own, such as the manual; the
        // window's own icon is the one the About dialog reads back.
        gtk_window_set_default_icon(icon);
        gtk_window_set_icon(window, icon);
        g_object_unref(icon);
    }
    gtk_widget_set_size_request(host.window, kMainMinWidth, kMainMinHeight);
    loadWindowState(host);

    GtkAccelGroup* accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(window, accelerators);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), buildMenuBar(host, accelerators), FALSE, FALSE, 0);
    g_object_unref(accelerators);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Connected before the handler is registered below, so no message can arrive without a
    // receiver. The detail after "::" must equal the registered name.
    g_signal_connect(content, "script-message-with-reply-received::cogsmith", G_CALLBACK(onScriptMessageSignal),
                     &host);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "cogsmith", nullptr);
    host.view = newWebView(host, content);
    g_object_unref(content);
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(host.view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(box); // the window itself stays hidden until the page is ready

    // These handlers write host.windowState, so they are connected only after loadWindowState has
    // filled it and applied it to the window.
    g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), &host);
    g_signal_connect(window, "configure-event", G_CALLBACK(onConfigure), &host);
    g_signal_connect(window, "window-state-event", G_CALLBACK(onWindowState), &host);

    host.platform.control->listen(host);
    // Started before the load, so a page that never reports ready still leads to a visible window
    // and a message.
    host.readyTimer = g_timeout_add(static_cast<guint>(host.platform.readyTimeoutMs), onReadyTimeout, &host);
    webkit_web_view_load_uri(host.view, host.platform.startPage.c_str());
}

// Passes an event to the page without waiting for it. The payload travels as JSON text inside a
// string: a menu id save arrives as "save" with its quotes, and a null payload as the text null.
void sendEvent(DesktopHost& host, const std::string& name, const Json& payload) {
    host.platform.trace->log("event", {{"name", name}});
    // Invalid UTF-8, possible in file names for instance, is replaced by a substitute character;
    // the default error handler would throw instead.
    const std::string text = payload.dump(-1, ' ', false, Json::error_handler_t::replace);
    GVariantDict dict;
    g_variant_dict_init(&dict, nullptr);
    g_variant_dict_insert(&dict, "name", "s", name.c_str());
    g_variant_dict_insert(&dict, "payload", "s", text.c_str());
    webkit_web_view_call_async_javascript_function(
        host.view, kEventScript, -1, g_variant_dict_end(&dict), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer) {
            GError* error = nullptr;
            // The finish call must be made to collect the result and the error. The page's return
            // value is dropped, and an error is only printed, so callers don't learn whether the
            // event arrived.
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
            if (value) g_object_unref(value);
            if (error) {
                g_printerr("event: %s\n", error->message);
                g_error_free(error);
            }
        },
        nullptr);
}

void showMainWindow(DesktopHost& host, const char* reason) {
    // The timer is stopped only when the page is ready. A window shown earlier for another reason
    // leaves it running, so the warning about a failed start can still appear.
    if (host.readyTimer && host.ready) {
        g_source_remove(host.readyTimer);
        host.readyTimer = 0;
    }
    GtkWindow* window = GTK_WINDOW(host.window);
    gtk_window_deiconify(window);
    gtk_window_present(window);
    int w = 0, h = 0;
    gtk_window_get_size(window, &w, &h);
    host.platform.trace->log("shown", {{"reason", reason}, {"width", w}, {"height", h}});
}

// Asks the page whether the program may close; nothing ends here on the first call. A visible
// window is raised first so the user sees any question that follows, while a hidden one stays
// hidden. Once `quitting` is set, the call ends the application without asking again.
void requestClose(DesktopHost& host) {
    if (host.quitting) {
        g_application_quit(G_APPLICATION(host.app));
        return;
    }
    if (gtk_widget_get_visible(host.window)) {
        gtk_window_deiconify(GTK_WINDOW(host.window));
        gtk_window_present(GTK_WINDOW(host.window));
    }
    sendEvent(host, "close-requested", nullptr);
}

// Turns a chosen item into a "menu" event for the page. "quit" is handled here and goes through
// requestClose, so it can't skip the page's say. An id found in neither map does nothing.
void activateMenuItem(DesktopHost& host, const std::string& id) {
    if (host.applyingMenu) return; // our own marks being set, not the user
    if (id == "quit") return requestClose(host);
    if (host.checks.count(id)) {
        // The platform has flipped the mark already; it must show the
        // application's state until the application answers.
        applyMenuState(host);
        sendEvent(host, "menu", id);
    } else if (host.items.count(id)) {
        sendEvent(host, "menu", id);
    }
}

// Copies the application's last known menu state onto the widgets. Before the first state arrives,
// the items stay as they were built.
void applyMenuState(DesktopHost& host) {
    std::lock_guard<std::mutex> hold(host.menuLock);
    if (!host.menuState) return;
    // Setting a mark emits "activate" at once, which leads back to activateMenuItem. Without this
    // flag that call would come here again and try to take menuLock, which this thread already
    // holds.
    host.applyingMenu = true;
    for (const MenuMark& m : menuMarks(*host.menuState)) {
        const auto check = host.checks.find(m.id);
        GtkWidget* item = check != host.checks.end() ? check->second : nullptr;
        if (!item) {
            const auto plain = host.items.find(m.id);
            // A mark for an id the menu bar doesn't have is skipped, so the state may name more
            // entries than are shown.
            if (plain == host.items.end()) continue;
            item = plain->second;
        }
        gtk_widget_set_sensitive(item, m.enabled);
        if (check != host.checks.end()) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), m.checked);
    }
    host.applyingMenu = false;
}

// Reads the state from the widgets and not from host.menuState, so it shows what the user sees. A
// plain item gives {"enabled": true}, a check item "checked" as well.
Json menuSnapshot(DesktopHost& host) {
    Json out = Json::object();
    for (const auto& [id, item] : host.items) out[id] = {{"enabled", static_cast<bool>(gtk_widget_get_sensitive(item))}};
    for (const auto& [id, item] : host.checks)
        out[id] = {{"enabled", static_cast<bool>(gtk_widget_get_sensitive(item))},
                   {"checked", static_cast<bool>(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item)))}};
    return out;
}

// Keeps at most one manual window. While it is open, another call only brings it forward and
// doesn't reload it, so the reader keeps their place.
void showHelpWindow(DesktopHost& host) {
    if (!host.helpWindow) {
        host.helpWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* window = GTK_WINDOW(host.helpWindow);
        gtk_window_set_title(window, "Cogsmith Manual");
        gtk_window_set_default_size(window, kHelpWidth, kHelpHeight);
        // Joining the application keeps it running for as long as this window is open.
        gtk_window_set_application(window, host.app);
        WebKitWebView* view = newWebView(host, nullptr);
        gtk_widget_set_size_request(GTK_WIDGET(view), kHelpMinWidth, kHelpMinHeight);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        // Closing the manual destroys it; clearing the pointer makes the next call build a new
        // window instead of using the dead one, and sends focusedView back to the main view.
        g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, DesktopHost* h) { h->helpWindow = nullptr; }),
                         &host);
        webkit_web_view_load_uri(view, kHelpPage);
        gtk_widget_show_all(host.helpWindow);
        host.platform.trace->log("help-window", {{"created", true}});
    } else {
        host.platform.trace->log("help-window", {{"created", false}});
    }
    gtk_window_deiconify(GTK_WINDOW(host.helpWindow));
    gtk_window_present(GTK_WINDOW(host.helpWindow));
}

void saveWindowState(DesktopHost& host) {
    // No handler here tracks the decoration, so it is read at the time of saving; size, position
    // and the two flags are already current.
    host.windowState.decorated = gtk_window_get_decorated(GTK_WINDOW(host.window));
    if (host.configDir.empty()) return;
    // Mode 0700 keeps a newly made folder private to the user; an existing folder is left as it
    // is.
    g_mkdir_with_parents(host.configDir.c_str(), 0700);
    // A failed write is only printed, so it can't hold up quitting.
    if (auto error = writeFileReplacing(windowStatePath(host), windowStateText(host.windowState)))
        g_printerr("window state: %s\n", error->c_str());
}

// Ends the program without asking the page. `quitting` is set first, so a delete event from here
// on is let through, and the state is saved while the window still exists, before the main loop is
// told to stop.
void quitNow(DesktopHost& host) {
    host.quitting = true;
    saveWindowState(host);
    host.platform.trace->log("exit", {{"status", 0}});
    g_application_quit(G_APPLICATION(host.app));
}

} // namespace cogsmith
