// Where an address may go: the host opens only web addresses with the
// system's handler, shows the manual for its own help page, and ignores
// everything else a page asks to open.
#pragma once

#include <string>
#include <string_view>

namespace cogsmith {

// The program's own scheme, under which the asset store is served.
inline constexpr const char* kAssetScheme = "cogsmith";

// An absolute http or https address with a host, free of spaces and control
// characters: the only kind "open_url" hands to the system.
bool isWebAddress(std::string_view url);

enum class LinkAction { OpenHelp, OpenExternal, Ignore };

// The rule for an address a page wants in a new window (or a navigation away
// from the program's own pages). `localHostName` is this machine's name.
LinkAction linkAction(std::string_view url, std::string_view localHostName);

// True for addresses the web views may navigate to themselves: the asset
// scheme and the page-made kinds (about, data, blob).
bool isOwnPage(std::string_view url);

} // namespace cogsmith
