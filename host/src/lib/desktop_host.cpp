// The host commands: how a message from the page becomes a command, and the
// commands that are about the window, the menu and the program's life. The
// file commands are in files/file_commands.cpp.
#include "host/src/lib/desktop_host.h"

#include "app/menu_model.h"
#include "host/src/lib/links.h"

namespace cogsmith {

// Takes its own references to the reply and the context, because an answer may come long after the
// script message handler has returned, for instance from a dialog's callback. The trace is held by
// plain reference and must outlive the object.
Reply::Reply(WebKitScriptMessageReply* reply, JSCContext* context, std::string command, Trace& trace)
    : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))),
      command_(std::move(command)), trace_(trace) {}

// Runs when the last ReplyPtr is dropped. The fallback answer has to go out before the references
// are released, since `reject` still uses `reply_`.
Reply::~Reply() {
    // Every command answers; this only covers a path that forgot to.
    if (!answered_) reject(command_ + ": no answer");
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
}

// The first answer wins: a later `resolve` or `reject` returns without sending or logging
// anything.
void Reply::resolve(const Json& value) {
    if (answered_) return;
    answered_ = true;
    // With the `replace` handler, bytes that are not valid UTF-8 turn into U+FFFD; the default
    // handler would throw, and the page would not get this answer.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    JSCValue* result = jsc_value_new_from_json(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, result);
    g_object_unref(result);
    trace_.log("reply", {{"command", command_}, {"ok", true}});
}

void Reply::reject(const std::string& text) {
    if (answered_) return;
    answered_ = true;
    webkit_script_message_reply_return_error_message(reply_, text.c_str());
    trace_.log("reply", {{"command", command_}, {"ok", false}, {"error", text}});
}

namespace {

// Owned by the GTask as its task data, so both functions, and whatever they capture, live until
// the task is finalised.
struct ThreadJob {
    std::function<void()> work;
    std::function<void()> done;
};

// Words for the end of the error text in `checkArgs`. A kind without its own case reads as "a
// value", so a new kind of argument should get a case here.
const char* kindName(Json::value_t kind) {
    switch (kind) {
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "true or false";
    case Json::value_t::object: return "an object";
    default: return "a value";
    }
}

// Apart from objects the stored type must match exactly. That matters for numbers: the JSON
// library parses 5 as `number_unsigned`, so a check for `number_integer` would turn it down.
bool hasKind(const Json& value, Json::value_t kind) {
    if (kind == Json::value_t::object) return value.is_object();
    return value.type() == kind;
}

// Gives "" both for an empty string and for a property that is missing or not a string; `present`
// tells them apart, being true only for a real string.
std::string stringProperty(JSCValue* object, const char* name, bool* present = nullptr) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string out;
    const bool isString = value && jsc_value_is_string(value);
    if (isString) {
        gchar* text = jsc_value_to_string(value);
        out = text ? text : "";
        g_free(text);
    }
    if (present) *present = isString;
    if (value) g_object_unref(value);
    return out;
}

// The raw bytes of a command's body, however the byte array arrived.
std::optional<std::string> bodyBytes(JSCValue* body) {
    // The order of the tests matters: typed arrays and array buffers are objects too and would
    // otherwise take the slower way through JSON. Their bytes are copied, as the pointer belongs
    // to the script engine's memory.
    gsize length = 0;
    if (jsc_value_is_typed_array(body)) {
        const auto* data = static_cast<const char*>(jsc_value_typed_array_get_data(body, &length));
        return std::string(data ? data : "", data ? length : 0);
    }
    if (jsc_value_is_array_buffer(body)) {
        const auto* data = static_cast<const char*>(jsc_value_array_buffer_get_data(body, &length));
        return std::string(data ? data : "", data ? length : 0);
    }
    // A missing body arrives here as `undefined` and gives none, whereas an empty byte array gives
    // a present but empty string.
    if (!jsc_value_is_object(body)) return std::nullopt;
    gchar* json = jsc_value_to_json(body, 0);
    // Parsing without exceptions: bad text gives a discarded value instead of a throw.
    const Json value = Json::parse(json ? json : "null", nullptr, false);
    g_free(json);
    return bytesFromJson(value);
}

} // namespace

