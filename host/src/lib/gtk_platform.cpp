// The real platform: the toolkit's dialogs, the system's handler for web
// addresses, no log and no control channel.
#include "app/menu_model.h"
#include "document/version.h"
#include "host/src/files/file_rules.h"
#include "host/src/lib/desktop_host.h"

namespace cogsmith {

namespace {

// Connects `handler` to the dialog's "response" and destroys the dialog after it.
void onResponse(GtkWidget* dialog, std::function<void(int)> handler) {
    // The handler has to outlive this call, so it moves to the heap and belongs to the signal
    // connection. The closure's destroy function deletes it once the handler is disconnected,
    // which destroying the dialog brings about. Whatever the handler captured therefore lives as
    // long as the dialog does.
    auto* stored = new std::function<void(int)>(std::move(handler));
    g_signal_connect_data(
        dialog, "response",
        G_CALLBACK(+[](GtkDialog* d, int response, gpointer data) {
            (*static_cast<std::function<void(int)>*>(data))(response);
            // Destroying comes last because a handler may still read from the dialog: fileDialog
            // fetches the chosen name inside its handler.
            gtk_widget_destroy(GTK_WIDGET(d));
        }),
        stored, [](gpointer data, GClosure*) { delete static_cast<std::function<void(int)>*>(data); },
        GConnectFlags(0));
}

class GtkDialogs final : public Dialogs {
public:
    // The parent arrives as a function that is called for each dialog, so this object can be built
    // before the main window exists.
    explicit GtkDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

    // Shows the question and returns at once; `done` runs later, from the main loop, when the
    // response arrives.
    void ask(const Question& q, std::function<void(std::string)> done) override {
        GtkWidget* dialog = question(q.message, q.detail);
        gtk_dialog_add_button(GTK_DIALOG(dialog), q.cancel.c_str(), GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), q.no.c_str(), GTK_RESPONSE_NO);
        gtk_dialog_add_button(GTK_DIALOG(dialog), q.yes.c_str(), GTK_RESPONSE_YES);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
        onResponse(dialog, [done](int response) {
            // Closing the window by its frame or with Escape responds with
            // GTK_RESPONSE_DELETE_EVENT (-4), which is neither YES (-8) nor NO (-9) and so ends as
            // "cancel".
            done(response == GTK_RESPONSE_YES ? "yes" : response == GTK_RESPONSE_NO ? "no" : "cancel");
        });
        gtk_widget_show(dialog);
    }

    void save(const std::string& proposedName, const std::vector<FileFilter>& filters,
              std::function<void(std::optional<std::string>)> done) override {
        fileDialog(true, proposedName, filters, std::move(done));
    }

    void open(const std::vector<FileFilter>& filters, std::function<void(std::optional<std::string>)> done) override {
        fileDialog(false, "", filters, std::move(done));
    }

    void confirmReplace(const std::string& path, std::function<void(bool)> done) override {
        GtkWidget* dialog = question(replaceQuestion(path), "Replacing it will overwrite its contents.");
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_Replace", GTK_RESPONSE_ACCEPT);
        // Enter chooses Cancel here, so overwriting a file takes a deliberate choice, unlike in
        // ask, where Enter means yes.
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        onResponse(dialog, [done](int response) { done(response == GTK_RESPONSE_ACCEPT); });
        gtk_widget_show(dialog);
    }

    void message(const std::string& title, const std::string& text) override {
        // The texts go in through "%s", so a percent sign in a file name or an error is shown as
        // it is and not read as a format. The flags leave out GTK_DIALOG_MODAL, so the main window
        // stays usable, unlike under question().
        GtkWidget* dialog = gtk_message_dialog_new(parent_(), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                                                   GTK_BUTTONS_CLOSE, "%s", title.c_str());
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
        // The empty handler is still needed: onResponse destroys the dialog after it, and without
        // that the Close button would leave the dialog standing.
        onResponse(dialog, [](int) {});
        gtk_widget_show(dialog);
    }

    void about() override {
        GtkWindow* parent = parent_();
        // The icon is borrowed from the window and must not be released here.
        GdkPixbuf* logo = parent ? gtk_window_get_icon(parent) : nullptr;
        // The property list ends at the first null name. Without an icon the "logo" name itself
        // becomes null and ends the list early, so the two arguments after it are never read.
        gtk_show_about_dialog(parent, "program-name", kProductName, "version", kProgramVersion, "comments",
                              kProductPurpose, "website", kProductSite, logo ? "logo" : nullptr, logo, nullptr);
    }

private:
    // A modal question without buttons yet.
    GtkWidget* question(const std::string& message, const std::string& detail) {
        GtkWidget* dialog =
            gtk_message_dialog_new(parent_(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                   GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", message.c_str());
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
        return dialog;
    }

    // Serves both save and open; `saving` picks the title, the action and the accept label. The
    // result reaches `done` once, as a path or as none.
    void fileDialog(bool saving, const std::string& proposedName, const std::vector<FileFilter>& filters,
                    std::function<void(std::optional<std::string>)> done) {
        GtkWidget* dialog = gtk_file_chooser_dialog_new(
            saving ? "Save File" : "Open File", parent_(),
            saving ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL,
            saving ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        if (saving) {
            // The chooser asks about an existing file itself and responds with ACCEPT only after
            // the user agrees, so a path from save has already been confirmed.
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            gtk_file_chooser_set_current_name(chooser, proposedName.c_str());
        }
        for (const FileFilter& f : filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, f.name.c_str());
            for (const std::string& p : f.patterns) gtk_file_filter_add_pattern(filter, p.c_str());
            // The chooser takes over the new filter's floating reference, so there is nothing to
            // release.
            gtk_file_chooser_add_filter(chooser, filter);
        }
        onResponse(dialog, [done, dialog](int response) {
            std::optional<std::string> path;
            if (response == GTK_RESPONSE_ACCEPT) {
                // The name is null when the choice has no local path. `path` then stays empty, and
                // the caller sees the same result as for a cancelled dialog.
                if (gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                    path = chosen;
                    g_free(chosen);
                }
            }
            done(path);
        });
        gtk_widget_show(dialog);
    }

    std::function<GtkWindow*()> parent_;
};

class SystemBrowser final : public Browser {
public:
    // None means the launch succeeded; a string means it failed and holds the reason. The string
    // may be empty when no error was given, so callers must test for its presence and not for its
    // text.
    std::optional<std::string> open(const std::string& url) override {
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return std::nullopt;
        std::string reason = error ? error->message : "";
        if (error) g_error_free(error);
        return reason;
    }
};

class QuietTrace final : public Trace {
public:
    void log(const std::string&, Json) override {}
};

class NoControl final : public Control {
public:
    void listen(DesktopHost&) override {}
};

} // namespace

// Fills in the parts of a platform that talk to the real desktop. `parent` is moved into the
// dialogs, which call it later, so whatever it captures must outlive them.
Platform realPlatform(std::function<GtkWindow*()> parent) {
    Platform p;
    p.trace = std::make_unique<QuietTrace>();
    p.dialogs = std::make_unique<GtkDialogs>(std::move(parent));
    p.browser = std::make_unique<SystemBrowser>();
    p.control = std::make_unique<NoControl>();
    p.startPage = kStartPage;
    p.readyTimeoutMs = kReadyTimeoutMs;
    return p;
}

} // namespace cogsmith
