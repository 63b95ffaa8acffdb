/*
 * Turns a document into file text and back, keeps track of the file it belongs to, and tells
 * whether it has changed since. Text from a file and text from the session record both pass
 * through normaliseDocument before a document is handed out. Edits are found by hashing:
 * fingerprintText drops what concerns only the view, cyrb53 hashes the rest, and isEdited compares
 * the result with `saved` in FileState. Nothing here updates `saved` when a document is opened or
 * saved; that is left to the caller.
 */
#include "exchange/document_file.h"

#include "document/numbers.h"
#include "exchange/share_link.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>
#include <vector>

namespace cogsmith {

namespace {

std::string_view trim(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// Accepts an optional minus sign followed by digits. The limit of 12 characters keeps the value
// well inside long long, so stoll cannot fail for range. A lone "-", "+5" and "1.5" give nothing.
std::optional<long long> idOfKey(const std::string& key) {
    if (key.empty() || key.size() > 12) return std::nullopt;
    std::size_t i = key[0] == '-' ? 1 : 0;
    if (i == key.size()) return std::nullopt;
    for (std::size_t k = i; k < key.size(); ++k)
        if (key[k] < '0' || key[k] > '9') return std::nullopt;
    return std::stoll(key);
}

// UTF-8 to UTF-16 code units, as a web page's strings hold the same text;
// a malformed byte counts as U+FFFD.
void forEachUtf16Unit(std::string_view text, auto&& unit) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t length = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            // The lead byte tells how many continuation bytes follow; 0 marks a byte that cannot
            // lead a sequence, such as a stray continuation byte.
            const std::size_t extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
            if (extra > 0 && i + extra < text.size()) {
                std::uint32_t value = c & (0x3F >> extra);
                bool ok = true;
                for (std::size_t k = 1; ok && k <= extra; ++k) {
                    const unsigned char cc = static_cast<unsigned char>(text[i + k]);
                    if ((cc & 0xC0) != 0x80) ok = false;
                    else value = (value << 6) | (cc & 0x3F);
                }
                // The smallest code point each length may carry. C0 80 decodes to 0, below 0x80,
                // so it is refused as overlong; surrogates and values above 0x10FFFF are refused
                // too. `length` then stays 1 and reading resumes at the very next byte.
                static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
                if (ok && value >= kMin[extra] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
                    cp = value;
                    length = extra + 1;
                }
            }
        }
        if (cp >= 0x10000) {
            // Code points past 0xFFFF become a surrogate pair: U+1F600 leaves 0xF600, which gives
            // 0xD83D and 0xDE00.
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
        i += length;
    }
}

// Multiplies in 64 bits and keeps the low 32, the same bits as Math.imul in a script.
std::uint32_t imul(std::uint32_t a, std::uint32_t b) { return static_cast<std::uint32_t>(std::uint64_t{a} * b); }

std::optional<std::string> stringValue(const Json& record, const char* key) {
    if (!record.is_object() || !record.contains(key) || !record[key].is_string()) return std::nullopt;
    return record[key].get<std::string>();
}

} // namespace

Document documentInIdOrder(const Document& doc) {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_object()) return doc;
    using Member = Json::object_t::value_type;
    // These pointers refer to members of `doc`, which stays unchanged until they have been copied
    // below.
    std::vector<std::pair<long long, const Member*>> keyed;
    std::vector<const Member*> other;
    for (const Member& m : doc["objects"].get_ref<const Json::object_t&>()) {
        if (auto id = idOfKey(m.first)) keyed.emplace_back(*id, &m);
        else other.push_back(&m);
    }
    // Compares numbers, not text, so "9" comes before "10". The stable sort keeps the stored order
    // of keys with equal values, such as "7" and "07". Keys that are not numbers follow after all
    // of these, in their stored order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Keys of a record are unique, so each is appended without a search.
    Json objects = objectWithRoom(keyed.size() + other.size());
    for (const auto& [id, m] : keyed) appendMember(objects, m->first, m->second);
    for (const Member* m : other) appendMember(objects, m->first, m->second);
    // The record's own members keep their order; only the content of `objects` is replaced.
    Document out = objectWithRoom(doc.size());
    for (auto it = doc.begin(); it != doc.end(); ++it)
        appendMember(out, it.key(), it.key() == "objects" ? std::move(objects) : it.value());
    return out;
}

std::string documentText(const Document& doc) { return writeJson(documentInIdOrder(doc), 1); }

std::string documentTooLargeText(std::size_t bytes) {
    return "The file is " + byteSizeText(bytes) + "; a document file holds at most " +
           byteSizeText(kMaxDocumentFileBytes) + ".";
}

Result<ParsedDocument> parseDocumentText(std::string_view text) {
    if (text.size() > kMaxDocumentFileBytes) return Refusal{documentTooLargeText(text.size()), RefusalKind::Limit};
    // Editors on some systems open a UTF-8 file with a byte-order mark.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // The mark has to go before trimming: trim does not count its bytes as space, and the test for
    // "{" looks at the first byte left.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    text = trim(text);
    const bool current = !text.empty() && text.front() == '{';
    std::optional<Json> record;
    if (current) {
        std::string reason;
        record = parseJson(text, &reason);
        if (!record) return Refusal{reason};
    } else {
        record = readLegacyLink(text);
        if (!record) return Refusal{"not a readable previous-version document"};
    }
    NormaliseResult normalised = normaliseDocument(*record);
    if (!normalised) return Refusal{normalised.message(), normalised.refusalKind()};
    return ParsedDocument{std::move(normalised).value(), !current};
}

