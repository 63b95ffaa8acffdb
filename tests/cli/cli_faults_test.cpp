// cogsmith-cli where it used to go wrong: failed writes that harmed the
// target, byte-order marks, links no reader opens, messages with raw library
// text, exponents or broken bytes, and exports that ignored the selection.
#include "document/document.h"
#include "exchange/legacy_encoder.h"
#include "exchange/share_link.h"
#include "support/cli_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

namespace cogsmith {
namespace {

namespace fs = std::filesystem;
using testing_support::cliIsSanitized;
using testing_support::cliPath;
using testing_support::CliRun;
using testing_support::runCli;
using testing_support::writeTempFile;

using testing_support::readFile;

// A fresh empty folder for one test.
std::string freshFolder(const std::string& name) {
    // writeTempFile supplies the path but leaves a file there, which must go before a folder can
    // take the same name.
    const std::string path = writeTempFile(name, "");
    fs::remove(path);
    fs::create_directory(path);
    return path;
}

// Directory iteration has no fixed order, so the names are sorted to let two listings be compared
// with ==. Folders inside are listed by name and not entered.
std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Written with an indent of one space, the layout the command line itself prints.
std::string documentFile(const std::string& name, const Document& doc) {
    return writeTempFile(name, writeJson(doc, 1));
}

// Walks the text one sequence at a time: the lead byte gives the length, and the bytes after it
// must have the form 10xxxxxx. For C3 followed by "(", the length is 2 but 0x28 is no continuation
// byte, so the result is false. Empty text is valid.
bool validUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80             ? 1
                              : (c & 0xE0) == 0xC0 ? 2
                              : (c & 0xF0) == 0xE0 ? 3
                              : (c & 0xF8) == 0xF0 ? 4
                                                   : 0;
        // Zero means the byte cannot start a sequence, such as a stray 0x80. The second test
        // catches a sequence cut off by the end: in "1" E2 82, i is 1 and n is 3, and 4 exceeds
        // the size of 3. It also keeps the loop below from reading past the text.
        if (n == 0 || i + n > text.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// ---- export -o: a failed write leaves the target as it was ----

TEST(CliFaults, FailedExportWritesLeaveTheTargetAlone) {
    const std::string doc = documentFile("doc.cs", defaultDocument());
    const std::string folder = freshFolder("targets");
    const std::string emptyFolder = folder + "/d";
    fs::create_directory(emptyFolder);
    // Serves twice: as a file that must keep its "old" text, and as a path component that is not a
    // folder in the third case.
    const std::string keptFile = folder + "/kept.svg";
    std::ofstream(keptFile) << "old";
    // A private copy of /dev/full (writes fail with "No space left on device"),
    // so that a fault removes nothing of the machine's.
    const std::string full = folder + "/full";
    // Device 1,7 is Linux's /dev/full. Making a node normally takes root, so a failure here just
    // leaves that case out and the others still run.
    const bool haveDevice = ::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;

    struct Case {
        std::string target;
        std::string err;
    };
    std::vector<Case> cases = {
        {emptyFolder, "error: cannot write " + emptyFolder + ": it is a folder\n"},
        {folder + "/missing/x.svg", "error: cannot write " + folder + "/missing/x.svg: No such file or directory\n"},
        {keptFile + "/x.svg", "error: cannot write " + keptFile + "/x.svg: Not a directory\n"},
    };
    if (haveDevice) cases.push_back({full, "error: cannot write " + full + ": No space left on device\n"});
    // Taken after the targets are set up, the device node included, so any difference later comes
    // from the exports. A leftover temporary file would show up here as well as a removed target.
    const std::vector<std::string> before = folderNames(folder);
    for (const Case& c : cases) {
        CliRun r = runCli({"export", doc, "--format", "svg", "-o", c.target});
        EXPECT_EQ(r.status, 1) << c.target;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // Nothing removed, nothing left behind.
    EXPECT_EQ(folderNames(folder), before);
    EXPECT_TRUE(fs::is_directory(emptyFolder));
    EXPECT_TRUE(fs::is_empty(emptyFolder));
    EXPECT_EQ(readFile(keptFile), "old");
    // The node must still be a device: an export that swapped a regular file into its place would
    // keep the name but fail here. The skip comes last, so the checks above have already run.
    if (haveDevice) EXPECT_TRUE(fs::is_character_file(full));
    else GTEST_SKIP() << "no device node could be made (not root): /dev/full case not run";
}

TEST(CliFaults, ExportReplacesAFileWholeAndKeepsItsModeAndLinks) {
    const std::string doc = documentFile("doc.cs", defaultDocument());
    const std::string folder = freshFolder("replace");
    const std::string file = folder + "/a.svg";
    std::ofstream(file) << "old";
    // A new file under the common umask 022 would get 0644, so 0640 surviving shows that the old
    // mode is carried over.
    fs::permissions(file, fs::perms(0640));
    const std::string link = folder + "/link.svg";
    fs::create_symlink(file, link);

    for (const std::string& target : {file, link}) {
        // Puts "old" back before the second round; otherwise the first round's SVG would satisfy
        // the check even if writing through the link did nothing. Truncating keeps the file's
        // mode.
        std::ofstream(file, std::ios::trunc) << "old";
        CliRun r = runCli({"export", doc, "--format", "svg", "-o", target});
        ASSERT_EQ(r.status, 0) << r.err;
        // The path is printed as it was given, so the link's own name appears and not the file it
        // leads to.
        EXPECT_EQ(r.out, target + "\n");
        EXPECT_EQ(readFile(file).rfind("<?xml", 0), 0u) << target;
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0640)) << target;
    }
    // Writing through the link has to change the file behind it: the link stays a link, and the
    // folder holds the same two names with no temporary file beside them.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(folderNames(folder), (std::vector<std::string>{"a.svg", "link.svg"}));
}

// ---- a byte-order mark before a document ----

TEST(CliFaults, EveryCommandThatReadsADocumentTakesAByteOrderMark) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string text = writeJson(defaultDocument(), 1);
    const std::string legacy = testing_support::packLegacy({"Old"}, "0,0,1,0,0,0,0,0,0,1,1,-1,0,0,20,20,.5,0,0,0,0");
    for (const std::string& content : {text, legacy}) {
        const std::string plain = writeTempFile("plain.cs", content);
        const std::string marked = writeTempFile("marked.cs", bom + content);
        // The older packed form is tried with convert and link; the JSON text goes through the
        // other four commands as well.
        std::vector<std::string> commands = {"convert", "link"};
        if (content == text) commands.insert(commands.end(), {"normalise", "info", "simulate", "export"});
        for (const std::string& command : commands) {
            std::vector<std::string> rest;
            if (command == "simulate") rest = {"--seconds", "0.5"};
            // Both runs export to the same path, since the path is what export prints and the two
            // outputs are compared. For export this therefore compares the printed path, not the
            // drawing.
            if (command == "export") rest = {"--format", "svg", "-o", writeTempFile("bom.svg", "")};
            std::vector<std::string> withPlain = {command, plain}, withMark = {command, marked};
            withPlain.insert(withPlain.end(), rest.begin(), rest.end());
            withMark.insert(withMark.end(), rest.begin(), rest.end());
            CliRun expected = runCli(withPlain);
            CliRun got = runCli(withMark);
            // The unmarked run has to succeed first, or two equal failures could pass as
            // agreement.
            ASSERT_EQ(expected.status, 0) << command << ": " << expected.err;
            EXPECT_EQ(got.status, 0) << command << ": " << got.err;
            EXPECT_EQ(got.out, expected.out) << command;
        }
    }
}

// ---- link refuses what open-link would refuse ----

// The default document with a name that makes its link text `size` bytes.
Document withLinkTextSize(std::size_t size) {
    Document doc = defaultDocument();
    // Measures the text with the name it has by default, then fills the name with the missing
    // bytes. Each "a" adds one byte, as JSON does not escape it. The size asked for must not be
    // below this base, because the unsigned subtraction would wrap round to a huge length.
    const std::size_t base = linkDocumentText(doc).size();
    doc["objects"]["1"]["name"] = std::string(size - base, 'a');
    return doc;
}

TEST(CliFaults, LinkIsRefusedExactlyWhereOpeningItWouldFail) {
    const Document atCap = withLinkTextSize(kMaxLinkTextBytes);
    // Confirms that the padding hit the limit exactly; one byte off and neither side of the
    // boundary would be tested.
    ASSERT_EQ(linkDocumentText(atCap).size(), kMaxLinkTextBytes);
    const Result<std::string> made = shareLinkFor(atCap);
    ASSERT_TRUE(made.ok()) << made.message();
    EXPECT_TRUE(readShareLink(*made).has_value());

    const Document past = withLinkTextSize(kMaxLinkTextBytes + 1);
    // makeShareLink still builds a link for the oversized design, which lets the reader's refusal
    // be seen by itself. shareLinkFor must refuse the same design, so no link is handed out that
    // cannot be opened.
    EXPECT_FALSE(readShareLink(makeShareLink(past)).has_value()); // what the reader does
    EXPECT_EQ(shareLinkFor(past).message(), "The design is too large for a share link: its text takes 16777217 bytes, "
                                            "a link holds at most 16777216 (16 MiB).");
    // Such a design no longer comes from a file: its file passes the file limit first.
    CliRun refused = runCli({"link", documentFile("past.cs", past)});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("The file is 16.1 MiB; a document file holds at most 16 MiB."), std::string::npos)
        << refused.err;

}

