// The side panel's web views and what their commands hand to the page: the
// list and the properties, the size fields, the crop box, the snippet on the
// clipboard, the website's csview.js and the preview page through the
// Websites sheet.
#include "app/side_panel.h"
#include "app/web_view_editor.h"
#include "app/web_view_publisher.h"

#include "document/web_views.h"
#include "exchange/illustration_content.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

namespace cogsmith {
namespace {

using testing_support::FakePlatform;

// Drives the side panel's web view commands through named events and checks what reaches the fake
// page, clipboard, storage and document. The fixture links an editor, its web views, a publisher
// and the panel over one fake platform, so an event sent to the panel can be followed to its
// effect there. The stub sink drops the panel's changes, and the tests read the widget tree
// instead. Web views have to be attached before an event is sent, and a test adds a view before it
// uses that view's fields or snippet.
class PanelSinkStub : public platform::PanelSink {
public:
    void apply(const std::vector<PanelChange>&) override {}
};

class WebViewPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        editor.setCanvasSize(1000, 700);
        editor.start();
        editor.freeze();
        panel.attachWebViews(views, publisher);
        fx.page.assets["embed/csview.js"] = "/*! csview.js */\nconst BUILT_IN = \"__CSVIEW_CONFIG__\";\n";
    }
    Status send(const std::string& key, const std::string& event = "click", const std::string& text = "") {
        return panel.event(PanelEvent{key, event, text});
    }
    // Null when the tree holds no such key, which is how the tests tell a widget that has left
    // from one that is merely disabled.
    const PanelWidget* widget(const std::string& key) const { return panel.tree().find(key); }
    // Returns the first file of that name, or an empty string when there is none, so a caller
    // asserts on the text before trusting a search that expects to find nothing.
    std::string saved(const std::string& name) const {
        for (const auto& f : fx.page.files)
            if (f.name == name) return std::string(f.data.begin(), f.data.end());
        return {};
    }

    // Declaration order matters: the editor takes the platform, the views take the editor, and the
    // publisher and panel take what stands above them. Destruction runs the other way, so nothing
    // outlives what it was built on.
    FakePlatform fx;
    Editor editor{fx.platform};
    WebViewEditor views{editor, fx.platform};
    WebViewPublisher publisher{editor, views, fx.platform};
    PanelSinkStub sink;
    SidePanelView panel{editor, sink};
};

TEST_F(WebViewPanelTest, TheListAndThePropertiesFollowTheSelection) {
    ASSERT_TRUE(widget("webviews.remove"));
    EXPECT_TRUE(widget("webviews.remove")->disabled);
    EXPECT_TRUE(widget("webviews.clear")->disabled);
    ASSERT_TRUE(send("webviews.add"));
    ASSERT_TRUE(send("webviews.add"));
    // The second add gets id 2 and becomes the selection, so its row is marked and the property
    // keys carry a 2.
    const PanelWidget* row = widget("webviews.list.2");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value, "#2 - view-2 - 640\u00d7360 - 2D - still");
    EXPECT_TRUE(row->marked);
    EXPECT_TRUE(widget("webview.2.name"));
    EXPECT_FALSE(widget("embed.copy")->disabled);
    // Clicking the selected line lets it go; the properties leave.
    ASSERT_TRUE(send("webviews.list.2"));
    EXPECT_FALSE(views.selected());
    EXPECT_FALSE(widget("webview.2.name"));
    EXPECT_TRUE(widget("embed.copy")->disabled);
    EXPECT_EQ(fx.page.cropBoxes.back(), "") << "the crop box is hidden";
}

TEST_F(WebViewPanelTest, SizeFieldsPresetsAndTheCropBox) {
    ASSERT_TRUE(send("webviews.add"));
    // A width of 10 is accepted but raised to 64. The height keeps its 360, and the stored crop
    // shows the raised width, not the typed one.
    ASSERT_TRUE(send("webview.1.w", "enter", "10"));
    EXPECT_EQ(findWebView(editor.doc(), 1)->at("w"), 64);
    EXPECT_EQ(fx.storage.values["cs3.pro.crop"], R"({"W":64,"H":360})");
    ASSERT_TRUE(send("webview.1.preset", "choose", "960x540"));
    EXPECT_EQ(findWebView(editor.doc(), 1)->at("h"), 540);
    // The last crop box sent is the one that counts. 960 by 540 fits the 1000 by 700 canvas from
    // SetUp, and the box is expected at its full width.
    const Json box = Json::parse(fx.page.cropBoxes.back());
    EXPECT_EQ(box["head"], "view-1 \u00b7 960\u00d7540 px");
    EXPECT_DOUBLE_EQ(box["w"].get<double>(), 960);
    EXPECT_EQ(box["locked"], false);
    // The name is reduced to lower case, with a hyphen for the gap and no angle brackets: "Hero
    // <Banner>" becomes "hero-banner".
    ASSERT_TRUE(send("webview.1.name", "enter", "Hero <Banner>"));
    EXPECT_EQ(findWebView(editor.doc(), 1)->at("name"), "hero-banner");
    // SetUp left the editor frozen, so choosing the animated motion has to set it running.
    ASSERT_TRUE(send("webview.1.motion", "choose", "animated"));
    EXPECT_TRUE(editor.running());
}

