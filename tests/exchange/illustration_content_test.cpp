// Illustration content: the record a web view writes, its packing, and the
// reader's refusals of text that is not content or unpacks past the caps.
#include "exchange/illustration_content.h"

#include "document/gear_pair.h"
#include "document/tree.h"
#include "exchange/content_diff.h"
#include "exchange/deflate.h"
#include "exchange/share_link.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace cogsmith {
namespace {

// A text that does not parse has no value, so value() throws and the running test fails there
// instead of comparing against a null.
Json parsed(const std::string& text) { return parseJson(text).value(); }

// Key order aside: records compared as sets of keys, numbers to 7 digits.
nlohmann::json unordered(const Json& value) { return nlohmann::json::parse(writeJson(contentNumbers(value))); }

// Packs a hand-written text the way content is packed, going round writeContent, so a test can
// read records the writer would not produce. The format before the dot is separate from the "v"
// inside the text, which lets the two disagree.
std::string packed(int format, const std::string& json) {
    return std::to_string(format) + "." + base64UrlEncode(deflateRaw(json));
}

// Reports a failed or newer read as a test failure but does not stop the test. The caller then
// gets an empty Illustration, so the checks that follow it may fail as well; the first message is
// the one that tells why.
Illustration readOk(const ContentRead& read) {
    if (const auto* failure = std::get_if<ContentFailure>(&read)) ADD_FAILURE() << failure->reason;
    if (std::holds_alternative<ContentNewer>(read)) ADD_FAILURE() << "read as newer";
    const auto* ok = std::get_if<Illustration>(&read);
    return ok ? *ok : Illustration{};
}

// Gives a fixed text both for content that was read and for content of a newer format, so
// comparing with an expected reason fails with something readable in either case.
std::string failureOf(const ContentRead& read) {
    const auto* failure = std::get_if<ContentFailure>(&read);
    return failure ? failure->reason : "(no failure)";
}

// The plainest view: it names no drives, display settings or selection, so records made with it
// take all of these from the document or leave them out.
const Json kStill2d = {{"mode", "2d"}, {"w", 640}, {"h", 360}, {"speed", 0}};

// Records hold only differences from these tables, so a changed base value would change the
// meaning of every record that left that field out. Comparing the written text also pins the order
// of the keys.
TEST(IllustrationContent, BaseTablesAreFixedLiterals) {
    // The whole base gear, as published; the program's defaults may move on.
    EXPECT_EQ(writeJson(contentBaseObject(1, "gear")),
              R"({"type":"gear","name":"","parentId":null,"connection":null,"angle":0,"loadShare":null,)"
              R"("N":15,"module":2,"pressureAngle":0.3490658503988659,"shift":0,"backlash":0,"thickness":6,)"
              R"("hole":{"type":"round","d":5},"screws":{"count":0,"r":0,"d":3,"angle":0},)"
              R"("helix":{"form":"spur","angle":0.3490658503988659,"hand":"right","gap":null}})");
    // Neither visibility nor projection is in this table, though the settings of a read document
    // hold both. The tests below see them follow the record's "vis" and its camera.
    EXPECT_EQ(writeJson(contentBaseSettings(2)),
              R"({"unitSystem":"metric","grid":true,"guides":true,"labels":true,"centerMarks":true,)"
              R"("curveTypes":false,"bezierNodes":false,"lineOfAction":false,"lostMotion":true,"curveTolerance":0.002})");
    EXPECT_EQ(contentBaseObject(1, "chain")["chamfer"], 0.17453292519943295);
    EXPECT_EQ(contentBaseObject(2, "belt")["wheels"][1], parsed(R"({"N":32,"D":50,"hole":{"type":"round","d":8},)"
                                                               R"("screws":{"count":0,"r":0,"d":3,"angle":0}})"));
    EXPECT_EQ(contentBasePair(2, "bevel")["shaftAngle"], 1.5707963267948966);
    EXPECT_EQ(contentBasePair(2, "bevel")["spiralAngle"], 0.6108652381980153);
    EXPECT_EQ(contentBasePair(2, "screw")["helix"], 0.7853981633974483);
    EXPECT_EQ(contentBasePair(2, "screw")["bore2"], 6);
    // The two formats are looked up separately, but a planetary set must come out the same from
    // both.
    EXPECT_EQ(contentBaseObject(1, "planetary"), contentBaseObject(2, "planetary"));

    // Tables exist only where a format has them.
    EXPECT_TRUE(contentBasePair(1, "worm").is_null());
    // An unknown format or type gives null and does not throw. The reader tests below depend on
    // this kind of miss: a type such as "pulley" is dropped as a child and refused as the root.
    EXPECT_TRUE(contentBaseObject(3, "gear").is_null());
    EXPECT_TRUE(contentBaseSettings(0).is_null());
    EXPECT_TRUE(contentBaseObject(1, "pulley").is_null());
}

TEST(IllustrationContent, DefaultDocumentWritesOnlyWhatDiffers) {
    const Document doc = defaultDocument();
    // The gear's 15 teeth equal the base and are left out. x and y have no base value, so they are
    // written even at 0, and the type is written although it equals the base, because it selects
    // the table to merge with. The view names no drive, so the speed of 6 does not come from it.
    EXPECT_EQ(writeJson(contentRecord(doc, kStill2d)),
              R"({"v":1,"z":[640,360],"m":"2d","a":0,"d":{"r":1,"dr":[{"id":1,"t":{"objectId":1,"member":null},"n":6}],)"
              R"("o":{"1":{"x":0,"y":0,"type":"gear"}}}})");

    const std::string text = writeContent(doc, kStill2d);
    // Without a crossed-axis pair the text is format 1. This must hold before the next check,
    // which starts after these two characters and finds nothing outside the URL-safe base64
    // alphabet, so no "=" padding either.
    ASSERT_EQ(text.substr(0, 2), "1.");
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", 2),
              std::string::npos);
    const Illustration back = readOk(readContent(text));
    Document expected = doc;
    expected["selectedId"] = nullptr; // the web view selects nothing
    EXPECT_EQ(unordered(back.document), unordered(expected));
}