// ---- inputs past their limits are refused unread ----

TEST(CliFaults, InputsPastTheirLimitsAreRefusedWithTheLimit) {
    // 16 MiB plus 300000 bytes is 17077216 bytes, or 16.29 MiB, which the messages show as 16.3.
    // Blanks are no document either, so an error about the size shows that the limit is checked
    // before the text is parsed.
    const std::string big = writeTempFile("big.cs", std::string((16u << 20) + 300000, ' '));
    // One MiB over the 24 MiB a link may take. A whole number is expected without decimals: "25
    // MiB", not "25.0 MiB".
    const std::string longer = writeTempFile("longer.txt", std::string(25u << 20, 'a'));
    // The input is the path that feeds standard input. It matters where the arguments hold "-",
    // and the message then names standard input instead of a path.
    const struct {
        std::vector<std::string> args;
        std::string input, error;
    } cases[] = {
        {{"info", big}, "/dev/null", "error: " + big + ": The file is 16.3 MiB; a document file holds at most 16 MiB.\n"},
        {{"info", "-"}, big, "error: standard input: The file is 16.3 MiB; a document file holds at most 16 MiB.\n"},
        {{"normalise", big}, "/dev/null",
         "error: " + big + ": The file is 16.3 MiB; a document file holds at most 16 MiB.\n"},
        {{"content", "--read", "-"}, big,
         "error: standard input: the content is 16.3 MiB; illustration content holds at most 4 MiB\n"},
        {{"open-link", "-"}, longer,
         "error: standard input: The link is 25 MiB long; a share link holds at most 24 MiB.\n"},
    };
    for (const auto& c : cases) {
        CliRun r = runCli(c.args, c.input);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
        EXPECT_EQ(r.err, c.error) << c.args[0];
    }
}

