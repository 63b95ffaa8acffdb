/*
 * Judges names, paths and bytes for the file commands by their text alone; the one disk test
 * needed is passed in as a function. Path questions build on fileName and fileExtension, and
 * proposed names that fail isValidUtf8 or end up empty give way to a fixed one. Only WritablePaths
 * holds state, a locked set of normalised paths: allow must add a path before allowed accepts it.
 */
#include "host/src/files/file_rules.h"

#include <cstdint>
#include <filesystem>

namespace cogsmith {

namespace {

// ASCII only and independent of the locale, so the bytes of multi-byte UTF-8 characters pass
// unchanged.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string lowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string fileName(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// Takes what follows the last dot of the last path component: "a.tar.gz" gives "gz". A name ending
// in a dot gives an empty extension, not none.
std::optional<std::string> fileExtension(std::string_view path) {
    const std::string name = fileName(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name == "..") return std::nullopt;
    if (dot == 0) return std::nullopt; // ".profile": a hidden name, not an extension
    return name.substr(dot + 1);
}

bool isDocumentPath(std::string_view path) {
    const auto ext = fileExtension(path);
    if (!ext || !isValidUtf8(*ext)) return false;
    const std::string lower = lowerCase(*ext);
    return lower == "cs" || lower == "cs3";
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The sum is the index of the sequence's last byte, so a sequence cut off by the end of
        // the text is refused before its bytes are read.
        if (i + extra >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            code = (code << 6) | (d & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::optional<std::string> bytesFromJson(const Json& value) {
    auto byte = [](const Json& v) -> std::optional<char> {
        if (!v.is_number_integer()) return std::nullopt;
        const auto n = v.get<long long>();
        if (n < 0 || n > 255) return std::nullopt;
        return static_cast<char>(static_cast<unsigned char>(n));
    };
    std::string out;
    if (value.is_array()) {
        for (const Json& v : value) {
            const auto b = byte(v);
            if (!b) return std::nullopt;
            out.push_back(*b);
        }
        return out;
    }
    if (!value.is_object()) return std::nullopt;
    // An object must hold the keys "0" to "n-1": with n entries, finding each of those n keys also
    // proves there is no other. An empty object gives an empty string.
    out.resize(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto it = value.find(std::to_string(i));
        if (it == value.end()) return std::nullopt;
        const auto b = byte(*it);
        if (!b) return std::nullopt;
        out[i] = *b;
    }
    return out;
}

std::string exportFileName(const std::optional<std::string>& header) {
    const std::string fallback = "export";
    if (!header) return fallback;
    for (char c : *header) {
        const auto b = static_cast<unsigned char>(c);
        if (b != '\t' && (b < 32 || b > 126)) return fallback;
    }
    std::string decoded;
    const std::string& h = *header;
    for (std::size_t i = 0; i < h.size(); ++i) {
        // An escape needs two hex digits after the percent sign; "%4" at the end or "%zz" is kept
        // as it stands.
        if (h[i] == '%' && i + 2 < h.size()) {
            const int hi = hexValue(h[i + 1]);
            const int lo = hexValue(h[i + 2]);
            if (hi >= 0 && lo >= 0) {
                decoded.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        decoded.push_back(h[i]);
    }
    // Tested after decoding, since escapes can yield any byte: "%C3%A9" is one valid character,
    // "%C3" alone is not.
    if (!isValidUtf8(decoded)) return fallback;
    std::string name;
    // Separators are dropped after decoding, so escaped ones go too: "a%2Fb" becomes "ab".
    for (char c : decoded)
        if (c != '/' && c != '\\' && c != '\0') name.push_back(c);
    if (name.empty() || name == "." || name == "..") return fallback;
    return name;
}

std::string documentProposedName(std::string_view defaultName) {
    const std::string fallback = "gearset.cs";
    if (!isValidUtf8(defaultName)) return fallback;
    std::string name;
    // Only the last component is kept, so "x/a.cs" proposes "a.cs", where exportFileName would
    // join the parts.
    for (char c : fileName(defaultName))
        if (c != '\0') name.push_back(c);
    if (name.empty() || name == "." || name == "..") return fallback;
    return name;
}

std::optional<ExportFilter> exportFilter(std::string_view name) {
    const auto ext = fileExtension(name);
    if (!ext || ext->empty()) return std::nullopt;
    const std::string lower = lowerCase(*ext);
    std::string upper = lower;
    for (char& c : upper) c = upperAscii(c);
    return ExportFilter{upper, "*." + lower};
}

std::string absolutePath(const std::string& path, const std::string& base) {
    std::filesystem::path p(path);
    if (p.is_relative()) p = std::filesystem::path(base) / p;
    // Resolves "." and ".." in the text without following links: "/a/../b/" becomes "/b/", then
    // "/b" below.
    std::string out = p.lexically_normal().string();
    // "dir/" and "dir" are the same folder; keep the root's own slash.
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

void WritablePaths::allow(const std::string& absolute) {
    std::lock_guard<std::mutex> hold(lock_);
    // Stored in the same normal form that allowed looks up, so "/a/./b.cs" and "/a/b.cs" count as
    // one path.
    paths_.insert(absolutePath(absolute, "/"));
}

bool WritablePaths::allowed(const std::string& path) const {
    if (path.empty() || path.front() != '/') return false; // only the absolute paths this run handed out
    std::lock_guard<std::mutex> hold(lock_);
    return paths_.count(absolutePath(path, "/")) != 0;
}

std::optional<std::string> chooseHandOver(const std::vector<std::string>& arguments, const std::string& workingDir,
                                          const std::function<bool(const std::string&)>& isRegularFile) {
    // Starts at 1 because the first argument is by convention the program itself; the first
    // document path that passes the file test wins.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i].empty() || !isDocumentPath(arguments[i])) continue;
        const std::string path = absolutePath(arguments[i], workingDir);
        if (isRegularFile(path)) return path;
    }
    return std::nullopt;
}

} // namespace cogsmith