TEST(IllustrationContent, MissingFieldRoundTripsThroughTheMissingList) {
    Document doc = defaultDocument();
    // Leaving a field out of a record already means "as in the base", so a field the object really
    // lacks needs its own mark. The record lists its name under "~".
    doc["objects"]["1"].erase("loadShare");
    const Json record = contentRecord(doc, kStill2d);
    EXPECT_EQ(record["d"]["o"]["1"], parsed(R"({"x":0,"y":0,"~":["loadShare"],"type":"gear"})"));
    const Illustration back = readOk(readContent(writeContent(doc, kStill2d)));
    // The base value of loadShare is null, so the test asks whether the key exists; a null put
    // back from the base would be wrong here. N, which was merely left out, still comes back as
    // 15.
    EXPECT_FALSE(back.document["objects"]["1"].contains("loadShare"));
    EXPECT_EQ(back.document["objects"]["1"]["N"], 15);
}

TEST(IllustrationContent, ViewSettingsDrivesAndSelectionComeFromTheWebView) {
    Document doc = defaultDocument();
    // Adds object 2, which the view below selects. A selection is written only if the object
    // exists.
    ASSERT_TRUE(addChild(doc, 1, "gear"));
    doc["settings"]["unitSystem"] = "imperial";
    // The document and the view disagree on purpose here: grid is false against true, and the
    // back-and-forth interval is 9 against 3. The checks below show that the view wins.
    doc["settings"]["grid"] = false;
    doc["drives"][0]["backForth"] = Json{{"on", true}, {"interval", 9}, {"ease", 0.1}};
    doc = normaliseDocument(doc).value();
    const Json view = parsed(R"({"mode":"2d","w":640,"h":360,"speed":1,
        "display":{"grid":true,"labels":false,"lineOfAction":true},
        "drives":[{"id":1,"rpm":-12,"backForth":{"on":true,"interval":3,"ease":0.5}}],
        "sel":2,"vis":"object"})");
    const Json record = contentRecord(doc, view);
    // Grid is true in the view and in the base, so it is not written although the document says
    // false. The view does not mention unitSystem, so the document's "imperial" is kept. Labels
    // and lineOfAction differ from the base and are written.
    EXPECT_EQ(record["s"], parsed(R"({"unitSystem":"imperial","labels":false,"lineOfAction":true})"));
    // Back-and-forth shrinks to interval and ease, [3,0.5]. There is no "on" in it, since the
    // presence of "bf" says that already.
    EXPECT_EQ(record["d"]["dr"], parsed(R"([{"id":1,"t":{"objectId":1,"member":null},"n":-12,"bf":[3,0.5]}])"));
    EXPECT_EQ(record["sel"], 2);
    EXPECT_EQ(record["vis"], "object");

    const Illustration back = readOk(readContent(writeContent(doc, view)));
    const Json& settings = back.document["settings"];
    EXPECT_EQ(settings["unitSystem"], "imperial");
    EXPECT_EQ(settings["grid"], true);
    EXPECT_EQ(settings["labels"], false);
    EXPECT_EQ(settings["visibility"], "object");
    EXPECT_EQ(back.document["selectedId"], 2);
    EXPECT_EQ(back.document["drives"][0]["rpm"], -12);
    // The record's drive has no load, so this value is filled in on reading.
    EXPECT_EQ(back.document["drives"][0]["load"], parsed(R"({"mode":"torque","value":1})"));
    EXPECT_EQ(back.document["drives"][0]["backForth"], parsed(R"({"on":true,"interval":3,"ease":0.5})"));

    // A web view drive without back-and-forth turns one way; a selection of
    // nothing there is not written, and neither is its visibility.
    const Json other = parsed(R"({"drives":[{"id":1,"rpm":6}],"sel":7,"vis":"level"})");
    // The document's own drive still has back-and-forth on, but the view's drive lacks it and
    // decides. Object 7 does not exist, so "sel" is dropped and takes "vis" with it, although
    // "level" was given.
    const Json plain = contentRecord(doc, other);
    EXPECT_FALSE(plain["d"]["dr"][0].contains("bf"));
    EXPECT_FALSE(plain.contains("sel"));
    EXPECT_FALSE(plain.contains("vis"));
    const Illustration unselected = readOk(readContent(writeContent(doc, other)));
    EXPECT_TRUE(unselected.document["selectedId"].is_null());
    // With no "vis" in the record the visibility reads as "all".
    EXPECT_EQ(unselected.document["settings"]["visibility"], "all");
}