// ---- messages ----

TEST(CliFaults, MessagesWriteNumbersPlainlyAndNeverPassBrokenBytes) {
    const std::string doc = documentFile("doc.cs", defaultDocument());
    // The first three cases pin limits in plain digits, such as 0.000001 and not 1e-06. In the
    // others EF BF BD, the replacement character, stands in for each byte that cannot be shown: FF
    // FE gives two, the line break in a path gives one, and ED A0 80, an encoded surrogate, gives
    // three. In C3 followed by "(", the bracket survives because only the lead byte is broken.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string firstLine; // of standard error
    } cases[] = {
        {{"export", doc, "--format", "svg", "--object", "0"}, 2,
         "cogsmith-cli: --object must lie from 1 to 1000000000"},
        {{"eval", "--quantity", "length", "--scale", "0", "1"}, 2,
         "cogsmith-cli: --scale must lie from 0.000001 to 1000000"},
        {{"gear", "--teeth", "15", "--module", "2", "--pressure-angle", "20", "--tolerance", "1"}, 2,
         "cogsmith-cli: --tolerance must lie from 0.0001 to 0.05"},
        {{"\xFF\xFE"}, 2, "cogsmith-cli: unknown command '\xEF\xBF\xBD\xEF\xBF\xBD'"},
        {{"info", "/nonexistent/\xC3(.cs"}, 1,
         "error: cannot read /nonexistent/\xEF\xBF\xBD(.cs: No such file or directory"},
        {{"info", "/nonexistent/a\nb\xED\xA0\x80.cs"}, 1,
         "error: cannot read /nonexistent/a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.cs: No such file or "
         "directory"},
        {{"gear", "--teeth", "1\xE2\x82", "--module", "2", "--pressure-angle", "20"},
         2,
         "cogsmith-cli: --teeth takes a whole number, not '1\xEF\xBF\xBD\xEF\xBF\xBD'"},
    };
    for (const Case& c : cases) {
        CliRun r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.firstLine;
        // Only the first line is compared, as a bad command line also prints the usage. Without a
        // line break find gives npos, and substr then takes the whole text.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine);
        // Checks all of standard error, so broken bytes after the first line would be caught too.
        EXPECT_TRUE(validUtf8(r.err)) << r.err;
    }
}

