/*
 * Puts questions, file choosers and error messages to the user as GTK dialogs, or takes the
 * answers from a test script when `test_` is set. Calls that need an answer do not wait for it: it
 * comes later through `done`, from the dialog's "response" signal or, in a test, from an idle
 * callback. A scripted call first logs what would have been shown and then takes the next answer
 * of its kind, so log and answers follow the order of the calls. An answer that is not clearly
 * positive, such as a closed window, counts as cancel, no, or no path.
 */
#include "host/src/lib/dialogs.h"

#include "host/src/files/file_rules.h"
#include "host/src/lib/test_mode.h"

#include <memory>

namespace cogsmith {

namespace {

// Calls `run` once the main loop is idle again, as a real dialog would.
void later(std::function<void()> run) {
    // The main loop carries only a bare pointer, so the function moves to the heap; the destroy
    // notify below deletes it once the source is removed.
    auto* job = new std::function<void()>(std::move(run));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            // Removes the source after one run; otherwise `done` would be called again and again.
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Connects `handler` to the dialog's "response" and destroys the dialog after it.
void onResponse(GtkWidget* dialog, std::function<void(int)> handler) {
    // Lives as long as the signal connection. Destroying the dialog ends the connection, and the
    // closure's notify then deletes the handler.
    auto* stored = new std::function<void(int)>(std::move(handler));
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](GtkDialog* d, int response, gpointer data) {
            (*static_cast<std::function<void(int)>*>(data))(response);
            // Comes after the handler, because the file chooser's handler still reads the chosen
            // name from the dialog.
            gtk_widget_destroy(GTK_WIDGET(d));
        }),
        stored, [](gpointer data, GClosure*) { delete static_cast<std::function<void(int)>*>(data); },
        GConnectFlags(0));
}

// Shapes the filters for the test log, for example [{"name": "SVG", "patterns": ["*.svg"]}].
Json filtersJson(const std::vector<FileFilter>& filters) {
    Json out = Json::array();
    for (const FileFilter& f : filters) out.push_back({{"name", f.name}, {"patterns", f.patterns}});
    return out;
}

// An empty string, or an answer that is not a string, plays the user cancelling. A relative path
// is resolved against the current directory, so in "/tmp/run" the answer "out/../a.cs" gives
// "/tmp/run/a.cs".
std::optional<std::string> scriptedPath(const Json& answer) {
    if (!answer.is_string() || answer.get<std::string>().empty()) return std::nullopt;
    gchar* cwd = g_get_current_dir();
    std::string path = absolutePath(answer.get<std::string>(), cwd);
    g_free(cwd);
    return path;
}

} // namespace

void Dialogs::ask(const Question& q, std::function<void(std::string)> done) {
    if (test_) {
        test_->log("dialog", {{"kind", "ask"},
                              {"message", q.message},
                              {"detail", q.detail},
                              {"buttons", {q.yes, q.no, q.cancel}}});
        const Json answer = test_->nextAnswer("ask");
        const std::string word = answer.is_string() ? answer.get<std::string>() : "cancel";
        // Only the exact words "yes" and "no" pass; "Yes", "maybe" or a missing answer becomes
        // "cancel".
        const std::string result = word == "yes" || word == "no" ? word : "cancel";
        later([done, result] { done(result); });
        return;
    }
    GtkWidget* dialog = gtk_message_dialog_new(parent_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", q.message.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", q.detail.c_str());
    // The response codes carry the meaning, so the labels can be any text the page sends. The
    // default response makes Enter choose `q.yes`.
    gtk_dialog_add_button(GTK_DIALOG(dialog), q.cancel.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), q.no.c_str(), GTK_RESPONSE_NO);
    gtk_dialog_add_button(GTK_DIALOG(dialog), q.yes.c_str(), GTK_RESPONSE_YES);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
    onResponse(dialog, [done](int response) {
        // Escape or closing the window gives a different response code, which falls through to
        // "cancel".
        done(response == GTK_RESPONSE_YES ? "yes" : response == GTK_RESPONSE_NO ? "no" : "cancel");
    });
    gtk_widget_show(dialog);
}

