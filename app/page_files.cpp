/*
 * Plays the desktop host's part for the file flows in a plain browser, turning their commands into
 * page dialogs, downloads, title changes and local storage writes. A command arrives with JSON
 * arguments and a callback, and is answered with a JSON value, null where there is nothing to
 * return, or with a Refusal that says why. Setup also ties the flows to the editor: a start step
 * restores the stored file record, and later changes, readiness and menu actions are passed on to
 * the flows. If a desktop host is present, none of this is created.
 */
#include "app/page_files.h"

#include "app/flow_editor.h"
#include "app/menu_model.h"
#include "exchange/document_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>
#include <vector>

namespace cogsmith {

namespace {

constexpr const char* kDocumentMime = "application/json";
// The file chooser's list; isDocumentName accepts the same two endings, so change them together.
constexpr const char* kDocumentTypes = ".cs,.cs3";

// The last component of a path ("/" and "\" both separate).
std::string baseName(const std::string& path) {
    // A path without a separator is returned whole; one that ends in a separator gives "", which
    // isDocumentName refuses.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True for a name ending in ".cs" or ".cs3", in any letter case.
bool isDocumentName(const std::string& path) {
    std::string name = baseName(path);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    auto endsWith = [&](const std::string& tail) {
        // The strict comparison asks for at least one character before the ending: "A.CS3" passes,
        // ".cs" alone doesn't.
        return name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith(".cs") || endsWith(".cs3");
}

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

} // namespace

// Only the labels come from the question. The answer words are fixed, so the flows can test them
// whatever the buttons say.
Json questionJson(const platform::Page::Question& q) {
    auto button = [](const std::string& label, const char* answer, bool main) {
        return Json{{"label", label}, {"answer", answer}, {"main", main}};
    };
    return Json{{"message", q.message},
                {"detail", q.detail},
                {"buttons", Json::array({button(q.cancel, "cancel", false), button(q.no, "no", false),
                                         button(q.yes, "yes", true)})}};
}

// The host commands of the file flows, answered by the page.
class PageFiles::PageHost final : public Host {
public:
    explicit PageHost(platform::Platform& platform) : platform_(platform) {}

    // The callback goes to exactly one handler. ask and open answer from the page's own callback,
    // the others before this returns. session_load answers null because the stored record is read
    // in the PageFiles start step instead. An unknown command is refused, so its caller still gets
    // an answer.
    void call(const std::string& command, const Json& args, std::function<void(HostAnswer)> answer) override {
        if (command == "ask") ask(args, std::move(answer));
        else if (command == "open_document") open(std::move(answer));
        else if (command == "save_document") save(args, std::move(answer));
        else if (command == "save_document_as") saveAs(args, std::move(answer));
        else if (command == "session_load") answer(HostAnswer(Json(nullptr)));
        else if (command == "session_save") keepFile(args, std::move(answer));
        else if (command == "set_document") title(args, std::move(answer));
        else answer(HostAnswer(Refusal{command + ": not available in a browser"}));
    }

private:
    void ask(const Json& args, std::function<void(HostAnswer)> answer) {
        platform::Page::Question question{stringOr(args, "message", ""), stringOr(args, "detail", ""),
                                          stringOr(args, "yes", ""), stringOr(args, "no", ""),
                                          stringOr(args, "cancel", "Cancel")};
        // The callback is moved into the lambda because the page may report the button after this
        // function has returned. The answer word is passed on unchanged.
        platform_.page.ask(question, [answer = std::move(answer)](const std::string& button) {
            answer(HostAnswer(Json(button)));
        });
    }

    // Has three outcomes: null when no file was chosen, the name and `tooLarge` without text when
    // the file exceeds the limit, and otherwise the name with its text.
    void open(std::function<void(HostAnswer)> answer) {
        using Chosen = std::optional<platform::Page::ChosenFile>;
        platform_.page.chooseFile(kDocumentTypes, kMaxDocumentFileBytes, [answer = std::move(answer)](Chosen file) {
            if (!file) {
                answer(HostAnswer(Json(nullptr)));
                return;
            }
            if (file->tooLarge) {
                answer(HostAnswer(Json{{"path", file->name}, {"name", file->name}, {"tooLarge", file->tooLarge}}));
                return;
            }
            answer(HostAnswer(Json{{"path", file->name}, {"name", file->name}, {"text", file->text}}));
        });
    }

    // Save in place: the same file name once more.
    void save(const Json& args, std::function<void(HostAnswer)> answer) {
        // Checked before the download starts, so a refused name produces no file. A missing path
        // becomes "" and is refused too.
        const std::string path = stringOr(args, "path", "");
        if (!isDocumentName(path)) {
            answer(HostAnswer(Refusal{"not a document file name: " + path}));
            return;
        }
        platform_.page.saveFile(baseName(path), kDocumentMime, bytesOf(stringOr(args, "text", "")));
        answer(HostAnswer(Json(nullptr)));
    }

    // The proposed name is the name: a download has no dialog to change it in.
    void saveAs(const Json& args, std::function<void(HostAnswer)> answer) {
        // The name is returned as the path as well, which is the form save() takes in its "path"
        // argument.
        const std::string name = stringOr(args, "defaultName", "gearset.cs");
        platform_.page.saveFile(name, kDocumentMime, bytesOf(stringOr(args, "text", "")));
        answer(HostAnswer(Json{{"path", name}, {"name", name}}));
    }

    // The document itself is in local storage already; only its file's identity is kept.
    void keepFile(const Json& args, std::function<void(HostAnswer)> answer) {
        // The record arrives as text inside the arguments, so it is parsed first, and it must be
        // an object before its "file" can be looked up.
        const std::optional<Json> record = parseJson(stringOr(args, "json", ""));
        if (!record || !record->is_object() || !record->contains("file")) {
            answer(HostAnswer(Refusal{"no session record"}));
            return;
        }
        // Writes only the "file" value, under the key that the start step reads back. A failed
        // write is reported as a refusal.
        if (!platform_.storage.write(kPageFileKey, writeJson((*record)["file"]))) {
            answer(HostAnswer(Refusal{"local storage refused the file record"}));
            return;
        }
        answer(HostAnswer(Json(nullptr)));
    }

    void title(const Json& args, std::function<void(HostAnswer)> answer) {
        // The type is tested before get, which would throw on another type; a missing or
        // non-boolean value counts as not edited.
        const bool edited = args.contains("edited") && args["edited"].is_boolean() && args["edited"].get<bool>();
        platform_.page.setTitle(windowTitle(stringOr(args, "name", ""), edited));
        answer(HostAnswer(Json(nullptr)));
    }

    // Not owned: the platform must outlive this host.
    platform::Platform& platform_;
};

// flows_ is built from the two objects before it, and the header declares the members in the same
// order, so flows_ is destroyed first. The callbacks below capture this object, so it must live as
// long as the editor may call them.
PageFiles::PageFiles(Editor& editor, platform::Platform& platform) {
    // Returning here leaves all three pointers null, which is what active() tests.
    if (platform.host.present()) return;
    host_ = std::make_unique<PageHost>(platform);
    flowEditor_ = std::make_unique<EditorFlowAdapter>(editor, platform);
    flows_ = std::make_unique<FileFlows>(*host_, *flowEditor_);

    // Missing or unparsable text leaves the record empty, but restoreSession is called either way
    // because it is the one that receives `done`.
    editor.addStartStep([this, &platform](std::function<void()> done) {
        std::optional<Json> record;
        if (std::optional<std::string> text = platform.storage.read(kPageFileKey)) record = parseJson(*text);
        flows_->restoreSession(record, std::move(done));
    });
    // Changes reported before the editor is ready are dropped, so those made during the start
    // don't reach the flows as edits.
    editor.onChange([this, &editor] {
        if (editor.ready()) flows_->documentChanged();
    });
    editor.whenReady([this] { flows_->reportDocument(true); });
    editor.addMenuActions(fileMenuActions(*flows_));
}

// Defined here because unique_ptr needs complete types to delete, and the header only declares
// PageHost and EditorFlowAdapter.
PageFiles::~PageFiles() = default;

} // namespace cogsmith
