// cogsmith: the desktop program. One instance per user: a second start hands
// its arguments and working directory to the running one and ends.
#include "host/src/files/file_io.h"
#include "document/version.h"
#include "host/src/lib/desktop_host.h"

#include <string>
#include <vector>

#include <unistd.h>

namespace {

using cogsmith::DesktopHost;

std::vector<std::string> argumentsOf(GApplicationCommandLine* line) {
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(line, &argc);
    std::vector<std::string> out(argv, argv + argc);
    g_strfreev(argv);
    return out;
}

void onStartup(GApplication*, DesktopHost* host) {
    host->platform = cogsmith::choosePlatform([host] { return GTK_WINDOW(host->window); });
    host->dataDir = std::string(g_get_user_data_dir()) + "/" + cogsmith::kAppId;
    host->configDir = std::string(g_get_user_config_dir()) + "/" + cogsmith::kAppId;
    host->platform.trace->log("started", {{"pid", static_cast<long long>(getpid())}});
    cogsmith::buildMainWindow(*host);
}

int onCommandLine(GApplication*, GApplicationCommandLine* line, DesktopHost* host) {
    const bool remote = g_application_command_line_get_is_remote(line);
    const std::vector<std::string> arguments = argumentsOf(line);
    const char* cwd = g_application_command_line_get_cwd(line);
    gchar* here = cwd ? nullptr : g_get_current_dir();
    const std::string workingDir = cwd ? cwd : here;
    g_free(here);
    const auto chosen = cogsmith::chooseHandOver(arguments, workingDir, cogsmith::isRegularFile);
    host->platform.trace->log("command-line",
                              {{"remote", remote},
                               {"arguments", arguments},
                               {"cwd", workingDir},
                               {"chosen", chosen ? cogsmith::Json(*chosen) : cogsmith::Json(nullptr)}});
    // A second start brings the running window to the front; a window that is
    // still waiting for its page stays hidden until the page is ready.
    if (remote && gtk_widget_get_visible(host->window)) {
        gtk_window_deiconify(GTK_WINDOW(host->window));
        gtk_window_present(GTK_WINDOW(host->window));
    }
    if (chosen) cogsmith::handOver(*host, *chosen);
    return 0;
}

// Files handed over as files (a file manager, `gio open` through D-Bus): as
// if they had been named on the command line of a second start.
void onOpen(GApplication*, GFile** files, gint count, const gchar*, DesktopHost* host) {
    std::vector<std::string> arguments{"cogsmith"};
    for (gint i = 0; i < count; ++i)
        if (gchar* path = g_file_get_path(files[i])) {
            arguments.emplace_back(path);
            g_free(path);
        }
    const auto chosen = cogsmith::chooseHandOver(arguments, "/", cogsmith::isRegularFile);
    host->platform.trace->log("open", {{"arguments", arguments},
                                       {"chosen", chosen ? cogsmith::Json(*chosen) : cogsmith::Json(nullptr)}});
    if (gtk_widget_get_visible(host->window)) gtk_window_present(GTK_WINDOW(host->window));
    if (chosen) cogsmith::handOver(*host, *chosen);
}

// --version is answered here, before anything starts; --help comes from the
// option parser.
gint onLocalOptions(GApplication*, GVariantDict* options, gpointer) {
    if (g_variant_dict_contains(options, "version")) {
        g_print("cogsmith %s\n", cogsmith::kProgramVersion);
        return 0;
    }
    return -1;
}

const GOptionEntry kOptions[] = {
    {"version", 0, 0, G_OPTION_ARG_NONE, nullptr, "Show the program's version and quit", nullptr},
    {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};

} // namespace

int main(int argc, char** argv) {
    static DesktopHost host;
    host.app = gtk_application_new(cogsmith::kAppId,
                                   GApplicationFlags(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_HANDLES_OPEN));
    g_application_add_main_option_entries(G_APPLICATION(host.app), kOptions);
    g_application_set_option_context_parameter_string(G_APPLICATION(host.app), "[FILE\u2026]");
    g_application_set_option_context_summary(G_APPLICATION(host.app),
                                             "Designs involute gears and gear trains. Opens the Cogsmith documents "
                                             "named (.cs, .cs3, or of the previous version); a running window "
                                             "takes them over.");
    g_signal_connect(host.app, "handle-local-options", G_CALLBACK(onLocalOptions), nullptr);
    g_signal_connect(host.app, "startup", G_CALLBACK(onStartup), &host);
    g_signal_connect(host.app, "command-line", G_CALLBACK(onCommandLine), &host);
    g_signal_connect(host.app, "open", G_CALLBACK(onOpen), &host);
    const int status = g_application_run(G_APPLICATION(host.app), argc, argv);
    // Leave the windows to the process's end: tearing WebKit down here only
    // costs time, and everything worth keeping is already written.
    return status;
}