// GTask delivers its callback in the main context that was the thread's default when the task was
// created, so this has to be called from the main thread for `done` to run there. `done` can read
// what `work` wrote without a lock, because it is queued only after `work` has returned.
void runInThread(std::function<void()> work, std::function<void()> done) {
    auto* job = new ThreadJob{std::move(work), std::move(done)};
    GTask* task = g_task_new(
        nullptr, nullptr,
        [](GObject*, GAsyncResult* result, gpointer) {
            auto* j = static_cast<ThreadJob*>(g_task_get_task_data(G_TASK(result)));
            j->done();
        },
        nullptr);
    // The job is deleted together with the task, which is after `done` has run.
    g_task_set_task_data(task, job, [](gpointer data) { delete static_cast<ThreadJob*>(data); });
    // Returning the value is what queues the callback, so it follows `work`. An exception must not
    // leave `work`, as it would have to unwind through GLib's C code.
    g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
        static_cast<ThreadJob*>(data)->work();
        g_task_return_boolean(t, TRUE);
    });
    // The running task holds its own reference; this drops only the creator's.
    g_object_unref(task);
}

// Goes through the keys in the order given and stops at the first bad one; extra arguments are
// ignored. If `set_document` gets "yes" for `edited`, the text is "set_document: the argument
// `edited` must be true or false". After a pass, the command can convert these arguments without a
// type error being thrown.
std::optional<std::string> checkArgs(const HostCommand& command,
                                     std::initializer_list<std::pair<const char*, Json::value_t>> keys) {
    for (const auto& [key, kind] : keys) {
        const auto it = command.args.find(key);
        if (it == command.args.end() || !hasKind(*it, kind))
            return command.name + ": the argument `" + key + "` must be " + kindName(kind);
    }
    return std::nullopt;
}

// Unpacks the message into a HostCommand. The Reply is made before anything is checked, so a
// malformed message is answered too.
void onScriptMessage(DesktopHost& host, JSCValue* message, WebKitScriptMessageReply* raw) {
    JSCContext* context = jsc_value_get_context(message);
    // A message that is no object, and a command that is missing, empty or not a string, all end
    // as an empty name and share one rejection.
    const std::string name = jsc_value_is_object(message) ? stringProperty(message, "command") : std::string();
    auto reply = std::make_shared<Reply>(raw, context, name.empty() ? "command" : name, *host.platform.trace);
    if (name.empty()) {
        reply->reject("a command is {command, args, headers, body} with a command name");
        return;
    }
    HostCommand command;
    command.name = name;
    // Missing, `undefined` or null arguments keep the default empty object. A plain value such as
    // 5 is turned into null, and an array stays an array, so both fail the object check below.
    JSCValue* args = jsc_value_object_get_property(message, "args");
    if (args && jsc_value_is_object(args)) {
        gchar* json = jsc_value_to_json(args, 0);
        command.args = Json::parse(json ? json : "null", nullptr, false);
        g_free(json);
    } else if (args && !jsc_value_is_undefined(args) && !jsc_value_is_null(args)) {
        command.args = nullptr;
    }
    if (args) g_object_unref(args);
    if (!command.args.is_object()) {
        reply->reject(name + ": the arguments must be an object");
        return;
    }
    JSCValue* headers = jsc_value_object_get_property(message, "headers");
    if (headers && jsc_value_is_object(headers)) {
        bool present = false;
        std::string xName = stringProperty(headers, "x-name", &present);
        if (present) command.xName = std::move(xName);
    }
    if (headers) g_object_unref(headers);
    JSCValue* body = jsc_value_object_get_property(message, "body");
    if (body) {
        command.body = bodyBytes(body);
        g_object_unref(body);
    }
    // The page sends large bodies as base64 text: the message channel turns a
    // typed array into an object with one key per byte.
    JSCValue* encoded = jsc_value_object_get_property(message, "bodyBase64");
    // When present, this replaces whatever `body` gave. "SGk=" becomes the two bytes "Hi"; the
    // explicit length keeps NUL bytes inside the data.
    if (encoded && jsc_value_is_string(encoded)) {
        gchar* text = jsc_value_to_string(encoded);
        gsize length = 0;
        guchar* data = g_base64_decode(text, &length);
        command.body = std::string(reinterpret_cast<const char*>(data), length);
        g_free(data);
        g_free(text);
    }
    if (encoded) g_object_unref(encoded);
    host.platform.trace->log("command", {{"name", name}});
    handleCommand(host, std::move(command), reply);
}

