// The file commands in a plain browser: the page asks the questions, its file
// chooser opens documents, downloads save them, its title names them, and
// local storage keeps the file's identity across a reload.
#include "app/page_files.h"

#include "app/page_menu.h"
#include "exchange/document_file.h"
#include "exchange/legacy_encoder.h"
#include "support/fake_platform.h"
#include "support/page_menu_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::FakePage;
using testing_support::FakePlatform;

// Gives a document that differs from the default in one number. The default gear has 15 teeth, so
// a test can tell by the count which document is loaded.
Document withTeeth(int n) {
    Document doc = defaultDocument();
    doc["objects"]["1"]["N"] = n;
    return doc;
}

std::string textOf(const FakePage::SavedFile& file) { return {file.data.begin(), file.data.end()}; }

// Compares the texts of a question. The third button is not a parameter because the questions
// checked here share the label "Cancel".
void expectQuestion(const platform::Page::Question& q, const std::string& message, const std::string& detail,
                    const std::string& yes, const std::string& no) {
    EXPECT_EQ(q.message, message);
    EXPECT_EQ(q.detail, detail);
    EXPECT_EQ(q.yes, yes);
    EXPECT_EQ(q.no, no);
    EXPECT_EQ(q.cancel, "Cancel");
}

const char* kDiscardDetail = "Your changes will be lost if you don't save them.";

class PageFilesTest : public testing_support::PageMenuFixture {
protected:
    // Sets what the fake chooser will return, then runs the command that reads it. With unsaved
    // changes the command asks first, so the caller has to queue an answer beforehand. The ASSERT
    // leaves this helper alone; the calling test goes on after a failure.
    void openFile(const std::string& name, const std::string& text) {
        fx.page.chosenFile = platform::Page::ChosenFile{name, text};
        ASSERT_TRUE(menu->activate("open"));
    }
};

TEST_F(PageFilesTest, NewWithUnsavedChangesAsksAndCancelChangesNothing) {
    startApp();
    EXPECT_EQ(fx.page.titles.back(), "Untitled - Cogsmith Pro");
    setTeeth(30);
    // The answer is queued before the command because the question is asked and answered within
    // activate.
    fx.page.answers = {"cancel"};
    ASSERT_TRUE(menu->activate("new"));
    ASSERT_EQ(fx.page.questions.size(), 1u);
    expectQuestion(fx.page.questions[0], "Do you want to save the changes you made to \"Untitled\"?", kDiscardDetail,
                   "Save", "Don't Save");
    EXPECT_EQ(teeth(), 30);
    // The edit and its undo step both survive. After "no" further down, the default document is
    // back and the history is empty.
    EXPECT_EQ(editor->history().undoSize(), 1u);
    EXPECT_TRUE(fx.page.files.empty());

    fx.page.answers = {"no"};
    ASSERT_TRUE(menu->activate("new"));
    EXPECT_EQ(fx.page.questions.size(), 2u);
    EXPECT_EQ(teeth(), 15);
    EXPECT_EQ(editor->history().undoSize(), 0u);
    EXPECT_TRUE(fx.page.files.empty());

    // Not edited now: no question at all.
    ASSERT_TRUE(menu->activate("new"));
    EXPECT_EQ(fx.page.questions.size(), 2u);
}

TEST_F(PageFilesTest, SaveInTheQuestionDownloadsFirstThenGoesOn) {
    startApp();
    setTeeth(30);
    fx.page.answers = {"yes"};
    ASSERT_TRUE(menu->activate("new"));
    ASSERT_EQ(fx.page.files.size(), 1u);
    EXPECT_EQ(fx.page.files[0].name, "gearset.cs");
    EXPECT_EQ(fx.page.files[0].mime, "application/json");
    // The downloaded text is parsed back to show its content: it holds the edited 30 teeth while
    // the editor already shows the new document with 15. The file was therefore written before the
    // document was replaced.
    auto saved = parseDocumentText(textOf(fx.page.files[0]));
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved->document["objects"]["1"]["N"], 30);
    EXPECT_EQ(teeth(), 15);
    EXPECT_EQ(fx.page.titles.back(), "Untitled - Cogsmith Pro");
}

