// What the window code asks of the world around it, behind small interfaces
// with two implementations each: the real ones (the toolkit's dialogs, the
// system's browser, no log, no control channel) and the scripted ones of the
// test mode (answers from the test script, a log of JSON lines, a FIFO that
// drives the window). `choosePlatform` picks the set once at start; the rest
// of the program never asks which one runs.
#pragma once

#include "document/json.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

struct DesktopHost;

struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

struct Question {
    std::string message;
    std::string detail;
    std::string yes;
    std::string no;
    std::string cancel;
};

// The dialogs, each answering later through a callback on the main thread
// (the window's event loop keeps running meanwhile).
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // "yes", "no" or "cancel"; closing the dialog any other way is "cancel".
    virtual void ask(const Question& question, std::function<void(std::string)> done) = 0;
    // The chosen path, or none when cancelled.
    virtual void save(const std::string& proposedName, const std::vector<FileFilter>& filters,
                      std::function<void(std::optional<std::string>)> done) = 0;
    virtual void open(const std::vector<FileFilter>& filters,
                      std::function<void(std::optional<std::string>)> done) = 0;
    // Whether to replace the existing file at `path`.
    virtual void confirmReplace(const std::string& path, std::function<void(bool)> done) = 0;
    // A message with one Close button; nobody waits for it.
    virtual void message(const std::string& title, const std::string& text) = 0;
    // The program's name, version, purpose and web site; nobody waits for it.
    virtual void about() = 0;
};

// Opens a web address (already checked to be one) elsewhere. Nothing on
// success, else the system's reason (empty when it gave none).
class Browser {
public:
    virtual ~Browser() = default;
    virtual std::optional<std::string> open(const std::string& url) = 0;
};

// What happens in the program, for whoever watches: nobody in the real
// program, the test's log otherwise. Safe to call from any thread.
class Trace {
public:
    virtual ~Trace() = default;
    virtual void log(const std::string& event, Json fields = Json::object()) = 0;
};

// The channel through which a test drives the window (menu items, closing,
// resizing, screenshots, state, commands); the real program has none.
class Control {
public:
    virtual ~Control() = default;
    // Starts listening; called once the window exists.
    virtual void listen(DesktopHost& host) = 0;
};

struct Platform {
    std::unique_ptr<Trace> trace;
    std::unique_ptr<Dialogs> dialogs;
    std::unique_ptr<Browser> browser;
    std::unique_ptr<Control> control;
    std::string startPage;        // the page the main window loads
    int readyTimeoutMs = 0;       // how long the window stays hidden waiting for it
    bool consoleToStdout = false; // the pages' console messages on standard output
};

// The one place that decides: the scripted platform when COGSMITH_TEST_SCRIPT
// names a file, else the real one. `parent` gives the window dialogs belong to.
Platform choosePlatform(std::function<GtkWindow*()> parent);

// The question before replacing the file at `path`, the same in both sets.
std::string replaceQuestion(const std::string& path);

// The two sets (gtk_platform.cpp and scripted_platform.cpp).
struct TestSettings;
Platform realPlatform(std::function<GtkWindow*()> parent);
Platform scriptedPlatform(const TestSettings& settings);

} // namespace cogsmith
