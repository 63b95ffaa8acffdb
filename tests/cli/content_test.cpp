// cogsmith-cli content: illustration content written from a document file and
// read back.
#include "document/document.h"
#include "document/tree.h"
#include "exchange/content_diff.h"
#include "support/cli_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace cogsmith {
namespace {

using testing_support::CliRun;
using testing_support::parsedOutput;
using testing_support::runCli;
using testing_support::writeTempFile;

// The content text a run printed, without its newline.
std::string contentText(const CliRun& run) {
    // These checks record a failure and carry on, so the caller still gets whatever text was
    // printed.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty());
    // Content is a single line, which lets the tests pass it on as one command-line argument.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    // An empty output is returned as it is, since size() - 1 would wrap around to a huge length.
    return run.out.empty() ? run.out : run.out.substr(0, run.out.size() - 1);
}

// Key order aside, numbers to the 7 digits content keeps.
nlohmann::json unordered(const Json& value) { return nlohmann::json::parse(writeJson(contentNumbers(value))); }

// Passes the content as an argument to content --read and parses the JSON report from standard
// output. The text must be bare content, such as contentText returns.
Json readBack(const std::string& text) {
    CliRun read = runCli({"content", "--read", text});
    EXPECT_EQ(read.status, 0) << read.err;
    return parsedOutput(read.out);
}

TEST(ContentCli, WholeDocumentIsAStillFittedPictureThatReadsBack) {
    // One gear of tip diameter 34 mm: fitted with the zoom's margin into 640 × 360.
    const Json still = readBack(contentText(runCli({"content", writeTempFile("one.cs", writeJson(defaultDocument(), 1))})));
    // Without --web-view the command describes a picture of its own: 2D, at rest, with no stored
    // angles and no 3D camera.
    EXPECT_EQ(still["format"], 1);
    EXPECT_EQ(still["size"], Json::array({640, 360}));
    EXPECT_EQ(still["mode"], "2d");
    EXPECT_EQ(still["speed"], 0);
    EXPECT_TRUE(still["angles"].is_null());
    EXPECT_TRUE(still["camera"].is_null());
    // The height is the tight side: 34 mm × 1.12 = 38.08 mm, and 38.08 × 640 / 360 = 67.69778 mm
    // of width, to seven digits.
    EXPECT_EQ(still["view2d"], parseJson(R"({"c":[0,0],"w":67.69778})").value());

    Document doc = defaultDocument();
    const std::optional<int> child = addChild(doc, 1, "gear");
    // The id is dereferenced next, so the test has to stop here if the child was refused.
    ASSERT_TRUE(child);
    doc["selectedId"] = *child;
    doc["settings"]["visibility"] = "object";
    doc["settings"]["labels"] = false;
    // Normalised before writing, because the command normalises what it reads and the two
    // documents are compared whole below.
    doc = normaliseDocument(doc).value();
    const Json read = readBack(contentText(runCli({"content", writeTempFile("two.cs", writeJson(doc, 1))})));
    EXPECT_EQ(unordered(read["document"]), unordered(doc)); // selection, visibility and labels included
    // Two gears need a wider view than one, which shows that the fit follows the document and
    // isn't a fixed size.
    EXPECT_GT(read["view2d"]["w"].get<double>(), still["view2d"]["w"].get<double>());
}

TEST(ContentCli, WritesTheWebViewNamed) {
    Document doc = defaultDocument();
    // Ids 2 and 4 leave a gap and differ from the positions in the list, so choosing by index
    // would find the wrong view or none.
    doc["illustrations"] = parseJson(R"([{"id":2,"name":"view-2","w":320,"h":200,"mode":"2d","speed":1},
        {"id":4,"name":"view-4","w":800,"h":600,"speed":0,"mode":"3d","thetas":[1.5],
         "view3d":{"target":[0,0,3],"yaw":0.7,"pitch":0.3,"dist":150,"fov":0.5,"ortho":true,"level":0}}])")
                              .value();
    const std::string file = writeTempFile("views.cs", writeJson(doc, 1));
    const Json read = readBack(contentText(runCli({"content", file, "--web-view", "4"})));
    EXPECT_EQ(read["size"], Json::array({800, 600}));
    EXPECT_EQ(read["mode"], "3d");
    // The stored names change on the way: thetas is read back as angles, and dist of view3d as
    // distance of camera.
    EXPECT_EQ(read["angles"], Json::array({1.5}));
    EXPECT_EQ(read["camera"]["distance"], 150);

    // A well-formed id that the document lacks exits 1 and names the file, unlike id 0, which the
    // last test expects to be a usage error with status 2.
    CliRun missing = runCli({"content", file, "--web-view", "3"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "error: " + file + ": no web view 3\n");
    EXPECT_TRUE(missing.out.empty());
}

TEST(ContentCli, ReadsStandardInputAndRefusesWhatIsNotContent) {
    const std::string text = contentText(runCli({"content", writeTempFile("d.cs", writeJson(defaultDocument(), 1))}));
    CliRun direct = runCli({"content", "--read", text});
    // A dash takes the content from standard input, here fed from the file, and the newline at its
    // end must not matter.
    CliRun piped = runCli({"content", "--read", "-"}, writeTempFile("content.txt", text + "\n"));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, direct.out);

    struct Case {
        std::string text;
        std::string err;
    };
    // The last case swaps the first two characters, the format number and its point, for "3.", so
    // a later format is reported as such and not as garbage.
    const Case cases[] = {
        {"garbage", "error: not illustration content\n"},
        {text + "=", "error: not illustration content\n"},
        {"3." + text.substr(2), "error: this illustration was made by a newer Cogsmith Pro (content format 3)\n"},
    };
    for (const Case& c : cases) {
        CliRun refused = runCli({"content", "--read", c.text});
        EXPECT_EQ(refused.status, 1) << c.text;
        EXPECT_EQ(refused.err, c.err);
        EXPECT_TRUE(refused.out.empty());
    }

    // Command lines that are wrong in themselves exit 2: no file, --read together with a file or a
    // web view, and a web view below 1. Only the first list spells out its type; the loop deduces
    // that of the others from it.
    for (const std::vector<std::string>& usage :
         {std::vector<std::string>{"content"}, {"content", "--read", text, "d.cs"}, {"content", "--read", text, "--web-view", "1"},
          {"content", "d.cs", "--web-view", "0"}})
        EXPECT_EQ(runCli(usage).status, 2) << usage.back();
}

} // namespace
} // namespace cogsmith