// Runs the command line under a cap on its address space (KiB), as a small
// machine would; what the runner of the other tests cannot set.
CliRun runWithMemoryCap(long kib, const std::vector<std::string>& args) {
    const std::string base = writeTempFile("capped", "");
    // The limit is set in the shell that system() starts, so it binds the program run from there
    // and leaves the test process alone.
    std::string cmd = "ulimit -v " + std::to_string(kib) + "; '" + cliPath() + "'";
    for (const std::string& a : args) cmd += " '" + a + "'"; // plain paths and words only
    cmd += " >'" + base + ".out' 2>'" + base + ".err' </dev/null";
    CliRun r;
    const int raw = std::system(cmd.c_str());
    // system() returns a wait status, not an exit code, so it has to be unpacked. -1 marks an end
    // that was no normal exit and matches no status the tests expect.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = readFile(base + ".out");
    r.err = readFile(base + ".err");
    return r;
}

TEST(CliFaults, RunningOutOfMemoryIsSaidPlainly) {
    if (cliIsSanitized())
        GTEST_SKIP() << "AddressSanitizer reserves its shadow memory up front and cannot run under a memory cap";
    // The cap leaves room for the program itself...
    CliRun small = runWithMemoryCap(40960, {"new"});
    // 40960 KiB is 40 MiB. If the program could not even start under it, the failures below would
    // say nothing about the document, so the test stops here.
    ASSERT_EQ(small.status, 0) << small.err;
    // ...but not for a document with a 15 MiB name (inside the file limit).
    Document huge = defaultDocument();
    // 15 MiB keeps the file below the 16 MiB limit; a larger name would be refused for its size
    // before memory ran short.
    huge["objects"]["1"]["name"] = std::string(15u << 20, 'a');
    const std::string file = documentFile("huge.cs", huge);
    for (const char* command : {"info", "convert"}) {
        CliRun r = runWithMemoryCap(40960, {command, file});
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.err, "error: the document asks for more memory than there is\n") << command;
    }
}

