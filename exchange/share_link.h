// Share links: a whole design packed into the fragment of an address, and the
// readers of the links (and files) of the previous major version.
#pragma once

#include "document/document.h"
#include "document/result.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cogsmith {

// The product site; links are this address, "#", then the payload.
inline constexpr std::string_view kSiteAddress = "https://cogsmith.app/";

// The most a link may inflate to. Real designs stay far below (a hundred
// objects make some 60 KB of text); the cap keeps a hostile link from making
// the program allocate without bound.
inline constexpr std::size_t kMaxLinkTextBytes = 16u * 1024u * 1024u;

// The longest link text read, in characters: room for a packed link whose
// text reaches kMaxLinkTextBytes (DEFLATE stores what it cannot shrink, and
// base64 adds a third). Longer text is refused unread.
inline constexpr std::size_t kMaxLinkChars = 24u * 1024u * 1024u;

// "The link is 30 MiB long; a share link holds at most 24 MiB."
std::string linkTooLongText(std::size_t chars);

// The alphabet of the previous version's packed links, symbol 0 first.
inline constexpr std::string_view kLegacyAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";

// The compact JSON a link carries: the document without its web views,
// crossed-axis pairs and view.
std::string linkDocumentText(const Document& doc);

// "c3:" followed by the packed link document text. Unchecked: a design whose
// link text passes kMaxLinkTextBytes gets a link no reader opens; writers
// that hand links to people use shareLinkFor.
std::string makeShareLink(const Document& doc);

// The link of a document, or why it has none: a link whose text would pass
// kMaxLinkTextBytes is refused, since readShareLink would refuse it.
// The payload is "c3:...".
Result<std::string> shareLinkFor(const Document& doc);

// The whole address: site, "#", payload.
std::string shareLinkAddress(std::string_view payload);

// Base64url without padding; the reader also takes "+", "/", trailing "="
// and ignores ASCII white space.
std::string base64UrlEncode(std::string_view bytes);
std::optional<std::string> base64UrlDecode(std::string_view text);

// A current link payload (optional leading "#"), normalised; none for
// anything that does not read.
std::optional<Document> readShareLink(std::string_view text);

// A previous-version payload in either form (trimmed, optional leading "#"),
// converted to a document; the caller normalises it.
std::optional<Document> readLegacyLink(std::string_view text);

// "%41" -> "A"; a "%" without two hexadecimal digits stays as it is.
std::string percentDecode(std::string_view text);

// A link fragment or pasted text after the "#": a "c3:" text directly, any
// other percent-decoded as a previous-version link, then normalised.
std::optional<Document> readAnyLink(std::string_view payload);

// The fragment a page was opened with (with or without "#"), with the current
// view-only settings: none when empty; refused, with the line for the
// diagnostic log, when it does not read.
Result<std::optional<Document>> openLinkFromLocation(std::string_view fragment, const Document& current);

// The text pasted into the import dialog, with the current view-only settings:
// none when there is nothing to read (the dialog does nothing); refused, with
// the message the dialog shows, when it does not read.
Result<std::optional<Document>> importLinkText(std::string_view pasted, const Document& current);

inline constexpr std::string_view kImportFailedMessage = "That doesn't look like a Cogsmith share link.";
inline constexpr std::string_view kLocationFailedLog = "Could not load the shared document:";

} // namespace cogsmith