// A train with every object type, each changed somewhere from its base, with
// numbers of more than 7 digits.
Document everyType() {
    Document doc = defaultDocument();
    doc["objects"]["1"]["x"] = 12.3456789;
    doc["objects"]["1"]["shift"] = 0.123456789;
    doc["objects"]["1"]["helix"]["form"] = "helical";
    const std::optional<int> internal = addChild(doc, 1, "internal");
    const std::optional<int> rack = addChild(doc, 1, "rack");
    const std::optional<int> planetary = addChild(doc, 1, "planetary");
    const std::optional<int> chain = addChild(doc, 1, "chain");
    // The helper returns a value, so it cannot use ASSERT, which needs a void function. Failures
    // are recorded here and the function carries on.
    EXPECT_TRUE(internal && rack && planetary && chain);
    // The belt hangs on the chain, so it is only tried if the chain was made; an empty optional
    // must not be dereferenced.
    const std::optional<int> belt = chain ? addChild(doc, *chain, "belt") : std::nullopt;
    EXPECT_TRUE(belt);
    // Leaves before the lines below dereference an id that was not given. The callers' count of
    // six objects then fails too.
    if (!(internal && rack && planetary && chain && belt)) return doc;
    // at() throws if the object has no such field, so a misspelt name cannot quietly add a new
    // one. The [] used further down for a wheel's hub and hole would add it.
    findObject(doc, *internal)->at("screws") = Json{{"count", 4}, {"r", 21.5}, {"d", 3}, {"angle", 0.3}};
    findObject(doc, *rack)->at("display") = "length";
    findObject(doc, *rack)->at("endMargin") = 4;
    findObject(doc, *planetary)->at("planets") = 4;
    // Quotes and a letter outside ASCII check that names survive the JSON text and the packing.
    findObject(doc, *planetary)->at("name") = "Sun \"set\" \u00fc";
    findObject(doc, *chain)->at("wheels")[1]["hub"] = Json{{"side", "one"}, {"d", 14}, {"w", 9}};
    findObject(doc, *belt)->at("belt") = "GT2_3";
    findObject(doc, *belt)->at("wheels")[0]["hole"] = Json{{"type", "hex"}, {"d", 5}, {"af", 4.2}};
    doc["settings"]["curveTolerance"] = 0.001;
    doc["settings"]["bezierNodes"] = true;
    doc["selectedId"] = *rack;
    // Normalised here so that the round trip can be compared with it: the read document is
    // normalised before the comparison as well.
    return normaliseDocument(doc).value();
}