void handOver(DesktopHost& host, const std::string& path) {
    // Before the page has reported ready, the path is only stored. If A and then B arrive in that
    // time, only B is opened.
    if (host.ready) {
        openHandedOver(host, path);
        return;
    }
    std::lock_guard<std::mutex> hold(host.pendingLock);
    host.pending = path; // the latest hand-over wins
}

// File commands get the first look; false from `handleFileCommand` means the name is not one of
// theirs. The branches below then answer at once or pass the reply on to a callback.
void handleCommand(DesktopHost& host, HostCommand command, ReplyPtr reply) {
    if (handleFileCommand(host, command, reply)) return;
    const std::string& name = command.name;
    using K = Json::value_t;

    if (name == "ask") {
        if (auto error = checkArgs(command, {{"message", K::string}, {"detail", K::string}, {"yes", K::string},
                                             {"no", K::string}, {"cancel", K::string}}))
            return reply->reject(*error);
        const Json& a = command.args;
        // The captured reply keeps the request open until the user has chosen; the page then
        // receives "yes", "no" or "cancel".
        host.platform.dialogs->ask({a["message"], a["detail"], a["yes"], a["no"], a["cancel"]},
                          [reply](std::string answer) { reply->resolve(answer); });
    } else if (name == "frontend_ready") {
        // From here on `handOver` opens documents directly. The swap empties `pending`, so a
        // second `frontend_ready` does not open the same document again, and the lock is released
        // before the document is opened.
        host.ready = true;
        showMainWindow(host, "ready");
        std::optional<std::string> pending;
        {
            std::lock_guard<std::mutex> hold(host.pendingLock);
            pending.swap(host.pending);
        }
        reply->resolve(nullptr);
        if (pending) openHandedOver(host, *pending);
    } else if (name == "copy_text") {
        if (auto error = checkArgs(command, {{"text", K::string}})) return reply->reject(*error);
        const std::string text = command.args["text"];
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.c_str(),
                               static_cast<gint>(text.size()));
        host.platform.trace->log("clipboard", {{"text", text}});
        reply->resolve(nullptr);
    } else if (name == "set_document") {
        if (auto error = checkArgs(command, {{"name", K::string}, {"edited", K::boolean}}))
            return reply->reject(*error);
        const std::string title = windowTitle(command.args["name"], command.args["edited"]);
        gtk_window_set_title(GTK_WINDOW(host.window), title.c_str());
        host.platform.trace->log("title", {{"title", title}});
        reply->resolve(nullptr);
    } else if (name == "menu_state") {
        if (auto error = checkArgs(command, {{"state", K::object}})) return reply->reject(*error);
        {
            // The lock covers only the store. A `std::mutex` cannot be taken twice by one thread,
            // so `applyMenuState` is called after it is released.
            std::lock_guard<std::mutex> hold(host.menuLock);
            host.menuState = command.args["state"];
        }
        applyMenuState(host);
        reply->resolve(nullptr);
    } else if (name == "open_url") {
        if (auto error = checkArgs(command, {{"url", K::string}})) return reply->reject(*error);
        const std::string url = command.args["url"];
        // Only web addresses: the page must not reach local files or other
        // programs' schemes through the system's handlers.
        if (!isWebAddress(url)) return reply->reject("open_url: only web addresses (http, https) are opened");
        // No value means success. An error without text gets a general one, so the page does not
        // receive an empty message.
        if (const auto error = host.platform.browser->open(url))
            return reply->reject(error->empty() ? "open_url: failed" : *error);
        reply->resolve(nullptr);
    } else if (name == "open_help_window") {
        showHelpWindow(host);
        reply->resolve(nullptr);
    } else if (name == "quit_now") {
        // Answered first, because after `quitNow` the page may no longer be there to receive it.
        reply->resolve(nullptr);
        quitNow(host);
    } else {
        reply->reject("unknown command: " + name);
    }
}

} // namespace cogsmith
