/*
 * Splits an address into scheme, host and path and judges it by those parts alone. The three
 * public checks start from the same parse, and an address it rejects is neither web nor own and is
 * ignored. Nothing is decoded or looked up, and no state is kept between calls.
 */
#include "host/src/lib/links.h"

#include <optional>

namespace cogsmith {

namespace {

struct Address {
    std::string scheme; // lower case
    std::string host;   // lower case, without user and port
    std::string path;
    bool hasAuthority = false;
};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<Address> parse(std::string_view url) {
    for (char c : url) {
        // Without the cast, bytes above 127 could be negative where char is signed and would be
        // refused as control characters.
        const auto b = static_cast<unsigned char>(c);
        if (b <= 32 || b == 127) return std::nullopt;
    }
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(url[0])) return std::nullopt;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = url[i];
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    Address a;
    a.scheme = lower(url.substr(0, colon));
    std::string_view rest = url.substr(colon + 1);
    // The query and fragment go first, so a slash or '@' inside them can't shift the host, and
    // "x?help.html" doesn't count as ending in help.html.
    const std::size_t end = rest.find_first_of("?#");
    if (end != std::string_view::npos) rest = rest.substr(0, end);
    if (rest.substr(0, 2) == "//") {
        a.hasAuthority = true;
        rest = rest.substr(2);
        const std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        a.path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
        // The last '@' ends the user part: "me@Host:8080" becomes "Host:8080", then "Host", then
        // "host".
        const std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) authority = authority.substr(at + 1);
        // Colons inside brackets belong to the host, so "[::1]:80" gives "[::1]".
        if (!authority.empty() && authority.front() == '[') {
            const std::size_t close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            authority = authority.substr(0, close + 1);
        } else {
            authority = authority.substr(0, authority.find(':'));
        }
        a.host = lower(authority);
    } else {
        a.path = std::string(rest);
    }
    return a;
}

bool isWeb(const Address& a) { return (a.scheme == "http" || a.scheme == "https") && a.hasAuthority && !a.host.empty(); }

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

} // namespace

bool isWebAddress(std::string_view url) {
    const auto a = parse(url);
    return a && isWeb(*a);
}

bool isOwnPage(std::string_view url) {
    const auto a = parse(url);
    return a && (a->scheme == kAssetScheme || a->scheme == "about" || a->scheme == "data" || a->scheme == "blob");
}

LinkAction linkAction(std::string_view url, std::string_view localHostName) {
    const auto a = parse(url);
    if (!a) return LinkAction::Ignore;
    const bool web = isWeb(*a);
    // This machine's own web addresses count as own origin too, so they are never handed to the
    // browser. "about" is missing here and ends as Ignore, although isOwnPage accepts it.
    const bool ownOrigin = a->scheme == kAssetScheme || a->scheme == "data" || a->scheme == "blob" ||
                           (web && (a->host == "localhost" || a->host == "127.0.0.1" ||
                                    (!localHostName.empty() && a->host == lower(localHostName))));
    if (ownOrigin) return endsWith(a->path, "help.html") ? LinkAction::OpenHelp : LinkAction::Ignore;
    return web ? LinkAction::OpenExternal : LinkAction::Ignore;
}

} // namespace cogsmith