TEST(IllustrationContent, EveryObjectTypeRoundTrips) {
    const Document doc = everyType();
    ASSERT_EQ(doc["objects"].size(), 6u);
    // Selection and visibility come from the view, so the document's own selected rack has to be
    // handed over here or the round trip would lose it.
    const Json view = {{"mode", "2d"}, {"w", 640}, {"h", 360}, {"sel", doc["selectedId"]}, {"vis", "all"}};
    const Illustration back = readOk(readContent(writeContent(doc, view)));
    EXPECT_EQ(unordered(normaliseDocument(back.document).value()), unordered(doc));
    // Numbers are written to 7 significant digits: 0.123456789 comes back as 0.1234568. The
    // comparison above hides this, because unordered() rounds both sides.
    EXPECT_EQ(back.document["objects"]["1"]["shift"], 0.1234568);
}

TEST(IllustrationContent, CrossedAxisPairRoundTripsWithTheRootOnly) {
    Document doc = defaultDocument();
    const std::optional<int> planetary = addChild(doc, 1, "planetary");
    ASSERT_TRUE(planetary);
    // Making the ring a second input adds a drive, so the document has more objects, drives and
    // pairs than the record may keep.
    setRole(doc, *planetary, "ring", "input2");
    ASSERT_EQ(doc["drives"].size(), 2u);
    addPair(doc, PairType::Bevel);
    const int worm = addPair(doc, PairType::Worm);
    ASSERT_TRUE(setPairFields(doc, worm, parsed(R"({"N":41,"d1":23.456789,"hand":"left","wheel":"throated"})")));
    doc = normaliseDocument(doc).value();
    // Both a pair and a plane object are selected. The pair chosen by sel3d is the one written,
    // and the plane selection is left out.
    const Json view = {{"mode", "3d"}, {"w", 480}, {"h", 480}, {"sel3d", worm}, {"sel", 1}};

    const Json record = contentRecord(doc, view);
    // A record with a pair is format 2. Of the plane document only the root gear and one drive
    // stay, and the bevel pair is not carried along.
    EXPECT_EQ(record["v"], 2);
    EXPECT_EQ(record["d"]["o"].size(), 1u);
    EXPECT_EQ(record["d"]["dr"].size(), 1u);
    EXPECT_FALSE(record.contains("sel"));
    // Like an object, the pair is written as its differences from the base plus its type, with
    // 23.456789 rounded to 23.45679.
    EXPECT_EQ(record["g3"], parsed(R"({"N":41,"d1":23.45679,"hand":"left","wheel":"throated","type":"worm"})"));
    // The record holds no id for the pair, so it is taken out of this copy before the merge with
    // the base is compared.
    Json pair = *findPair(doc, worm);
    pair.erase("id");
    EXPECT_EQ(unordered(contentMerge(record["g3"], contentBasePair(2, "worm"))), unordered(pair));

    const std::string text = writeContent(doc, view);
    ASSERT_EQ(text.substr(0, 2), "2.");
    const Illustration back = readOk(readContent(text));
    EXPECT_EQ(back.format, 2);
    ASSERT_TRUE(back.pair);
    // Whatever id the pair had in the source document, it reads back as pair 1, the only one
    // there.
    pair["id"] = 1;
    EXPECT_EQ(unordered(*back.pair), unordered(pair));

    // Builds what a reader should get: the default root gear, nothing selected in the plane, and
    // the worm pair alone and selected. Both sides are normalised so that fields filled in by
    // normalisation match.
    Document expected = defaultDocument();
    expected["selectedId"] = nullptr;
    expected["gears3d"] = Json::array({pair});
    expected["selected3d"] = 1;
    expected = normaliseDocument(expected).value();
    EXPECT_EQ(unordered(normaliseDocument(back.document).value()), unordered(expected));
}

