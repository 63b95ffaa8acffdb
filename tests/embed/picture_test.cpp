// The viewer's picture of one illustration: what it draws for each content,
// the warnings it gives instead, and how it turns.
#include "embed/csview/picture.h"

#include "document/gear_pair.h"
#include "document/tree.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

using testing_support::FakeSceneSink;

// The centre is given with y pointing up and w is the visible width in scene units; the height
// follows from the aspect ratio of the picture. Speed 0 makes it a still.
Json webView2d() {
    return Json::parse(R"({"id":1,"name":"view-1","w":640,"h":360,"speed":0,"mode":"2d",
                          "view2d":{"c":[10,-5],"w":120}})");
}

// The optional fallback2d is the 2D framing to use when 3D cannot be drawn; its width of 90 lets a
// test recognise it.
Json webView3d(bool fallback) {
    Json v = Json::parse(R"({"id":1,"name":"view-1","w":400,"h":300,"speed":1,"mode":"3d",
        "view3d":{"target":[1,2,3],"yaw":0.5,"pitch":0.8,"dist":150,"fov":0.4,"ortho":true,"level":0}})");
    if (fallback) v["fallback2d"] = Json::parse(R"({"c":[0,0],"w":90})");
    return v;
}

// The result is normalised before use, and value() throws if that fails, so a test never goes on
// with a half-valid document.
Document twoGears() {
    Document doc = defaultDocument();
    EXPECT_TRUE(addChild(doc, 1, "gear").has_value());
    return normaliseDocument(doc).value();
}

// Every node the scene created, by tag.
int created(const FakeSceneSink& sink, const std::string& tag) {
    // Removals are not subtracted, so this counts creations, not the nodes still present.
    int n = 0;
    for (const auto& batch : sink.changeBatches)
        for (const SceneChange& c : batch) n += c.op == SceneChange::Op::Create && c.tag == tag;
    return n;
}

TEST(Picture, DrawsThe2dSceneInTheContentsFraming) {
    FakeSceneSink sink;
    Picture picture(decodeContent(writeContent(twoGears(), webView2d())), sink);
    // An empty string means the build succeeded; otherwise the return value is the warning to
    // show.
    EXPECT_EQ(picture.build(640, 360, 1), "");
    EXPECT_FALSE(picture.threeD());
    const ViewBox box = picture.viewBox();
    EXPECT_DOUBLE_EQ(box.w, 120);
    // 120 * 360 / 640 = 67.5, so with the centre at (10, 5) the box starts at x = -50 and y =
    // -28.75.
    EXPECT_DOUBLE_EQ(box.h, 120 * 360.0 / 640);
    EXPECT_DOUBLE_EQ(box.x + box.w / 2, 10);
    EXPECT_DOUBLE_EQ(box.y + box.h / 2, 5); // scene y runs down
    picture.draw();
    EXPECT_GE(created(sink, "path"), 2);
    // No bottom line in an illustration.
    for (const auto& batch : sink.changeBatches)
        for (const SceneChange& c : batch)
            for (const auto& [name, value] : c.attrs) EXPECT_FALSE(name == "class" && value == "readouts");
}

TEST(Picture, WarnsInsteadOfDrawing) {
    struct Case {
        std::string text;
        std::string warning;
    };
    const Case cases[] = {
        {"3.AAAA", "this illustration was made by a newer Cogsmith Pro (content format 3) \u2014 update csview.js"},
        {"hello", "the content attribute is not a Cogsmith illustration (not illustration content)"},
    };
    // The warning is already available from the decoded content; build repeats it and leaves the
    // picture unbuilt. The number before the dot is read as the content format, so 3.AAAA is
    // reported as too new, while text without such a prefix is not recognised at all.
    for (const Case& c : cases) {
        FakeSceneSink sink;
        Picture picture(decodeContent(c.text), sink);
        EXPECT_EQ(contentWarning(picture.content()), c.warning);
        EXPECT_EQ(picture.build(640, 360, 1), c.warning);
        EXPECT_FALSE(picture.built());
    }
}

TEST(Picture, A3dIllustrationWithout3dFallsBackOrFails) {
    {
        FakeSceneSink sink; // draws no 3D
        Picture picture(decodeContent(writeContent(defaultDocument(), webView3d(true))), sink);
        EXPECT_EQ(picture.build(400, 300, 1), "");
        EXPECT_FALSE(picture.threeD());
        EXPECT_DOUBLE_EQ(picture.viewBox().w, 90);
    }
    {
        FakeSceneSink sink;
        Picture picture(decodeContent(writeContent(defaultDocument(), webView3d(false))), sink);
        EXPECT_EQ(picture.build(400, 300, 1), "this 3D illustration needs WebGL 2, which this browser does not have");
    }
    {
        Document doc = defaultDocument();
        addPair(doc, PairType::Worm);
        Json view = webView3d(true);
        // Selecting a gear pair rules out the fallback: the content carries fallback2d, yet the
        // build still fails without 3D.
        view["sel3d"] = 1;
        FakeSceneSink sink;
        Picture picture(decodeContent(writeContent(doc, view)), sink);
        EXPECT_EQ(picture.build(400, 300, 1), "this 3D gear pair needs WebGL 2, which this browser does not have");
    }
}

