// Reading and writing whole files for the host's file commands.
//
// Writes replace a file whole or not at all, even when the program is killed
// halfway: the bytes go to a temporary sibling that reaches the disk before
// one rename puts it in place. Reads never take in more than the caller's
// limit, however large the file is or grows while it is read, and never wait
// on a file that is not a regular one (a FIFO would block the reader).
#pragma once

#include "exchange/document_file.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace cogsmith {

// The largest session file read: a document as large as a document file may
// be (the session's compact JSON is never longer than the file's indented
// one), with room for the file record around it.
inline constexpr std::size_t kMaxSessionFileBytes = kMaxDocumentFileBytes + 1024u * 1024u;

// How old a temporary sibling must be before a later write of the same file
// takes it for the leftover of an interrupted write and removes it: younger
// ones may still be in use by a writer in another process.
inline constexpr std::time_t kStaleTemporarySeconds = 60;

// Writes `bytes` to `path` through a temporary sibling ".NAME.XXXXXX" that
// reaches the disk before it is renamed over `path`, and makes the rename
// durable too: a failed or interrupted write never leaves a half-written
// file. An existing file keeps its permissions; a new one gets 0666 less the
// process's umask. A symbolic link is written through: the file it leads to
// is replaced and the link stays. Siblings ".NAME.XXXXXX" older than
// kStaleTemporarySeconds are leftovers of earlier interrupted writes and are
// removed first. The folder must exist. Nothing on success, else the error
// text.
std::optional<std::string> writeFileReplacing(const std::string& path, std::string_view bytes);

// True for the name of a temporary sibling that writeFileReplacing makes for
// the file named `name` (".NAME." and six letters or digits).
bool isReplacementTemporaryName(std::string_view entry, std::string_view name);

struct TextRead {
    bool ok = false;
    std::string text;
    std::string error;
    bool missing = false;    // the file does not exist
    bool tooLarge = false;   // longer than the limit: refused before it was read whole
    std::uint64_t bytes = 0; // the size that passed the limit, when tooLarge
};

// Reads a regular file of at most `maxBytes` bytes as UTF-8 text. The size is
// checked before reading, and reading stops past the limit in case the file
// grows meanwhile. A file that is not valid UTF-8 is an error. Error texts are
// the reason alone (the caller knows the path).
TextRead readTextFile(const std::string& path, std::size_t maxBytes);

// A document file: readTextFile with the document files' limit, whose
// refusal reads as documentTooLargeText says.
TextRead readDocumentFile(const std::string& path);

// The session file as the start takes it: its text when it holds a session
// that reads; nothing when there is no session file; or why the one there
// cannot be used (too large, unreadable, not a session).
struct SessionRead {
    std::optional<std::string> text;
    std::string problem; // empty unless a session file exists and is unusable
};
SessionRead readSessionFile(const std::string& path);

bool isRegularFile(const std::string& path);

} // namespace cogsmith