TEST(IllustrationContent, SizeModeSpeedPoseAndFramingReadBack) {
    Document doc = defaultDocument();
    addChild(doc, 1, "planetary");
    setRole(doc, 2, "ring", "input2"); // two drives
    doc = normaliseDocument(doc).value();
    ASSERT_EQ(doc["drives"].size(), 2u);
    struct Case {
        const char* view;
        const char* read; // illustrationJson without document and pair
        const char* projection;
    };
    // In the first case 800.4 by 599.5 rounds to 800 by 600, and the third angle is dropped
    // because the document has two drives. The second gives only yaw and ortho, so the other
    // camera fields read as their defaults. The third has no thetas and reads as null angles,
    // while the empty list in the second stays an empty list.
    const Case cases[] = {
        {R"({"mode":"3d","w":800.4,"h":599.5,"speed":1,"thetas":[0.5,-1.123456789,9],
             "view3d":{"target":[1,2,3.5],"yaw":0.5,"pitch":-0.25,"dist":250,"fov":0.8,"ortho":false,"level":2},
             "fallback2d":{"c":[4,5],"w":120}})",
         R"({"format":1,"size":[800,600],"mode":"3d","speed":1,"angles":[0.5,-1.123457],"view2d":null,
             "camera":{"target":[1,2,3.5],"yaw":0.5,"pitch":-0.25,"distance":250,"fov":0.8,"parallel":false,"layer":2},
             "fallback2d":{"c":[4,5],"w":120}})",
         "perspective"},
        {R"({"mode":"3d","w":640,"h":360,"speed":0,"thetas":[],"view3d":{"yaw":1,"ortho":true}})",
         R"({"format":1,"size":[640,360],"mode":"3d","speed":0,"angles":[],"view2d":null,
             "camera":{"target":[0,0,0],"yaw":1,"pitch":0,"distance":100,"fov":0.6,"parallel":true,"layer":0},
             "fallback2d":null})",
         "axonometric"},
        {R"({"mode":"2d","w":1200,"h":630,"speed":1,"view2d":{"c":[-10,20.123456789],"w":99.5}})",
         R"({"format":1,"size":[1200,630],"mode":"2d","speed":1,"angles":null,
             "view2d":{"c":[-10,20.12346],"w":99.5},"camera":null,"fallback2d":null})",
         "axonometric"},
    };
    for (const Case& c : cases) {
        const Illustration back = readOk(readContent(writeContent(doc, parsed(c.view))));
        Json got = illustrationJson(back);
        // The projection is stored in the document's settings, so it is checked before the
        // document is erased from the result. Only the 3d view with ortho false gives
        // "perspective".
        EXPECT_EQ(got["document"]["settings"]["projection"], c.projection) << c.view;
        got.erase("document");
        got.erase("pair");
        EXPECT_EQ(got, parsed(c.read)) << c.view;
    }
}

TEST(IllustrationContent, TextsOfOtherFormsAreRefused) {
    const std::string good = writeContent(defaultDocument(), kStill2d);
    // The text after "1.", so that the cases can put another format number in front of a payload
    // that is otherwise good.
    const std::string payload = good.substr(2);
    struct Case {
        std::string text;
        int newer; // 0: a failure with `reason`, -1: reads
        std::string_view reason;
    };
    // White space around the text and leading zeros in the format are accepted. A newer format is
    // reported before its payload is looked at, as "0003.anything" shows. After that come texts
    // that do not decode, inflate or parse, or whose "v" is absent or differs from the number in
    // front. The kNoDocument cases are readable records without a usable root: no objects, a root
    // id that is not there, a rack as root, or a type without a base.
    const Case cases[] = {
        {good + "\n", -1, ""},
        {" \t" + good + "\r\n ", -1, ""},
        {"001." + payload, -1, ""},
        {"3." + payload, 3, ""},
        {"0003.anything", 3, ""},
        {"2147483648.x", 0, kNotContent}, // no int holds it
        {"99999999999999999999.x", 0, kNotContent},
        {"0." + payload, 0, kNotContent},
        {good + "=", 0, kNotContent},
        {good + "==", 0, kNotContent},
        {"1." + payload.substr(0, 10) + "+" + payload.substr(10), 0, kNotContent},
        {"1 ." + payload, 0, kNotContent},
        {"." + payload, 0, kNotContent},
        {"1.A", 0, kNotContent}, // a dangling base64 digit
        {"1.", 0, kNotContent},
        {"", 0, kNotContent},
        {"1." + base64UrlEncode("not deflate"), 0, kNotContent},
        {packed(1, "[1,2]"), 0, kNotContent},
        {packed(1, "{\"v\":1,\"d\":"), 0, kNotContent},
        {packed(1, "{\"v\":1,\"d\":{\"r\":1,\"o\":{\"1\":{\"type\":\"\xff\"}}}}"), 0, kNotContent},
        {packed(2, R"({"v":1,"d":{"r":1,"o":{"1":{"type":"gear"}}}})"), 0, kNotContent},
        {packed(1, R"({"d":{"r":1,"o":{"1":{"type":"gear"}}}})"), 0, kNotContent},
        {packed(1, R"({"v":1,"z":[640,360]})"), 0, kNoDocument},
        {packed(1, R"({"v":1,"d":{"r":1}})"), 0, kNoDocument},
        {packed(1, R"({"v":1,"d":{"r":2,"o":{"1":{"type":"gear"}}}})"), 0, kNoDocument},
        {packed(1, R"({"v":1,"d":{"r":1,"o":{"1":{"type":"rack"}}}})"), 0, kNoDocument},
        {packed(1, R"({"v":1,"d":{"r":1,"o":{"1":{"type":"pulley"}}}})"), 0, kNoDocument},
    };
    for (const Case& c : cases) {
        const ContentRead read = readContent(c.text);
        if (c.newer == -1) {
            EXPECT_TRUE(std::holds_alternative<Illustration>(read)) << c.text << ": " << failureOf(read);
        } else if (c.newer > 0) {
            const auto* newer = std::get_if<ContentNewer>(&read);
            // Stops here if the content was not read as newer, since the next line dereferences
            // the pointer.
            ASSERT_TRUE(newer) << c.text;
            EXPECT_EQ(newer->format, c.newer);
        } else {
            EXPECT_EQ(failureOf(read), c.reason) << c.text;
        }
    }
}

