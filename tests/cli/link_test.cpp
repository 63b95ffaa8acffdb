// cogsmith-cli link, open-link and convert.
#include "document/json.h"
#include "exchange/legacy_encoder.h"
#include "support/cli_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::CliRun;
using testing_support::runCli;
using testing_support::writeTempFile;

// Takes a document through link, open-link and convert and checks that the ways in agree on one
// text. The output of convert is the reference: whatever form a link or file arrives in, opening
// it must print the same bytes. This sample carries a higher version, fields the program does not
// know (future, surfaceFinish) and keys out of alphabetical order, so any loss or sorting on the
// way shows up.
const char* kNewer = "{\"future\":{\"b\":1,\"a\":2},\"version\":7,\"objects\":{\"1\":{\"surfaceFinish\":"
                     "\"polished\",\"type\":\"gear\",\"N\":20}},\"rootId\":1}";

TEST(LinkCli, LinkThenOpenLinkGivesBackTheConvertedFile) {
    const std::string file = writeTempFile("newer.cs", kNewer);
    CliRun link = runCli({"link", file});
    ASSERT_EQ(link.status, 0) << link.err;
    EXPECT_EQ(link.out.rfind("https://cogsmith.app/#c3:", 0), 0u) << link.out;
    ASSERT_EQ(link.out.back(), '\n');
    // The printed address ends in a newline, which must come off before the text is passed on as
    // an argument or wrapped in blanks below.
    const std::string address = link.out.substr(0, link.out.size() - 1);

    CliRun converted = runCli({"convert", file});
    ASSERT_EQ(converted.status, 0) << converted.err;
    // Version 7 is written back as 1, but stays in its place after the unknown field, whose keys
    // keep the order b, a.
    EXPECT_EQ(converted.out.rfind("{\n \"future\": {\n  \"b\": 1,\n  \"a\": 2\n },\n \"version\": 1", 0), 0u)
        << converted.out;

    // Both the full address and the bare part after the # are accepted.
    for (const std::string& text : {address, address.substr(address.find('#') + 1)}) {
        CliRun opened = runCli({"open-link", text});
        ASSERT_EQ(opened.status, 0) << opened.err;
        EXPECT_EQ(opened.out, converted.out);
    }
    // A dash reads the link from standard input, fed here from a file. The blanks and the newline
    // around it must be ignored, as pasted text often has them.
    CliRun fromStdin = runCli({"open-link", "-"}, writeTempFile("link.txt", "  " + address + "\n"));
    ASSERT_EQ(fromStdin.status, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, converted.out);
}

TEST(LinkCli, ReadsPreviousVersionLinksAndFiles) {
    const std::string old =
        testing_support::packLegacy({"Old"}, "0,0,1,0,0,0,0,0,0,1,1,-1,0,0,20,20,.5,0,0,0,0");
    // The host differs from the one link prints, so what counts is the part after the #.
    CliRun opened = runCli({"open-link", "https://example.org/#" + old});
    ASSERT_EQ(opened.status, 0) << opened.err;
    Json doc = testing_support::parsedOutput(opened.out);
    EXPECT_EQ(doc["objects"]["1"]["name"], "Old");
    EXPECT_EQ(doc["settings"]["unitSystem"], "imperial");

    // The same packed text, without an address and with a trailing newline, also works as a file.
    CliRun converted = runCli({"convert", writeTempFile("old.cs", old + "\n")});
    ASSERT_EQ(converted.status, 0) << converted.err;
    EXPECT_EQ(converted.out, opened.out);
}

TEST(LinkCli, RefusesWhatItCannotRead) {
    // The prefix is right but the content is not, so the refusal comes from unpacking. Standard
    // output stays empty, so a script cannot take a partial document for a good one.
    CliRun notLink = runCli({"open-link", "https://example.org/#c3:nonsense"});
    EXPECT_EQ(notLink.status, 1);
    EXPECT_EQ(notLink.err, "error: That doesn't look like a Cogsmith share link.\n");
    EXPECT_TRUE(notLink.out.empty());

    for (const char* command : {"convert", "link"}) {
        CliRun bad = runCli({command, writeTempFile("bad.cs", "{\"objects\": {}}")});
        EXPECT_EQ(bad.status, 1) << command;
        EXPECT_EQ(bad.err.rfind("error: ", 0), 0u) << bad.err;
        // Exactly one newline means the error is one line, without the usage text that status 2 is
        // for.
        EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
        CliRun missing = runCli({command, "/nonexistent/x.cs"});
        EXPECT_EQ(missing.status, 1) << command;
        CliRun usage = runCli({command});
        EXPECT_EQ(usage.status, 2) << command;
    }
    EXPECT_EQ(runCli({"open-link"}).status, 2);
}

} // namespace
} // namespace cogsmith