void Dialogs::save(const std::string& proposedName, const std::vector<FileFilter>& filters,
                   std::function<void(std::optional<std::string>)> done) {
    fileDialog(true, proposedName, filters, std::move(done));
}

void Dialogs::open(const std::vector<FileFilter>& filters, std::function<void(std::optional<std::string>)> done) {
    fileDialog(false, "", filters, std::move(done));
}

// Shared by `save` and `open`. `done` gets the chosen path, or none when the user cancels.
void Dialogs::fileDialog(bool saving, const std::string& proposedName, const std::vector<FileFilter>& filters,
                         std::function<void(std::optional<std::string>)> done) {
    if (test_) {
        const char* kind = saving ? "save" : "open";
        test_->log("dialog", {{"kind", kind}, {"name", proposedName}, {"filters", filtersJson(filters)}});
        // `kind` names the log record and also selects the answer, so a save dialog does not use
        // up an answer meant for "open".
        const auto path = scriptedPath(test_->nextAnswer(kind));
        later([done, path] { done(path); });
        return;
    }
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        saving ? "Save File" : "Open File", parent_, saving ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        "_Cancel", GTK_RESPONSE_CANCEL, saving ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (saving) {
        // The chooser itself asks before it accepts an existing file, so an accepted path has
        // already been confirmed by the user. The proposed name is set only for saving, as it is
        // text for the name field and need not exist on disk.
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        gtk_file_chooser_set_current_name(chooser, proposedName.c_str());
    }
    for (const FileFilter& f : filters) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.name.c_str());
        for (const std::string& p : f.patterns) gtk_file_filter_add_pattern(filter, p.c_str());
        // The chooser takes over the new filter's floating reference, so there is no unref here.
        gtk_file_chooser_add_filter(chooser, filter);
    }
    // The raw `dialog` pointer is still valid in here because `onResponse` destroys the dialog
    // only after the handler returns.
    onResponse(dialog, [done, dialog](int response) {
        std::optional<std::string> path;
        if (response == GTK_RESPONSE_ACCEPT) {
            // Null comes back when the choice has no local file name; `path` then stays none, just
            // as after a cancel.
            if (gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                path = chosen;
                g_free(chosen);
            }
        }
        done(path);
    });
    gtk_widget_show(dialog);
}

// Asks about one path and passes true only for an explicit replace. The text shows just the last
// path component, while the test log also records the full path.
void Dialogs::confirmReplace(const std::string& path, std::function<void(bool)> done) {
    const std::string message = "A file named \"" + fileName(path) + "\" already exists. Do you want to replace it?";
    const std::string detail = "Replacing it will overwrite its contents.";
    if (test_) {
        test_->log("dialog", {{"kind", "replace"}, {"message", message}, {"path", path}});
        const Json answer = test_->nextAnswer("replace");
        const bool yes = answer.is_string() && answer.get<std::string>() == "yes";
        later([done, yes] { done(yes); });
        return;
    }
    GtkWidget* dialog = gtk_message_dialog_new(parent_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", message.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_Replace", GTK_RESPONSE_ACCEPT);
    // Enter chooses Cancel, so a hasty key press leaves the existing file alone.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    onResponse(dialog, [done](int response) { done(response == GTK_RESPONSE_ACCEPT); });
    gtk_widget_show(dialog);
}

// Has no `done`, and in a test it only logs: no scripted answer is used up. The dialog is not
// modal, so the main window stays usable while it is open.
void Dialogs::message(const std::string& title, const std::string& text) {
    if (test_) {
        test_->log("dialog", {{"kind", "message"}, {"title", title}, {"text", text}});
        return;
    }
    GtkWidget* dialog = gtk_message_dialog_new(parent_, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
    // The empty handler is still needed: `onResponse` is what destroys the dialog when Close is
    // pressed.
    onResponse(dialog, [](int) {});
    gtk_widget_show(dialog);
}

} // namespace cogsmith