TEST_F(WebViewPanelTest, CopyPutsTheSnippetOnTheClipboard) {
    ASSERT_TRUE(send("webviews.add"));
    ASSERT_TRUE(send("embed.snippet", "choose", "data"));
    ASSERT_TRUE(send("embed.copy"));
    ASSERT_EQ(fx.system.copied.size(), 1u);
    const std::string& text = fx.system.copied[0];
    // The expected content comes from the same writer, so this test pins the markup around it and
    // not the encoding.
    const std::string content = writeContent(editor.doc(), *findWebView(editor.doc(), 1));
    EXPECT_EQ(text, "<div class=\"csview\" data-width=\"640\" data-height=\"360\" data-content=\"" + content +
                        "\"></div>");
    EXPECT_EQ(widget("embed.message")->value, "Copied \u201cview-1\u201d (" + std::to_string(text.size()) +
                                                  " characters): paste it where it goes. The page loads csview.js once.");
}

TEST_F(WebViewPanelTest, WebsiteFilesAskForAWebsiteFirstThenGoOn) {
    ASSERT_TRUE(send("webviews.add"));
    ASSERT_TRUE(send("embed.script"));
    EXPECT_TRUE(fx.page.files.empty());
    ASSERT_FALSE(fx.page.sheets.empty());
    EXPECT_EQ(Json::parse(fx.page.sheets.back())["title"], "Add a website");
    // The sheet hands over its fields as JSON in the event's text. Saving also resumes the waiting
    // embed.script command, so csview.js appears without a second click.
    ASSERT_TRUE(send("sheet.save", "click", R"({"name":"My </script> site","theme":"dark","transparent":true})"));
    EXPECT_EQ(fx.page.sheets.back(), "") << "the sheet closes and the command goes on";
    const std::string script = saved("csview.js");
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(script.find("__CSVIEW_CONFIG__"), std::string::npos);
    // The settings land inside a quoted script string, so their own quotes must arrive with
    // backslashes.
    EXPECT_NE(script.find(R"(\"theme\":\"dark\")"), std::string::npos);
    EXPECT_EQ(fx.page.files.back().mime, "text/javascript");

    // A website exists by now, so this command saves its page without asking again.
    ASSERT_TRUE(send("embed.page"));
    const std::string page = saved("illustrations.html");
    EXPECT_NE(page.find("view-1"), std::string::npos);
    EXPECT_EQ(page.find("</script> site"), std::string::npos) << "the name cannot close the script";
    EXPECT_EQ(widget("embed.message")->value,
              "Open the page from the disk to see every web view as the website will.");
}

TEST_F(WebViewPanelTest, TheWebsitesSheetAddsEditsAndRemoves) {
    ASSERT_TRUE(send("webviews.sites"));
    EXPECT_EQ(Json::parse(fx.page.sheets.back())["empty"], "No websites yet.");
    ASSERT_TRUE(send("sheet.add"));
    ASSERT_TRUE(send("sheet.save", "click", R"({"name":"","theme":"light","transparent":false})"));
    // Opened from the Websites command, the sheet returns to its list after a save instead of
    // closing. The empty name became "Website" there.
    Json list = Json::parse(fx.page.sheets.back());
    ASSERT_EQ(list["sites"].size(), 1u);
    EXPECT_EQ(list["sites"][0]["name"], "Website");
    EXPECT_EQ(list["sites"][0]["theme"], "Light");
    const std::string id = list["sites"][0]["id"];
    EXPECT_EQ(widget("embed.site")->value, id);
    // The answer has to be queued before the removal is sent, because the removal asks its
    // question during that event.
    fx.page.answers = {"yes"};
    ASSERT_TRUE(send("sheet.remove", "click", id));
    EXPECT_EQ(fx.page.questions.back().message, "Remove Website?");
    EXPECT_TRUE(Json::parse(fx.page.sheets.back())["sites"].empty());
    ASSERT_TRUE(send("sheet.close"));
    EXPECT_EQ(fx.page.sheets.back(), "");
}

TEST_F(WebViewPanelTest, PreviewShowsTheViewerWithTheWebsitesLook) {
    ASSERT_TRUE(send("webviews.add"));
    // Unlike saving the script, a preview does not ask for a website first; it falls back to the
    // "auto" theme.
    ASSERT_TRUE(send("embed.preview"));
    ASSERT_EQ(fx.page.previews.size(), 1u);
    EXPECT_EQ(fx.page.previews[0].title, "view-1");
    EXPECT_EQ(fx.page.previews[0].width, 640);
    EXPECT_EQ(Json::parse(fx.page.previews[0].config)["theme"], "auto") << "no website yet";
    EXPECT_TRUE(std::holds_alternative<Illustration>(readContent(fx.page.previews[0].content)));
}

} // namespace
} // namespace cogsmith