TEST_F(PageFilesTest, OpenThroughTheChooserAndSaveUnderTheFilesName) {
    startApp();
    const std::string text = documentText(withTeeth(24));
    openFile("drive.cs3", text);
    EXPECT_EQ(fx.page.chooserTypes, std::vector<std::string>{".cs,.cs3"});
    EXPECT_EQ(teeth(), 24);
    EXPECT_EQ(fx.page.titles.back(), "drive.cs3 - Cogsmith Pro");

    setTeeth(25);
    fx.timers.advance(300); // the title waits a moment after an edit
    EXPECT_EQ(fx.page.titles.back(), "drive.cs3* - Cogsmith Pro");
    // Saves with Ctrl+S instead of the menu id. The file came in under a name that can be saved,
    // so it goes out under "drive.cs3" without a question, and the star leaves the title.
    ASSERT_TRUE(menu->key(KeyPress{"s", true, false, false, false, "stage", false}));
    EXPECT_TRUE(fx.page.questions.empty());
    ASSERT_EQ(fx.page.files.size(), 1u);
    EXPECT_EQ(fx.page.files[0].name, "drive.cs3");
    EXPECT_EQ(textOf(fx.page.files[0]), documentText(editor->doc()));
    EXPECT_EQ(fx.page.titles.back(), "drive.cs3 - Cogsmith Pro");

    // Save As proposes the document's name with ".cs".
    ASSERT_TRUE(menu->activate("save_as"));
    EXPECT_EQ(fx.page.files.back().name, "drive.cs");
    // The name proposed by Save As becomes the current one, so the title changes with it.
    EXPECT_EQ(fx.page.titles.back(), "drive.cs - Cogsmith Pro");
}

TEST_F(PageFilesTest, AnOpenedFileShowsTheViewItWasSavedWithAndSavesItBackUnchanged) {
    // Set before startApp so that the editor starts with a scene that can draw in 3D.
    fx.scene.drawsIn3d = true;
    startApp();
    Document doc = withTeeth(24);
    doc["view"] = Json{{"mode", "2d"},
                       {"v2", Json{{"c", Json::array({30, -10})}, {"k", 0.25}}},
                       {"v3", Json{{"t", Json::array({1, 2, 3})}, {"y", 0.5}, {"p", 0.4}, {"d", 120}}}};
    const std::string text = documentText(doc);
    openFile("drive.cs", text);
    const ViewBox& shown = editor->navigation().view();
    EXPECT_NEAR(shown.x + shown.w / 2, 30, 1e-9) << "the stored view, not a fit";
    // The vertical axis of the view box points the other way from that of the document, so its
    // midpoint is negated before it is compared with the stored -10.
    EXPECT_NEAR(-(shown.y + shown.h / 2), -10, 1e-9);
    EXPECT_NEAR(editor->navigation().px(), 0.25, 1e-12);
    EXPECT_EQ(editor->view3d().orbit().camera().dist, 120) << "the 3D camera comes back in 2D too";

    ASSERT_TRUE(menu->activate("save_as"));
    ASSERT_EQ(fx.page.files.size(), 1u);
    // The text has to match to the last character, so loading and saving may not round or reorder
    // the stored view.
    EXPECT_EQ(textOf(fx.page.files[0]), text);
}

TEST_F(PageFilesTest, AnUnreadableOrCancelledOpenChangesNothing) {
    startApp();
    setTeeth(30);
    // The tooth count was edited, so the command asks about the changes before the chooser opens.
    // Answering "no" doesn't drop them yet: with no file chosen, the 30 teeth remain.
    fx.page.answers = {"no"};
    fx.page.chosenFile.reset(); // the chooser is cancelled
    ASSERT_TRUE(menu->activate("open"));
    EXPECT_EQ(teeth(), 30);

    fx.page.answers = {"no"};
    openFile("notes.cs", "not a document");
    EXPECT_EQ(teeth(), 30);
    ASSERT_EQ(fx.page.dialogs.size(), 1u);
    EXPECT_EQ(fx.page.dialogs[0].title, "Open");
    EXPECT_EQ(fx.page.dialogs[0].text, std::string(kOpenFailedText));
    EXPECT_EQ(fx.page.dialogs[0].button, "Close");
    EXPECT_EQ(editor->history().undoSize(), 1u);

    // A file past the limit is left unread and the message names the limit.
    fx.page.answers = {"no"};
    // One byte past the limit, filled with spaces. That text could not be parsed either, so the
    // added sentence is what tells the two failures apart. The size is expected as 16.1 MiB,
    // rounded up, so that it reads as more than 16.
    openFile("huge.cs", std::string(kMaxDocumentFileBytes + 1, ' '));
    EXPECT_EQ(teeth(), 30);
    ASSERT_EQ(fx.page.dialogs.size(), 2u);
    EXPECT_EQ(fx.page.dialogs[1].text, std::string(kOpenFailedText) +
                                           " The file is 16.1 MiB; a document file holds at most 16 MiB.");
}

