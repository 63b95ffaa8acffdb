// The native dialogs, each answering later through a callback on the main
// thread (the window's event loop keeps running meanwhile). In the test
// mode the answers come from the test script instead, and each dialog is
// logged with its texts.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

class TestMode;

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

class Dialogs {
public:
    Dialogs(GtkWindow* parent, TestMode* test) : parent_(parent), test_(test) {}

    // "yes", "no" or "cancel"; closing the dialog any other way is "cancel".
    void ask(const Question& question, std::function<void(std::string)> done);
    // The chosen path, or none when cancelled.
    void save(const std::string& proposedName, const std::vector<FileFilter>& filters,
              std::function<void(std::optional<std::string>)> done);
    void open(const std::vector<FileFilter>& filters, std::function<void(std::optional<std::string>)> done);
    // Whether to replace an existing file.
    void confirmReplace(const std::string& path, std::function<void(bool)> done);
    // A message with one Close button; nobody waits for it.
    void message(const std::string& title, const std::string& text);

private:
    void fileDialog(bool saving, const std::string& proposedName, const std::vector<FileFilter>& filters,
                    std::function<void(std::optional<std::string>)> done);

    GtkWindow* parent_;
    TestMode* test_;
};

} // namespace cogsmith
