// cogsmith: the desktop program. One instance per user: a second start hands
// its arguments and working directory to the running one and ends.
#include "host/src/files/file_io.h"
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

} // namespace

int main(int argc, char** argv) {
    static DesktopHost host;
    host.app = gtk_application_new(cogsmith::kAppId, G_APPLICATION_HANDLES_COMMAND_LINE);
    g_signal_connect(host.app, "startup", G_CALLBACK(onStartup), &host);
    g_signal_connect(host.app, "command-line", G_CALLBACK(onCommandLine), &host);
    const int status = g_application_run(G_APPLICATION(host.app), argc, argv);
    // Leave the windows to the process's end: tearing WebKit down here only
    // costs time, and everything worth keeping is already written.
    return status;
}