TEST_F(PageFilesTest, APreviousVersionFileAsksBeforeItIsConverted) {
    startApp();
    openFile("old.cs", testing_support::packLegacy({}, "0,0,0,0,0,0,0,0,0,1,1,-1,0,0,20,20,.5,0,0,0,0"));
    // Checked first because flows() is dereferenced on the next line.
    ASSERT_TRUE(menu->files().active());
    ASSERT_TRUE(menu->files().flows()->file().cs2);

    fx.page.answers = {"cancel"};
    ASSERT_TRUE(menu->activate("save"));
    ASSERT_EQ(fx.page.questions.size(), 1u);
    // The same three answers carry other labels here: "yes" converts the file under its own name,
    // and "no" stands for saving it under a new one.
    expectQuestion(fx.page.questions[0], "\"old.cs\" is a Cogsmith 2 document.",
                   "Saving it here stores it in the Cogsmith 3 format, which Cogsmith 2 can't open. Save it as a "
                   "new file to keep the original as it is.",
                   "Convert", "Save As\u2026");
    EXPECT_TRUE(fx.page.files.empty());

    fx.page.answers = {"yes"};
    ASSERT_TRUE(menu->activate("save"));
    ASSERT_EQ(fx.page.files.size(), 1u);
    EXPECT_EQ(fx.page.files[0].name, "old.cs");
    EXPECT_EQ(textOf(fx.page.files[0]).rfind("{\n \"version\": ", 0), 0u); // the current format

    // Converted: never asked again.
    ASSERT_TRUE(menu->activate("save"));
    // The two questions are the cancelled one and the confirmed one. The last save adds a download
    // but no question.
    EXPECT_EQ(fx.page.questions.size(), 2u);
    EXPECT_EQ(fx.page.files.size(), 2u);
}

TEST(PageQuestion, ButtonsInTheDesktopDialogsOrderWithSaveAsTheMainOne) {
    // The values are given as message, detail, yes, no and cancel, and the buttons come out in the
    // reverse order of the answers. The order within the array counts in the comparison, that of
    // the object keys does not.
    const Json q = questionJson({"Do you want to save?", "Lost otherwise.", "Save", "Don't Save", "Cancel"});
    EXPECT_EQ(q, Json::parse(R"({"message": "Do you want to save?", "detail": "Lost otherwise.", "buttons": [
        {"label": "Cancel", "answer": "cancel", "main": false},
        {"label": "Don't Save", "answer": "no", "main": false},
        {"label": "Save", "answer": "yes", "main": true}]})"));
}

TEST_F(PageFilesTest, ANameThatIsNoDocumentIsNeverSavedInPlace) {
    startApp();
    openFile("design.json", documentText(withTeeth(24)));
    ASSERT_TRUE(menu->activate("save"));
    ASSERT_EQ(fx.page.files.size(), 1u);
    // The extension is replaced and not appended, so a plain Save can't write a document under the
    // name "design.json".
    EXPECT_EQ(fx.page.files[0].name, "design.cs");
}

TEST_F(PageFilesTest, AReloadKeepsTheFilesNameAndItsUnsavedChanges) {
    startApp();
    openFile("drive.cs", documentText(withTeeth(24)));
    setTeeth(25);
    fx.timers.advance(2000); // the local store and the file record are written
    ASSERT_TRUE(fx.storage.values.count(kPageFileKey));

    // Destroying both objects plays the part of a reload. The fake storage lives on in fx, so
    // whatever comes back was read from there. The menu acts on the editor and is released first.
    menu.reset();
    editor.reset();
    // Emptied so that the title checked below can't be one from before the reload.
    fx.page.titles.clear();
    startApp();
    EXPECT_EQ(teeth(), 25);
    // The star shows that the restored 25 teeth still count as a change against the 24 in the
    // file, and the question below uses the restored name.
    EXPECT_EQ(fx.page.titles.back(), "drive.cs* - Cogsmith Pro");
    fx.page.answers = {"cancel"};
    ASSERT_TRUE(menu->activate("new"));
    ASSERT_EQ(fx.page.questions.size(), 1u);
    EXPECT_EQ(fx.page.questions[0].message, "Do you want to save the changes you made to \"drive.cs\"?");
    EXPECT_EQ(teeth(), 25);
}

} // namespace
} // namespace cogsmith