TEST(Picture, Draws3dThroughTheContentsCamera) {
    FakeSceneSink sink;
    // Must be set before build, which is where the choice between 3D, the 2D fallback and a
    // warning shows.
    sink.drawsIn3d = true;
    Picture picture(decodeContent(writeContent(twoGears(), webView3d(false))), sink);
    ASSERT_EQ(picture.build(400, 300, 2), "");
    EXPECT_TRUE(picture.threeD());
    picture.draw();
    ASSERT_EQ(sink.frames3d.size(), 1u);
    const Frame3d& f = sink.frames3d.back();
    EXPECT_EQ(f.width, 400);
    // The ratio travels beside the size: width stays 400 and is not multiplied to 800.
    EXPECT_EQ(f.pixelRatio, 2);
    EXPECT_NEAR(f.camera.yaw, 0.5, 1e-6);
    EXPECT_NEAR(f.camera.dist, 150, 1e-6);
    EXPECT_NEAR(f.camera.target.z, 3, 1e-6);
    EXPECT_EQ(f.meshes.size(), 2u);
    // Nothing changed: no second frame until the train turns.
    picture.draw();
    EXPECT_EQ(sink.frames3d.size(), 1u);
    picture.advance(0.05); // starts the clock
    // Turning the train draws the new frame from within advance, with no further call to draw.
    picture.advance(0.05);
    EXPECT_EQ(sink.frames3d.size(), 2u);
}

TEST(Picture, A3dPairIsShownTurnedByDriveOne) {
    Document doc = defaultDocument();
    addPair(doc, PairType::Worm);
    Json view = webView3d(false);
    view["sel3d"] = 1;
    FakeSceneSink sink;
    // The same kind of selection that gives a warning without 3D builds here, because the sink can
    // draw it.
    sink.drawsIn3d = true;
    Picture picture(decodeContent(writeContent(doc, view)), sink);
    ASSERT_EQ(picture.build(400, 300, 1), "");
    picture.draw();
    // Must stop the test on failure, because back() on an empty vector is undefined.
    ASSERT_EQ(sink.frames3d.size(), 1u);
    EXPECT_EQ(sink.frames3d.back().meshes.size(), 2u); // worm and wheel, no layer parts
}

TEST(Picture, TurnsAtTheDrivesSpeedOnlyWhenAnimated) {
    Json view = webView2d();
    view["speed"] = 1;
    // Starting angles in radians, by drive; the braces make a one-element array, read back through
    // angles().
    view["thetas"] = {0.25};
    FakeSceneSink sink;
    Picture picture(decodeContent(writeContent(defaultDocument(), view)), sink);
    ASSERT_EQ(picture.build(640, 360, 1), "");
    EXPECT_TRUE(picture.animated());
    EXPECT_DOUBLE_EQ(picture.angles().at(0), 0.25);
    picture.advance(0); // the first frame only starts the clock
    picture.advance(0.1);
    picture.advance(5); // at most 0.1 s per frame
    // Drive 1 of the default document turns at 6 rpm.
    EXPECT_NEAR(picture.angles().at(0), 0.25 + 0.2 * 6 * 2 * std::numbers::pi / 60, 1e-9);

    view["speed"] = 0;
    // The starting angles are still in the view, so speed alone decides whether the picture is
    // animated.
    Picture still(decodeContent(writeContent(defaultDocument(), view)), sink);
    ASSERT_EQ(still.build(640, 360, 1), "");
    EXPECT_FALSE(still.animated());
}

TEST(Picture, HidesWhatTheWebViewsDisplayTurnsOff) {
    Json view = webView2d();
    view["display"] = Json::parse(R"({"grid":false,"labels":false,"lineOfAction":true})");
    FakeSceneSink sink;
    Picture picture(decodeContent(writeContent(defaultDocument(), view)), sink);
    ASSERT_EQ(picture.build(640, 360, 1), "");
    // Curves and nodes are hidden although the display does not mention them, while lineOfAction,
    // being on, adds no class.
    EXPECT_EQ(picture.hideClasses(), "hide-grid hide-labels hide-curves hide-nodes");
}

TEST(Picture, EqualContentsShareTheirDecodingAndGeometry) {
    const std::string text = writeContent(twoGears(), webView2d());
    // Holding this pointer keeps the decoded content alive for the later comparisons. Sharing goes
    // by the exact text, so one extra newline is enough to get a separate object.
    SharedContent first = decodeContent(text);
    EXPECT_NE(decodeContent(text + "\n").get(), first.get()); // another text
    EXPECT_EQ(decodeContent(text).get(), first.get());
    FakeSceneSink sink;
    Picture one(first, sink);
    ASSERT_EQ(one.build(640, 360, 1), "");
    // Building fills the geometry kept with the shared content, so the count is taken after the
    // first build; a second picture of the same text must find its parts there and add none.
    const size_t parts = first->geometry->size();
    EXPECT_GT(parts, 0u);
    Picture two(decodeContent(text), sink);
    ASSERT_EQ(two.build(640, 360, 1), "");
    EXPECT_EQ(first->geometry->size(), parts); // nothing built twice
}

} // namespace
} // namespace cogsmith
