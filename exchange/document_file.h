// Document files, the identity of the file a document belongs to, and the
// session record that brings the last state back at the next start.
#pragma once

#include "document/document.h"
#include "document/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cogsmith {

// The document as a document file: JSON indented by one space, objects in
// ascending id order, no trailing newline.
std::string documentText(const Document& doc);

// The same record with its objects in ascending numeric id order.
Document documentInIdOrder(const Document& doc);

// The largest document file the program reads: 16 MiB. Real designs stay far
// below (a hundred objects make some 100 KB); the cap keeps a hostile or
// mistaken file from making the program allocate without bound.
inline constexpr std::size_t kMaxDocumentFileBytes = 16u * 1024u * 1024u;

// "The file is 20.5 MiB; a document file holds at most 16 MiB."
std::string documentTooLargeText(std::size_t bytes);

struct ParsedDocument {
    Document document;
    bool fromPreviousVersion = false;
};
// A file's text: a current document (starts with "{") or a previous-version
// payload, either after an optional UTF-8 byte-order mark; the refusal says
// why it does not read. Text longer than kMaxDocumentFileBytes is refused
// unread.
Result<ParsedDocument> parseDocumentText(std::string_view text);

// "drive.cs3" -> "drive": a final .cs3, .cs, .json or .txt in any letter case.
std::string stripDocumentExtension(std::string_view fileName);

// The file the document in the window belongs to.
struct FileState {
    std::optional<std::string> path; // none: never saved nor opened from a file
    std::string name = "Untitled";
    std::uint64_t saved = 0; // fingerprint when last opened or saved; 0: none yet
    bool cs2 = false;        // read as a previous-version document, not saved since
};
bool operator==(const FileState& a, const FileState& b);

// The last component of the path (either separator) when there is one, else the name.
std::string shownName(const FileState& file);
Json fileStateJson(const FileState& file);
// Lenient: missing or mistyped keys take the values of a fresh state.
FileState fileStateFromJson(const Json& record);

// What the fingerprint is computed from: compact JSON without the view-only
// settings, the view and the 3D selection, with selectedId null.
std::string fingerprintText(const Document& doc);
// The 53-bit cyrb53 hash (seed 0) over the UTF-16 code units of UTF-8 `text`.
std::uint64_t cyrb53(std::string_view text);
std::uint64_t documentFingerprint(const Document& doc);
bool isEdited(const Document& doc, const FileState& file);

// The content of the session file.
struct SessionRecord {
    FileState file;
    Document doc;
};
std::string sessionRecordText(const SessionRecord& record);
// Nothing unless the text is JSON whose `doc` normalises.
std::optional<SessionRecord> readSessionRecord(std::string_view text);

} // namespace cogsmith