std::string stripDocumentExtension(std::string_view fileName) {
    // At most one extension is removed, so "a.cs3.json" becomes "a.cs3". Only the file name's
    // letters are lowered for the comparison, so entries in this list must be lower case.
    for (std::string_view ext : {".cs3", ".cs", ".json", ".txt"}) {
        if (fileName.size() < ext.size()) continue;
        const std::string_view tail = fileName.substr(fileName.size() - ext.size());
        if (std::equal(tail.begin(), tail.end(), ext.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            }))
            return std::string(fileName.substr(0, fileName.size() - ext.size()));
    }
    return std::string(fileName);
}

bool operator==(const FileState& a, const FileState& b) {
    return a.path == b.path && a.name == b.name && a.saved == b.saved && a.cs2 == b.cs2;
}

std::string shownName(const FileState& file) {
    if (!file.path) return file.name;
    const std::size_t cut = file.path->find_last_of("/\\");
    return cut == std::string::npos ? *file.path : file.path->substr(cut + 1);
}

Json fileStateJson(const FileState& file) {
    // A missing path is written as null, which stringValue reads back as no path.
    return Json{{"path", file.path ? Json(*file.path) : Json(nullptr)},
                {"name", file.name},
                {"saved", file.saved},
                {"cs2", file.cs2}};
}

FileState fileStateFromJson(const Json& record) {
    FileState file;
    if (!record.is_object()) return file;
    file.path = stringValue(record, "path");
    if (auto name = stringValue(record, "name"); name && !name->empty()) file.name = *name;
    if (record.contains("saved") && record["saved"].is_number()) {
        // An unsigned integer is taken as it stands. Other numbers go through double and count
        // only when positive and below 2^53, the range where a double holds every whole number; -1
        // or 1e300 leaves `saved` at 0.
        const double saved = record["saved"].get<double>();
        if (record["saved"].is_number_unsigned()) file.saved = record["saved"].get<std::uint64_t>();
        else if (std::isfinite(saved) && saved > 0 && saved < 9007199254740992.0)
            file.saved = static_cast<std::uint64_t>(saved);
    }
    if (record.contains("cs2")) {
        const Json& cs2 = record["cs2"];
        // Truthiness, as a script reading the record would see it.
        file.cs2 = cs2.is_boolean()  ? cs2.get<bool>()
                   : cs2.is_number() ? cs2.get<double>() != 0
                   : cs2.is_string() ? !cs2.get<std::string>().empty()
                                     : cs2.is_object() || cs2.is_array();
    }
    return file;
}

std::string fingerprintText(const Document& doc) {
    Document copy = doc;
    if (copy.is_object()) {
        if (copy.contains("settings") && copy["settings"].is_object())
            for (std::string_view key : kViewSettings) copy["settings"].erase(std::string(key));
        copy.erase("view");
        copy.erase("selected3d");
        // Set to null rather than erased, and only where the key exists, so selecting another
        // object leaves the text unchanged.
        if (copy.contains("selectedId")) copy["selectedId"] = nullptr;
    }
    return writeJson(copy);
}

std::uint64_t cyrb53(std::string_view text) {
    std::uint32_t h1 = 3735928559u;
    std::uint32_t h2 = 1103547991u;
    forEachUtf16Unit(text, [&](std::uint32_t c) {
        h1 = imul(h1 ^ c, 2654435761u);
        h2 = imul(h2 ^ c, 1597334677u);
    });
    // The order matters: the second line mixes in the h1 just computed by the first. Changing a
    // step or a constant would make `saved` values from earlier sessions differ, and unedited
    // documents would count as edited.
    h1 = imul(h1 ^ (h1 >> 16), 2246822507u) ^ imul(h2 ^ (h2 >> 13), 3266489909u);
    h2 = imul(h2 ^ (h2 >> 16), 2246822507u) ^ imul(h1 ^ (h1 >> 13), 3266489909u);
    // The low 21 bits of h2 go above the 32 bits of h1, 53 bits in all, so a double holds the
    // result exactly.
    return 4294967296ull * (h2 & 2097151u) + h1;
}

std::uint64_t documentFingerprint(const Document& doc) { return cyrb53(fingerprintText(doc)); }

// A fresh FileState has `saved` at 0, so its document counts as edited unless the hash happens to
// be 0.
bool isEdited(const Document& doc, const FileState& file) { return documentFingerprint(doc) != file.saved; }

std::string sessionRecordText(const SessionRecord& record) {
    return writeJson(Json{{"version", 1}, {"file", fileStateJson(record.file)}, {"doc", record.doc}});
}

std::optional<SessionRecord> readSessionRecord(std::string_view text) {
    auto json = parseJson(text);
    if (!json || !json->is_object() || !json->contains("doc")) return std::nullopt;
    NormaliseResult result = normaliseDocument((*json)["doc"]);
    if (!result.ok()) return std::nullopt;
    SessionRecord record;
    record.doc = std::move(result.value());
    // A missing `file` is passed on as null, which yields a fresh state. Only an unusable document
    // makes the whole record fail.
    record.file = fileStateFromJson(json->contains("file") ? (*json)["file"] : Json());
    return record;
}

} // namespace cogsmith
