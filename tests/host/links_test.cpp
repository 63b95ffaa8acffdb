/*
 * Checks how addresses are sorted: whether one is a web address, what a request for a new window
 * leads to, and whether a page counts as the application's own. The decisions depend on the
 * address text, plus the machine's name for new windows, so the tests need no browser or network.
 */
#include "host/src/lib/links.h"

#include <gtest/gtest.h>

namespace cogsmith {
namespace {

TEST(HostLinks, OnlyWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool web;
    };
    // Acceptance takes an http or https scheme in either case, "//", a non-empty host and no
    // spaces or control characters. A missing scheme is not filled in.
    const Case cases[] = {
        {"https://cogsmith.app/", true},
        {"HTTP://Example.com/a?b#c", true},
        {"http://user@host:8080/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"cogsmith://app/index.html", false},
        {"mailto:someone@example.com", false},
        {"https://", false},                 // no host
        {"https:example.com", false},
        {"https://exa mple.com/", false},    // a space
        {"https://example.com/\n", false},
        {"", false},
        {"//example.com/", false},
        {"ftp://example.com/", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isWebAddress(c.url), c.web) << c.url;
}

TEST(HostLinks, NewWindowRequestsAreRouted) {
    struct Case {
        const char* url;
        LinkAction action;
    };
    const Case cases[] = {
        {"cogsmith://app/help.html", LinkAction::OpenHelp},
        {"cogsmith://app/help.html#gears", LinkAction::OpenHelp},
        {"http://localhost:8080/help.html", LinkAction::OpenHelp},
        {"http://127.0.0.1/help.html?x=1", LinkAction::OpenHelp},
        {"http://workstation/help.html", LinkAction::OpenHelp},      // this machine's own name
        {"https://example.com/help.html", LinkAction::OpenExternal}, // another site's manual
        {"https://cogsmith.app/", LinkAction::OpenExternal},
        {"cogsmith://app/index.html", LinkAction::Ignore},
        {"file:///home/a/help.html", LinkAction::Ignore},
        {"javascript:void(0)", LinkAction::Ignore},
        {"not an address", LinkAction::Ignore},
    };
    // The machine name is passed with a capital W while the table has it in lower case, so the
    // host comparison must ignore case.
    for (const Case& c : cases) EXPECT_EQ(linkAction(c.url, "Workstation"), c.action) << c.url;
}

TEST(HostLinks, OwnPagesNavigateInPlace) {
    EXPECT_TRUE(isOwnPage("cogsmith://app/help.html"));
    EXPECT_TRUE(isOwnPage("about:blank"));
    // A blob address carries its origin after the prefix, here the application's own scheme.
    EXPECT_TRUE(isOwnPage("blob:cogsmith://app/1234"));
    EXPECT_FALSE(isOwnPage("https://cogsmith.app/"));
    EXPECT_FALSE(isOwnPage("file:///etc/passwd"));
}

} // namespace
} // namespace cogsmith
