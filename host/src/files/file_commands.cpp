// The file commands: documents, exports and the session file. Dialogs run on
// the main thread and answer through callbacks; reading and writing happen on
// worker threads, so the window never stalls on a slow disk.
#include "exchange/session_file.h"
#include "host/src/files/file_io.h"
#include "host/src/files/file_rules.h"
#include "host/src/lib/desktop_host.h"

#include <iostream>

namespace cogsmith {

namespace {

const FileFilter kDocumentSaveFilter{"Cogsmith Document", {"*.[cC][sS]"}};
const FileFilter kDocumentOpenFilter{"Cogsmith Document", {"*.[cC][sS]", "*.[cC][sS]3"}};

std::string sessionPath(const DesktopHost& host) { return host.dataDir + "/session.json"; }

// Writes on a worker thread; `done` hears the error, if any.
void writeLater(const std::string& path, std::string bytes, std::function<void(std::optional<std::string>)> done) {
    auto error = std::make_shared<std::optional<std::string>>();
    runInThread([path, bytes = std::move(bytes), error] { *error = writeFileReplacing(path, bytes); },
                [error, done] { done(*error); });
}

// Reads a document on a worker thread; `done` hears how it went.
void readDocumentLater(const std::string& path, std::function<void(const TextRead&)> done) {
    auto read = std::make_shared<TextRead>();
    runInThread([path, read] { *read = readDocumentFile(path); }, [read, done] { done(*read); });
}

// A document too large to open is the one refusal the page cannot explain
// (it never sees the file): the user hears of it here.
void tellTooLarge(DesktopHost& host, const std::string& path, const TextRead& read) {
    if (read.tooLarge) host.platform.dialogs->message("\"" + fileName(path) + "\" is too large to open", read.error);
}

void saveExport(DesktopHost& host, const HostCommand& command, const ReplyPtr& reply) {
    if (!command.body) return reply->reject("save_export: expected the file's bytes");
    const std::string name = exportFileName(command.xName);
    std::vector<FileFilter> filters;
    if (const auto filter = exportFilter(name)) filters.push_back({filter->label, {filter->pattern}});
    const std::string bytes = *command.body;
    host.platform.dialogs->save(name, filters, [reply, bytes](std::optional<std::string> path) {
        if (!path) return reply->resolve(nullptr);
        writeLater(*path, bytes, [reply](std::optional<std::string> error) {
            if (error) return reply->reject(*error);
            reply->resolve(nullptr);
        });
    });
}

void saveDocument(DesktopHost& host, const HostCommand& command, const ReplyPtr& reply) {
    using K = Json::value_t;
    if (auto error = checkArgs(command, {{"path", K::string}, {"text", K::string}})) return reply->reject(*error);
    const std::string path = command.args["path"];
    if (!isDocumentPath(path)) return reply->reject("only Cogsmith documents are saved in place");
    // The page names the path; it may only be one the user chose or handed
    // over in this run, so a page can never overwrite other files.
    if (!host.writable.allowed(path))
        return reply->reject("save_document: " + path + " was not opened or saved in this session");
    writeLater(path, command.args["text"].get<std::string>(), [reply](std::optional<std::string> error) {
        if (error) return reply->reject(*error);
        reply->resolve(nullptr);
    });
}

void writeDocumentAs(DesktopHost& host, const std::string& path, const std::string& text, const ReplyPtr& reply) {
    writeLater(path, text, [&host, path, reply](std::optional<std::string> error) {
        if (error) return reply->reject(*error);
        host.writable.allow(path);
        reply->resolve({{"path", path}, {"name", fileName(path)}});
    });
}

void saveDocumentAs(DesktopHost& host, const HostCommand& command, const ReplyPtr& reply) {
    using K = Json::value_t;
    if (auto error = checkArgs(command, {{"defaultName", K::string}, {"text", K::string}}))
        return reply->reject(*error);
    const std::string text = command.args["text"];
    host.platform.dialogs->save(documentProposedName(command.args["defaultName"].get<std::string>()),
                                {kDocumentSaveFilter},
                       [&host, text, reply](std::optional<std::string> chosen) {
                           if (!chosen) return reply->resolve(nullptr);
                           if (isDocumentPath(*chosen)) return writeDocumentAs(host, *chosen, text, reply);
                           // The dialog confirmed replacing the name as typed, not
                           // this one: ask again before overwriting it.
                           const std::string path = *chosen + ".cs";
                           if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
                               return writeDocumentAs(host, path, text, reply);
                           host.platform.dialogs->confirmReplace(path, [&host, path, text, reply](bool replace) {
                               if (!replace) return reply->resolve(nullptr);
                               writeDocumentAs(host, path, text, reply);
                           });
                       });
}

void openDocument(DesktopHost& host, const ReplyPtr& reply) {
    host.platform.dialogs->open({kDocumentOpenFilter}, [&host, reply](std::optional<std::string> path) {
        if (!path) return reply->resolve(nullptr);
        const std::string chosen = *path;
        readDocumentLater(chosen, [&host, chosen, reply](const TextRead& read) {
            if (!read.ok) {
                tellTooLarge(host, chosen, read);
                return reply->reject(chosen + ": " + read.error);
            }
            host.writable.allow(chosen);
            reply->resolve({{"path", chosen}, {"name", fileName(chosen)}, {"text", read.text}});
        });
    });
}

// The session as the start takes it. Writes killed halfway in an earlier run
// leave temporary files, never a broken session; they go first. A session
// that cannot be used is left out, and the user is told why the last state
// did not come back.
void sessionLoad(DesktopHost& host, const ReplyPtr& reply) {
    if (host.dataDir.empty()) return reply->resolve(nullptr);
    auto read = std::make_shared<SessionRead>();
    const std::string path = sessionPath(host);
    runInThread(
        [path, read] {
            removeSessionLeftovers(path);
            *read = readSessionFile(path);
        },
        [&host, read, reply] {
            if (!read->problem.empty())
                host.platform.dialogs->message("The last session could not be restored",
                                               read->problem + " Cogsmith starts without it.");
            if (!read->text) return reply->resolve(nullptr);
            reply->resolve(*read->text);
        });
}

void sessionSave(DesktopHost& host, const HostCommand& command, const ReplyPtr& reply) {
    if (auto error = checkArgs(command, {{"json", Json::value_t::string}})) return reply->reject(*error);
    if (host.dataDir.empty()) return reply->reject("session_save: no data folder");
    auto error = std::make_shared<std::optional<std::string>>();
    const std::string path = sessionPath(host);
    const std::string text = command.args["json"];
    runInThread([path, text, error] { *error = writeSessionFile(path, text); },
                [error, reply] {
                    if (*error) return reply->reject(**error);
                    reply->resolve(nullptr);
                });
}

} // namespace

bool handleFileCommand(DesktopHost& host, const HostCommand& command, const ReplyPtr& reply) {
    const std::string& name = command.name;
    if (name == "save_export") saveExport(host, command, reply);
    else if (name == "save_document") saveDocument(host, command, reply);
    else if (name == "save_document_as") saveDocumentAs(host, command, reply);
    else if (name == "open_document") openDocument(host, reply);
    else if (name == "session_load") sessionLoad(host, reply);
    else if (name == "session_save") sessionSave(host, command, reply);
    else return false;
    return true;
}

void openHandedOver(DesktopHost& host, const std::string& path) {
    readDocumentLater(path, [&host, path](const TextRead& read) {
        if (!read.ok) {
            std::cerr << "open " << path << ": " << read.error << std::endl;
            tellTooLarge(host, path, read);
            return;
        }
        host.writable.allow(path);
        host.platform.trace->log("open-file", {{"path", path}});
        sendEvent(host, "open-file", {{"path", path}, {"name", fileName(path)}, {"text", read.text}});
    });
}

} // namespace cogsmith
