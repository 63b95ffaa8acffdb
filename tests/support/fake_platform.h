// Fakes of every platform interface for tests of the application: each records
// what it was sent, and the timers fire only when the test moves the clock.
#pragma once

#include "app/platform.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cogsmith::testing_support {

class FakeStorage : public platform::Storage {
public:
    std::map<std::string, std::string> values;
    std::vector<std::string> writes; // keys, in the order they were written
    bool failing = false;            // reads give nothing, writes are refused

    std::optional<std::string> read(const std::string& key) override;
    bool write(const std::string& key, const std::string& value) override;
    int writeCount(const std::string& key) const;
};

// A clock that stands still until advance(); due timers fire in due order.
class FakeTimers : public platform::Timers {
public:
    double time = 1000;

    double now() override { return time; }
    int start(double delayMs, std::function<void()> fire) override;
    void cancel(int id) override;
    void advance(double ms);
    size_t pending() const { return timers_.size(); }

private:
    struct Timer {
        double due = 0;
        std::function<void()> fire;
    };
    std::map<int, Timer> timers_;
    int next_ = 1;
};

// Records every command (with its headers and body) and answers from a
// script: a command without a script entry answers null. With `holding` set,
// answers wait until answerHeld().
class FakeHost : public platform::Host {
public:
    struct Reply {
        Json result;       // null: a cancelled dialog or a command without result
        std::string error; // set: the command failed
    };
    bool isPresent = false;
    std::vector<std::pair<std::string, Json>> commands;
    std::vector<platform::HostRequest> requests; // one per command, same order
    std::map<std::string, std::function<Reply(const Json& args)>> script;
    bool holding = false;

    bool present() const override { return isPresent; }
    void command(const std::string& name, const Json& args, Answer answer) override;
    void send(const std::string& name, const Json& args, const platform::HostRequest& request,
              Answer answer) override;
    // Answers the held commands, oldest first (and those they send meanwhile).
    void answerHeld();
    // The names of the commands sent, in order.
    std::vector<std::string> names() const;
    // The arguments of the last command of that name (null when none was sent).
    Json last(const std::string& name) const;

private:
    std::vector<std::function<void()>> held_;
};

class FakeSystem : public platform::System {
public:
    std::vector<std::string> copied, urls, logLines;

    bool clipboardFails = false;

    void copyText(const std::string& text) override { copied.push_back(text); }
    void copyToClipboard(const std::string& text, std::function<void(bool)> done) override {
        if (!clipboardFails) copied.push_back(text);
        if (done) done(!clipboardFails);
    }
    void openUrl(const std::string& url) override { urls.push_back(url); }
    void log(const std::string& line) override { logLines.push_back(line); }
};

class FakePage : public platform::Page {
public:
    struct ViewBox {
        double x, y, w, h;
    };
    struct SavedFile {
        std::string name, mime;
        std::vector<std::uint8_t> data;
    };
    std::vector<std::string> rootClasses;
    std::vector<ViewBox> viewBoxes;
    struct Dialog {
        std::string title, text, selectable, button;
    };
    std::vector<std::pair<std::string, std::string>> messages;
    std::vector<Dialog> dialogs;
    std::vector<SavedFile> files;
    std::string fragment; // the location's fragment, without "#"
    std::vector<std::pair<std::string, std::string>> stages; // (mode, note) as shown
    struct ImportDialog {
        std::string title, text, placeholder, note;
    };
    std::vector<ImportDialog> importDialogs;

    void setRootClass(const std::string& classes) override { rootClasses.push_back(classes); }
    void setViewBox(double x, double y, double w, double h) override { viewBoxes.push_back({x, y, w, h}); }
    void showMessage(const std::string& title, const std::string& text) override { messages.emplace_back(title, text); }
    void saveFile(const std::string& name, const std::string& mime, const std::vector<std::uint8_t>& data) override {
        files.push_back({name, mime, data});
    }
    void showDialog(const std::string& title, const std::string& text, const std::string& selectable,
                    const std::string& button) override {
        dialogs.push_back({title, text, selectable, button});
    }
    std::string locationFragment() override { return fragment; }
    void showStage(const std::string& mode, const std::string& note) override { stages.emplace_back(mode, note); }
    void showImportDialog(const std::string& title, const std::string& text, const std::string& placeholder,
                          const std::string& note) override {
        importDialogs.push_back({title, text, placeholder, note});
    }

    // The page's questions and file chooser: every question is recorded and
    // answered with the next of `answers` ("cancel" once they run out); the
    // chooser hands over `chosenFile` (none: cancelled).
    std::vector<Question> questions;
    std::vector<std::string> answers;
    std::vector<std::string> chooserTypes; // the `accept` of every chooser shown
    std::optional<ChosenFile> chosenFile;
    std::vector<std::string> titles;

    void ask(const Question& question, std::function<void(const std::string&)> done) override;
    void chooseFile(const std::string& accept, std::size_t maxBytes,
                    std::function<void(std::optional<ChosenFile>)> done) override {
        chooserTypes.push_back(accept);
        std::optional<ChosenFile> chosen = chosenFile;
        if (chosen && chosen->text.size() > maxBytes) chosen = ChosenFile{chosen->name, "", chosen->text.size()};
        done(chosen);
    }
    void setTitle(const std::string& title) override { titles.push_back(title); }

    // Web views: the crop box and the sheet as last shown, the previews, and
    // the assets the page holds (a missing one does not read).
    std::vector<std::string> cropBoxes, sheets;
    struct Preview {
        std::string title;
        int width, height;
        std::string content, config;
    };
    std::vector<Preview> previews;
    std::map<std::string, std::string> assets;
    void cropBox(const std::string& json) override { cropBoxes.push_back(json); }
    void showSheet(const std::string& json) override { sheets.push_back(json); }
    void showPreview(const std::string& title, int width, int height, const std::string& content,
                     const std::string& config) override {
        previews.push_back({title, width, height, content, config});
    }
    void loadAsset(const std::string& path, std::function<void(std::optional<std::string>)> done) override {
        auto it = assets.find(path);
        done(it == assets.end() ? std::nullopt : std::optional<std::string>(it->second));
    }
};

class FakeSceneSink : public platform::SceneSink {
public:
    std::vector<std::vector<SceneChange>> changeBatches;
    std::vector<std::vector<double>> transformBatches;

    void apply(const std::vector<SceneChange>& changes) override { changeBatches.push_back(changes); }
    void transforms(const std::vector<double>& packed) override { transformBatches.push_back(packed); }

    // The 3D view: off unless a test switches it on; frames kept as drawn.
    bool drawsIn3d = false;
    std::vector<Frame3d> frames3d;
    std::map<std::string, std::string> style; // theme properties
    bool can3d() override { return drawsIn3d; }
    void draw3d(const Frame3d& frame) override { frames3d.push_back(frame); }
    std::string styleProperty(const std::string& name) override {
        auto it = style.find(name);
        return it == style.end() ? std::string() : it->second;
    }
};

// Every fake together, and the platform record the application takes.
struct FakePlatform {
    FakeStorage storage;
    FakeTimers timers;
    FakeHost host;
    FakeSystem system;
    FakePage page;
    FakeSceneSink scene;
    platform::Platform platform{storage, timers, host, system, page, scene};
};

} // namespace cogsmith::testing_support