TEST(CliFaults, BracketsNestAsDeepAsDocumented) {
    // Wraps a 1 in that many pairs of brackets: nested(2) gives "((1))".
    auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
    // 256 levels are allowed, and the bracket that opens level 257 is the one reported. With signs
    // the parity decides the value: 999 minus signs give -1 and 256 give 1, even in front of the
    // deepest nesting allowed.
    struct Case {
        std::string text;
        std::string report;
    } cases[] = {
        {nested(256), "{\"ok\":true,\"value\":1}"},
        {nested(257), "{\"ok\":false,\"error\":\"Unexpected \\\"(\\\"\"}"},
        // Signs do not count as nesting, however many there are.
        {std::string(999, '-') + "1", "{\"ok\":true,\"value\":-1}"},
        {std::string(256, '-') + nested(256), "{\"ok\":true,\"value\":1}"},
        {"-", "{\"ok\":false,\"error\":\"Unexpected end\"}"},
    };
    for (const Case& c : cases) {
        // The "--" ends the options, so that texts starting with a minus sign are read as
        // expressions.
        CliRun r = runCli({"eval", "--quantity", "plain", "--", c.text});
        // An expression that cannot be read still exits with 0; the failure is told in the report
        // by "ok" being false.
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.report + "\n") << c.text.substr(0, 40);
    }
}

// ---- export uses the document's selection ----

TEST(CliFaults, ExportTakesTheDocumentsSelection) {
    const std::string addGear = "{\"op\":\"addChild\",\"parent\":1,\"type\":\"gear\"}";
    CliRun edited = runCli({"edit", documentFile("one.cs", defaultDocument()), addGear});
    ASSERT_EQ(edited.status, 0) << edited.err;
    const Json selectedTwo = testing_support::parsedOutput(edited.out);
    // The edit is expected to select the child it adds. The comparison below rests on that, so it
    // is asserted before the file is written.
    ASSERT_EQ(selectedTwo["selectedId"], 2);
    // Differs from the other document in its selection alone, so a difference between the exports
    // can come from nothing else.
    Json nothing = selectedTwo;
    nothing["selectedId"] = nullptr;
    const std::string withSelection = documentFile("selected.cs", selectedTwo);
    const std::string withoutSelection = documentFile("unselected.cs", nothing);

    // The svg and dxf forms ask for the selected scope explicitly, while stl and obj are given no
    // scope. The second entry of each form is the format's name and labels failures.
    const std::vector<std::vector<std::string>> forms = {{"--format", "stl"},
                                                         {"--format", "obj"},
                                                         {"--format", "svg", "--scope", "selected"},
                                                         {"--format", "dxf", "--scope", "selected"}};
    for (const std::vector<std::string>& form : forms) {
        const std::string byDocument = writeTempFile("by-document", ""), byOption = writeTempFile("by-option", "");
        std::vector<std::string> a = {"export", withSelection, "-o", byDocument};
        std::vector<std::string> b = {"export", withoutSelection, "--object", "2", "-o", byOption};
        a.insert(a.end(), form.begin(), form.end());
        b.insert(b.end(), form.begin(), form.end());
        CliRun ra = runCli(a), rb = runCli(b);
        ASSERT_EQ(ra.status, 0) << form[1] << ": " << ra.err;
        ASSERT_EQ(rb.status, 0) << form[1] << ": " << rb.err;
        // Both target files start out empty, so two exports that wrote nothing would compare as
        // equal without this check.
        EXPECT_FALSE(readFile(byDocument).empty());
        EXPECT_EQ(readFile(byDocument), readFile(byOption)) << form[1];

        // Nothing selected: refused, and nothing written.
        const std::string refusedPath = writeTempFile("refused", "untouched");
        // Neither a selection nor --object is given here. The target holds known text beforehand,
        // which shows that the refusal comes before the file is touched.
        std::vector<std::string> c = {"export", withoutSelection, "-o", refusedPath};
        c.insert(c.end(), form.begin(), form.end());
        CliRun rc = runCli(c);
        EXPECT_EQ(rc.status, 1);
        EXPECT_EQ(rc.err, "error: Select an object first.\n");
        EXPECT_EQ(readFile(refusedPath), "untouched");
    }
}

} // namespace
} // namespace cogsmith
