// The host's rules about file names and paths, free of any toolkit so that
// they can be tested on their own: which paths are documents, the proposed
// name of an export, which paths the page may write in place, and which
// command-line argument is a document to open.
#pragma once

#include "document/json.h"

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

// The extension of the last path component ("/" and "\" both separate):
// the part after its last ".", none for "..", for a name whose only "." is
// its first character, or for a name without ".".
std::optional<std::string> fileExtension(std::string_view path);

// The last path component.
std::string fileName(std::string_view path);

// True when the extension is "cs" or "cs3", ignoring ASCII letter case.
bool isDocumentPath(std::string_view path);

// The name an export's save dialog proposes, from the raw "x-name" header
// (none when the header is missing). Percent escapes are decoded; a header
// with bytes other than tab and printable ASCII, or that decodes to text
// that is not UTF-8, gives "export". Folder separators and NUL bytes are
// removed, so the name can never lead out of the folder the user picked;
// when nothing usable is left the name is "export".
std::string exportFileName(const std::optional<std::string>& header);

// The name the Save As dialog proposes, from the page's `defaultName`: its
// last path component without NUL bytes, so that the proposal never names
// another folder; "gearset.cs" when the name is not UTF-8 or nothing usable
// is left.
std::string documentProposedName(std::string_view defaultName);

// The save dialog's filter for an export name: the lower-case extension and
// its upper-case label, or none when the name has no extension.
struct ExportFilter {
    std::string label;
    std::string pattern; // "*.svg"
};
std::optional<ExportFilter> exportFilter(std::string_view name);

bool isValidUtf8(std::string_view text);

// The bytes of a byte-array body after it crossed from the page: WebKit's
// message serialisation turns a Uint8Array into an object keyed "0".."n-1"
// (an array of numbers is taken too). None when it is anything else.
std::optional<std::string> bytesFromJson(const Json& value);

// `path` made absolute against `base` and lexically tidied ("a/./b/../c" -> "a/c").
std::string absolutePath(const std::string& path, const std::string& base);

// The paths the page may write in place: only those the user chose in a
// dialog or handed over (command line, second launch) during this run.
// Shared by the command threads, hence the lock.
class WritablePaths {
public:
    void allow(const std::string& absolute);
    bool allowed(const std::string& path) const;

private:
    mutable std::mutex lock_;
    std::set<std::string> paths_;
};

// The document among a launch's arguments (the first is the program's own
// name): the first argument that, resolved against `workingDir`, names an
// existing regular file (as `isRegularFile` says) and is a document path.
// Answers the absolute path.
std::optional<std::string> chooseHandOver(const std::vector<std::string>& arguments, const std::string& workingDir,
                                          const std::function<bool(const std::string&)>& isRegularFile);

} // namespace cogsmith