TEST(IllustrationContent, ObjectsWithoutABaseAreDroppedAndTheRestRead) {
    // The size "big" is not a pair of numbers, so the size falls back to 640 by 360. Object 3
    // keeps its id when object 2 is dropped; the rest are not renumbered.
    const ContentRead read = readContent(packed(
        1, R"({"v":1,"z":"big","d":{"r":1,"o":{"1":{"type":"gear","N":20},"2":{"type":"pulley","parentId":1},
               "3":{"type":"gear","parentId":1,"connection":"mesh","angle":1.5}}}})"));
    const Illustration back = readOk(read);
    EXPECT_EQ(back.width, 640);
    EXPECT_EQ(back.height, 360);
    EXPECT_EQ(back.document["objects"].size(), 2u);
    EXPECT_EQ(back.document["objects"]["1"]["N"], 20);
    EXPECT_EQ(back.document["objects"]["3"]["angle"], 1.5);
    EXPECT_EQ(back.document["drives"].size(), 1u); // made by normalisation
}

TEST(IllustrationContent, CapsRefuseHostileContent) {
    // A readable record with one more key, "x", that the reader does not use. What is put there
    // still counts towards the caps, so each cap can be tried on a record that is good otherwise.
    const std::string head = R"({"v":1,"d":{"r":1,"o":{"1":{"type":"gear"}}},"x":)";
    auto nested = [&](int depth) { return head + std::string(depth, '[') + std::string(depth, ']') + "}"; };

    // 50 MB of spaces inflate past the cap: refused without inflating them all.
    const std::string bomb = "1." + base64UrlEncode(deflateRaw(std::string(50u << 20, ' ')));
    // The packed text itself is short enough, so the refusal comes from what it inflates to and
    // not from its length.
    EXPECT_LT(bomb.size(), kMaxContentText);
    EXPECT_EQ(failureOf(readContent(bomb)), kNotContent);

    // The record is one level: 31 more read, 32 more pass the cap.
    EXPECT_TRUE(std::holds_alternative<Illustration>(readContent(packed(1, nested(kMaxContentDepth - 1)))));
    EXPECT_EQ(failureOf(readContent(packed(1, nested(kMaxContentDepth)))), kNotContent);
    EXPECT_EQ(failureOf(readContent(packed(1, nested(1000)))), kNotContent);

    std::string many = head + "[0";
    for (int i = 1; i < 1000000; ++i) many += ",0";
    many += "]}";
    // A million zeros take about 2 MB, which is under the inflated cap, and the nesting is
    // shallow. That leaves the number of values as the ground for refusal.
    ASSERT_LT(many.size(), kMaxContentInflated);
    EXPECT_EQ(failureOf(readContent(packed(1, many))), kNotContent);

    // Builds a root gear with id 1 and children 2 to count, so count includes the root. Exactly
    // kMaxContentObjects must read and one more must be refused.
    auto objects = [](int count) {
        std::string text = R"({"v":1,"d":{"r":1,"o":{"1":{"type":"gear"})";
        for (int id = 2; id <= count; ++id)
            text += ",\"" + std::to_string(id) + R"(":{"type":"gear","parentId":1,"connection":"axle"})";
        return text + "}}}";
    };
    EXPECT_TRUE(std::holds_alternative<Illustration>(readContent(packed(1, objects(kMaxContentObjects)))));
    EXPECT_EQ(failureOf(readContent(packed(1, objects(kMaxContentObjects + 1)))), kNotContent);

    // With "1." in front the text is two characters over the length cap.
    EXPECT_EQ(failureOf(readContent("1." + std::string(kMaxContentText, 'A'))), kNotContent);
}

} // namespace
} // namespace cogsmith
