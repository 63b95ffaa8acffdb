// Share links: current links round-trip a design, and links of the previous
// version (made here with that version's encoding) convert as the old
// program meant them.
#include "exchange/share_link.h"

#include "document/tree.h"
#include "exchange/deflate.h"
#include "exchange/legacy_encoder.h"

#include <gtest/gtest.h>

#include <numbers>

namespace cogsmith {
namespace {

using testing_support::commaLegacy;
using testing_support::packLegacy;

// Radians per degree: old links carry angles in degrees, documents in radians.
constexpr double kDeg = std::numbers::pi / 180;

// A design with a child, fields of a newer version and everything a link leaves out.
Document richDocument() {
    Document doc = defaultDocument();
    addChild(doc, 1, "gear");
    doc["objects"]["2"]["name"] = "Idler \"B\" \u00fc";
    doc["objects"]["1"]["surfaceFinish"] = "polished";
    doc["future"] = Json{{"b", 1}, {"a", 2}};
    doc["settings"]["theme"] = "dark";
    doc["illustrations"] = Json::array({Json{{"title", "x"}}});
    doc["gears3d"] = Json::array();
    doc["selected3d"] = 4;
    doc["view"] = Json{{"mode", "2d"}};
    // Normalised here because the tests compare written text: the expected document must already
    // have the form in which the reader hands one back.
    return normaliseDocument(doc).value();
}

// Takes the document by value, so the caller's copy keeps its four extra keys and can still be
// used to make links.
Document withoutLinkExtras(Document doc) {
    for (const char* key : {"illustrations", "gears3d", "selected3d", "view"}) doc.erase(key);
    return doc;
}

// Packs any text the way a current link is packed, so a refusal of the result is due to the text
// inside and not to the wrapping.
std::string packedText(const std::string& json) { return "c3:" + base64UrlEncode(deflateRaw(json)); }

TEST(ShareLink, RoundTripsTheDesignWithoutViewsPairsOrView) {
    const Document doc = richDocument();
    const std::string payload = makeShareLink(doc);
    ASSERT_EQ(payload.substr(0, 3), "c3:");
    // The payload is written without base64 padding; the reader still accepts padding, as the next
    // test shows.
    EXPECT_EQ(payload.find('='), std::string::npos);
    auto back = readShareLink(payload);
    ASSERT_TRUE(back.has_value());
    // Same keys, same order, same values (theme included: a link carries settings whole).
    EXPECT_EQ(writeJson(*back), writeJson(withoutLinkExtras(doc)));
    EXPECT_EQ(linkDocumentText(doc), writeJson(withoutLinkExtras(doc)));
    EXPECT_EQ(shareLinkAddress(payload), std::string(kSiteAddress) + "#" + payload);
}

TEST(ShareLink, AcceptsPaddingStandardAlphabetWhiteSpaceAndHash) {
    Document doc = richDocument();
    std::string payload;
    // A payload that uses both URL-safe symbols, so the variants differ from it.
    for (int i = 0; i < 500; ++i) {
        // Which symbols occur depends on the compressed bytes, so the name is varied until a
        // payload holds both. The two asserts after the loop catch the case where 500 tries were
        // not enough, which would leave the alphabet variant untested.
        doc["objects"]["1"]["name"] = "gear " + std::to_string(i);
        payload = makeShareLink(doc);
        if (payload.find('-') != std::string::npos && payload.find('_') != std::string::npos) break;
    }
    ASSERT_NE(payload.find('-'), std::string::npos);
    ASSERT_NE(payload.find('_'), std::string::npos);
    std::string standard = payload;
    for (char& c : standard) c = c == '-' ? '+' : c == '_' ? '/' : c;
    // The three characters of the prefix are not base64, so they are left out of the count: a body
    // of 4k + 2 symbols gets two equals signs, one of 4k + 3 gets one.
    std::string padded = payload;
    while ((padded.size() - 3) % 4) padded += '=';
    const std::string spaced = payload.substr(0, 5) + "\t" + payload.substr(5, 5) + "\n  " + payload.substr(10);
    // Computed after the loop, because doc now has the name that went into the chosen payload.
    const std::string expected = writeJson(withoutLinkExtras(doc));
    for (const std::string& variant : {standard, padded, spaced, "#" + payload}) {
        auto back = readShareLink(variant);
        ASSERT_TRUE(back.has_value()) << variant;
        EXPECT_EQ(writeJson(*back), expected);
    }
}

TEST(ShareLink, RefusesEveryDamagedLink) {
    // The name alone is as long as the cap on the inflated text, so the JSON around it pushes the
    // whole over. As one repeated letter it still compresses to a short link, so it is the
    // inflated size that has to be limited.
    const std::string hugeName(kMaxLinkTextBytes, 'a');
    Document huge = defaultDocument();
    huge["objects"]["1"]["name"] = hugeName;
    std::string badUtf8 = writeJson(defaultDocument());
    // The searched text has nine characters and its closing quote is at offset 8. Replacing zero
    // characters there inserts the two bytes inside the empty name, so the JSON stays well formed
    // and only its encoding is wrong; neither byte can occur in UTF-8.
    badUtf8.replace(badUtf8.find("\"name\":\"\"") + 8, 0, "\xff\xfe");
    // Each entry fails at a different stage: prefix, base64, inflating, JSON, or the document's
    // structure. The c2 entry has an intact body, so its prefix alone must be enough to refuse it.
    const std::string cases[] = {
        "",
        "c3:",
        "c2:" + makeShareLink(defaultDocument()).substr(3),
        "c3:!!!!",
        "c3:A",                                       // one symbol is no byte
        "c3:" + base64UrlEncode("not deflate at all"), // damaged stream
        packedText("{\"objects\": "),                  // JSON cut short
        packedText("{\"objects\":{}}"),                // no root
        packedText("[1,2,3]"),
        packedText(badUtf8),
        packedText(writeJson(huge)), // inflates past the cap
        makeShareLink(defaultDocument()).substr(0, 20),
    };
    for (const std::string& text : cases) EXPECT_FALSE(readShareLink(text).has_value()) << text.substr(0, 60);
}

TEST(ShareLink, ImportReadsPastedAddressesAndKeepsTheViewersDisplay) {
    Document current = defaultDocument();
    current["settings"]["theme"] = "dark";
    current["settings"]["grid"] = false;
    Document shared = defaultDocument();
    shared["settings"]["unitSystem"] = "imperial";
    const std::string payload = makeShareLink(shared);
    std::string pasted = "  " + shareLinkAddress(payload) + "\n";
    // Imitates an address that a mail program has wrapped: the break falls in the middle of the
    // text, so trimming the ends is not enough.
    pasted.insert(pasted.size() / 2, "\n \r\n");

    auto imported = importLinkText(pasted, current);
    // Three outcomes are possible: a refusal with a message, success without a document, and
    // success with one. Both layers have to be checked before the double dereference below.
    ASSERT_TRUE(imported.ok() && imported->has_value()) << imported.message();
    const Document& doc = **imported;
    // The settings are merged: the unit system comes from the link, while theme and grid stay as
    // the viewer had them.
    EXPECT_EQ(doc["settings"]["unitSystem"], "imperial");
    EXPECT_EQ(doc["settings"]["theme"], "dark");
    EXPECT_EQ(doc["settings"]["grid"], false);
    auto bare = importLinkText(payload, current); // the part after "#" alone
    EXPECT_TRUE(bare.ok() && bare->has_value());

    auto garbage = importLinkText("c3:garbage-garbage", current);
    EXPECT_FALSE(garbage.ok());
    EXPECT_EQ(garbage.message(), "That doesn't look like a Cogsmith share link.");
    auto blank = importLinkText(" \n\t", current); // nothing to read: the dialog does nothing
    EXPECT_TRUE(blank.ok() && !blank->has_value());
}

TEST(ShareLink, LocationFragmentOpensCurrentAndPercentEncodedOldLinks) {
    Document current = defaultDocument();
    current["settings"]["labels"] = false;
    std::string fragment = "#";
    fragment += makeShareLink(defaultDocument());
    auto opened = openLinkFromLocation(fragment, current);
    ASSERT_TRUE(opened.ok() && opened->has_value()) << opened.message();
    EXPECT_EQ((**opened)["settings"]["labels"], false);

    const std::string old = packLegacy({}, "0,0,0,0,0,0,0,0,0,1,1,-1,0,0,20,20,.5,0,0,0,0");
    std::string encoded;
    for (char c : old) {
        // Room for the percent sign, two digits and the terminating null. The cast to unsigned
        // char keeps a byte above 127 from being widened as a negative number and printed with
        // more than two digits.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
        encoded += hex;
    }
    auto legacy = openLinkFromLocation("#" + encoded, current);
    ASSERT_TRUE(legacy.ok() && legacy->has_value()) << legacy.message();
    EXPECT_EQ((**legacy)["objects"]["1"]["N"], 20);

    // An empty fragment is the normal case of a page opened without a link: success with no
    // document, not an error.
    auto none = openLinkFromLocation("", current);
    EXPECT_TRUE(none.ok() && !none->has_value());
    auto broken = openLinkFromLocation("#c3:xyz", current);
    EXPECT_FALSE(broken.ok());
    // Finding the text at position 0 tests for a prefix; the reason that follows it is left open.
    EXPECT_EQ(broken.message().rfind("Could not load the shared document:", 0), 0u) << broken.message();
}

// --- previous-version links ---

Document readOld(const std::string& text) {
    // Reading converts the old form and normalising then checks the result as a document, so most
    // tests see what a user would get. The checks here are EXPECT, because ASSERT cannot be used
    // in a function that returns a value.
    auto doc = readLegacyLink(text);
    EXPECT_TRUE(doc.has_value()) << text;
    if (!doc) return Document();
    NormaliseResult result = normaliseDocument(*doc);
    EXPECT_TRUE(result.ok()) << result.message();
    return result.value();
}

// Nine fields that the object records follow directly. The second is a resolution in dots per
// inch, and 101.6 / 25.4 gives a scale of 4 per millimetre.
const char* kHeader = "7,101.6,1,10,20,.5,0,2,1";

TEST(LegacyLink, PackedFormConvertsHeaderGearsAndMeshChildren) {
    // A record starts with type, id, parent id, connection (1 for mesh, 0 for axle) and angle; the
    // rest depends on the type. Ids are renumbered from 1 in record order, so 3, 7 and 9 become 1,
    // 2 and 3, and the rack's parent 7 becomes 2.
    const std::string numbers = std::string(kHeader) +
                                ",1,3,-1,0,0,20,20,.5,6,0,0,0"     // root gear, bore 6
                                ",1,7,3,1,90,12,14.5,1,0,0,0,0"    // gear in mesh, own module 1
                                ",3,9,7,1,5,2,20,.5";              // rack with 2 teeth
    const Document doc = readOld("  #" + packLegacy({"Driver", "Zweites Rad"}, numbers) + "\n");
    EXPECT_EQ(doc["settings"]["unitSystem"], "imperial");
    EXPECT_DOUBLE_EQ(doc["settings"]["scale"].get<double>(), 4);
    EXPECT_EQ(doc["settings"]["visibility"], "object");
    // The header's seventh field is 0, and the drive gets 6 rpm instead of standing still.
    EXPECT_EQ(doc["drives"][0]["rpm"], 6);
    EXPECT_EQ(doc["rootId"], 1);
    EXPECT_EQ(doc["selectedId"], 2);
    EXPECT_EQ(doc["nextId"], 4);
    const Json& root = doc["objects"]["1"];
    EXPECT_EQ(root["name"], "Driver");
    EXPECT_EQ(root["N"], 20);
    // The record holds the inverse of the module: .5 stands for 1 / .5 = 2.
    EXPECT_DOUBLE_EQ(root["module"].get<double>(), 2);
    EXPECT_EQ(root["hole"], (Json{{"type", "round"}, {"d", 6.0}}));
    EXPECT_TRUE(root["parentId"].is_null());
    EXPECT_TRUE(root["connection"].is_null());
    const Json& child = doc["objects"]["2"];
    EXPECT_EQ(child["name"], "Zweites Rad");
    EXPECT_EQ(child["parentId"], 1);
    EXPECT_EQ(child["connection"], "mesh");
    EXPECT_DOUBLE_EQ(child["angle"].get<double>(), 90 * kDeg);
    EXPECT_DOUBLE_EQ(child["module"].get<double>(), 2); // taken from the gear it meshes with
    // Also taken over from the parent: the record itself says 14.5 degrees, but meshing gears need
    // the same pressure angle.
    EXPECT_DOUBLE_EQ(child["pressureAngle"].get<double>(), 20 * kDeg);
    EXPECT_EQ(child["hole"]["type"], "none");
    const Json& rack = doc["objects"]["3"];
    EXPECT_EQ(rack["name"], "");
    EXPECT_EQ(rack["type"], "rack");
    // The record asks for 2 teeth, which is raised to 4.
    EXPECT_EQ(rack["teeth"], 4);
    EXPECT_EQ(rack["parentId"], 2);
}

TEST(LegacyLink, RunsExpandInTheNumberText) {
    // "1#00" is "1" and then "0" four times.
    const Document doc = readOld(packLegacy({}, "0,0,0,0,0,0,1#00,0,0,1,1,-1,0,0,20,20,.5,0,0,0,0"));
    // Expanded, the field reads 10000. A reader that dropped or miscounted the run would give a
    // different speed or fail on the number.
    EXPECT_EQ(doc["drives"][0]["rpm"], 10000);
    EXPECT_EQ(doc["settings"]["unitSystem"], "metric");
    EXPECT_EQ(doc["settings"]["scale"], 4); // dpi 0 keeps the default
}

TEST(LegacyLink, PlanetaryRolesAndChainOnItsAxle) {
    const std::string numbers = std::string(kHeader) +
                                ",6,0,-1,0,30,12,20,.5,9,30,0,2,1,0"  // planetary root
                                ",5,1,0,0,45,18,12,9,80";             // chain on its axle
    const Document doc = readOld(packLegacy({}, numbers));
    const Json& set = doc["objects"]["1"];
    // The last three fields of the set, 2, 1 and 0, carry the roles: the ring is held, the carrier
    // driven and the sun is the output.
    EXPECT_EQ(set["roles"], (Json{{"sun", "output"}, {"carrier", "input"}, {"ring", "fixed"}}));
    // The field for the planet count is 0, which gives 3 planets. The tooth counts fit together as
    // a planetary set requires: 12 + 2 * 9 = 30.
    EXPECT_EQ(set["planets"], 3);
    EXPECT_EQ(set["sunN"], 12);
    EXPECT_EQ(set["planetN"], 9);
    EXPECT_EQ(set["ringN"], 30);
    EXPECT_EQ(set["autoShift"], false);
    // The 30 degrees in the record are dropped for a planetary set at the root, unlike for a root
    // chain, which keeps its angle.
    EXPECT_EQ(set["angle"], 0);
    const Json& chain = doc["objects"]["2"];
    EXPECT_EQ(chain["chain"], "06B");
    EXPECT_EQ(chain["connection"], "axle");
    EXPECT_DOUBLE_EQ(chain["angle"].get<double>(), 45 * kDeg);
    EXPECT_EQ(chain["wheels"][0]["N"], 18);
    EXPECT_EQ(chain["wheels"][1]["N"], 12);
    EXPECT_EQ(chain["distanceTarget"], 80);
}

TEST(LegacyLink, RolesFallBackForMembersOutOfRange) {
    // The role fields 7, 9 and 5 name nothing valid. The link still opens with a fixed assignment,
    // and the planet count of 4 before them is kept.
    const Document doc = readOld(packLegacy({}, std::string(kHeader) + ",6,0,-1,0,0,12,20,.5,9,30,4,7,9,5"));
    // input: carrier; fixed: sun; output: ring.
    EXPECT_EQ(doc["objects"]["1"]["roles"], (Json{{"sun", "fixed"}, {"carrier", "input"}, {"ring", "output"}}));
    EXPECT_EQ(doc["objects"]["1"]["planets"], 4);
}

TEST(LegacyLink, ChainPresetsRackTeethAndBelts) {
    // An old link stores a free pitch, while a document names a chain. 12.7 is the pitch of 08A
    // itself; 9, 7.175 and 6 still find a chain, and the extremes 100 and 0 end at 16A and 04C
    // instead of being refused.
    const struct {
        const char* pitch;
        const char* chain;
    } chains[] = {{"9", "06B"}, {"7.175", "04C"}, {"6", "04C"}, {"12.7", "08A"}, {"100", "16A"}, {"0", "04C"}};
    for (const auto& c : chains) {
        const Document doc =
            readOld(packLegacy({}, std::string(kHeader) + ",5,0,-1,0,30,18,12," + c.pitch + ",70"));
        EXPECT_EQ(doc["objects"]["1"]["chain"], c.chain) << c.pitch;
        EXPECT_DOUBLE_EQ(doc["objects"]["1"]["angle"].get<double>(), 30 * kDeg); // a set keeps its direction
    }
    // Too few teeth are raised to 4, but 0 or an empty field counts as not given and yields 16. A
    // usable count such as 20 passes unchanged.
    const struct {
        const char* n;
        int teeth;
    } racks[] = {{"2", 4}, {"0", 16}, {"", 16}, {"20", 20}};
    for (const auto& r : racks) {
        const Document doc = readOld(packLegacy({}, std::string(kHeader) + ",1,0,-1,0,0,20,20,.5,0,0,0,0" +
                                                        ",3,1,0,1,0," + r.n + ",20,.5"));
        EXPECT_EQ(doc["objects"]["2"]["teeth"], r.teeth) << r.n;
    }
    // A rack without a parent would drive the train, which no rack can.
    auto rackRoot = readLegacyLink(packLegacy({}, std::string(kHeader) + ",3,0,-1,0,0,16,20,.5"));
    ASSERT_TRUE(rackRoot.has_value());
    // The conversion itself succeeds; it is the normalising step that turns the document down,
    // which is why readOld is not used here.
    EXPECT_EQ(normaliseDocument(*rackRoot).message(), "the driver can't be a rack");
    const Document belt = readOld(packLegacy({}, std::string(kHeader) + ",4,0,-1,0,10,30,50,90"));
    // Belt records have no belt type, and the converted belt is a flat one. Its two numbers after
    // the angle are pulley diameters, not tooth counts, so they arrive in D.
    EXPECT_EQ(belt["objects"]["1"]["belt"], "FLAT");
    EXPECT_EQ(belt["objects"]["1"]["wheels"][0]["D"], 30);
    EXPECT_EQ(belt["objects"]["1"]["wheels"][1]["D"], 50);
    EXPECT_EQ(belt["objects"]["1"]["distanceTarget"], 90);
    EXPECT_EQ(belt["objects"]["1"]["helix"]["form"], "spur");
}

TEST(LegacyLink, ChildrenThatCannotHangOffTheirParentDisappearWithTheirBranch) {
    const std::string numbers = std::string(kHeader) +
                                ",1,0,-1,0,0,20,20,.5,0,0,0,0"  // root gear
                                ",3,1,0,1,0,16,20,.5"           // rack on it
                                ",4,2,1,0,0,30,50,90"           // belt under the rack: not allowed
                                ",1,3,2,0,0,20,20,.5,0,0,0,0"   // gear on that belt
                                ",1,4,99,1,0,20,20,.5,0,0,0,0"; // parent unknown: a second root
    // Looks at the conversion before normalising. The ids 1 to 5 follow the record order even for
    // dropped objects, so the last gear stays 5 although 3 and 4 are gone.
    const auto converted = readLegacyLink(packLegacy({}, numbers));
    ASSERT_TRUE(converted.has_value());
    const Json& objects = (*converted)["objects"];
    EXPECT_TRUE(objects.contains("1"));
    EXPECT_TRUE(objects.contains("2"));
    EXPECT_FALSE(objects.contains("3"));
    EXPECT_FALSE(objects.contains("4"));
    EXPECT_EQ((*converted)["rootId"], 5); // the last object without a parent
}

TEST(LegacyLink, RefusesDamagedPackedPayloads) {
    const std::string good = std::string(kHeader) + ",1,3,-1,0,0,20,20,.5,6,0,0,0";
    // Shows that the base text is readable, so each case below that alters it is refused for its
    // own change.
    ASSERT_TRUE(readLegacyLink(packLegacy({"a"}, good)).has_value());
    testing_support::PackedOptions badCheck;
    badCheck.breakCheck = true;
    testing_support::PackedOptions format2;
    format2.format = 2;
    // The packed text carries a check value, so the first case differs from a good link in that
    // alone. Other cases are packed correctly and fail on their numbers: a gear record needs
    // twelve fields, for instance, and the one cut short stops after seven.
    const std::string cases[] = {
        packLegacy({"a"}, good, badCheck),
        packLegacy({"a"}, good, format2),
        packLegacy({"a"}, std::string(kHeader) + ",7,3,-1,0,0,20,20,.5"),   // unknown type
        packLegacy({"a"}, std::string(kHeader) + ",1,3,-1,0,0,20,20"),      // record cut short
        packLegacy({"a"}, std::string(kHeader) + ",1,3,-1,0,0,2.0.0,20,.5,0,0,0,0"),
        packLegacy({"a"}, std::string(kHeader) + ",1,3,3,0,0,20,20,.5,0,0,0,0"), // its own parent: no root
        packLegacy({}, "1,2,3"),                                                  // header short
        packLegacy({"a"}, good) + "0",                                            // lone last symbol
        packLegacy({"a"}, good).substr(0, 4) + "!" + packLegacy({"a"}, good).substr(5),
        "",
        "#",
    };
    for (const std::string& text : cases) EXPECT_FALSE(readLegacyLink(text).has_value()) << text;
}

// Header of the comma form: motorX, motorY, dpi, rpm, animation, selected, rot, count.
TEST(LegacyLink, CommaFormReadsGearsWithAndWithoutTheInternalFlag) {
    // Eight header fields, then the records, then a closing field. The first record has no parent
    // field, so it takes 10 numbers and the second 11. The last four of each are the internal flag
    // and its three companions.
    const std::vector<double> withFlag = {100, 100, 96, 12, 0, 1, 0, 2,
                                          0, 24, 0, 12.7, 20, 0, 1, 0, 0, 0,        // first: internal
                                          0, 0, 12, 0, 25.4, 14.5, 45, 0, 0, 0, 0, // in mesh
                                          0};
    const Document doc = readOld(commaLegacy(withFlag));
    EXPECT_EQ(doc["settings"]["unitSystem"], "imperial");
    EXPECT_EQ(doc["settings"]["visibility"], "all");
    // 96 dots per inch make about 3.78 per millimetre.
    EXPECT_DOUBLE_EQ(doc["settings"]["scale"].get<double>(), 96 / 25.4);
    EXPECT_EQ(doc["drives"][0]["rpm"], 12);
    // The header counts objects from 0, so its 1 selects the second, which gets id 2.
    EXPECT_EQ(doc["selectedId"], 2);
    EXPECT_EQ(doc["objects"]["1"]["type"], "internal");
    EXPECT_EQ(doc["objects"]["1"]["N"], 24);
    // This form stores the pitch so that 25.4 / 12.7 = 2. The second gear's own 25.4 would give
    // module 1, but it takes 2 from the gear it meshes with.
    EXPECT_DOUBLE_EQ(doc["objects"]["1"]["module"].get<double>(), 2);
    const Json& gear = doc["objects"]["2"];
    EXPECT_EQ(gear["type"], "gear");
    EXPECT_EQ(gear["connection"], "mesh");
    EXPECT_EQ(gear["parentId"], 1);
    EXPECT_DOUBLE_EQ(gear["angle"].get<double>(), 45 * kDeg);
    EXPECT_DOUBLE_EQ(gear["module"].get<double>(), 2);
    EXPECT_EQ(gear["hole"]["type"], "none");

    // Second-to-last field 2: records without the flag and its three fields.
    const std::vector<double> noFlag = {100, 100, 0, 0, 0, 0, 0, 2, 1, 30, 0, 25.4, 20, 0,
                                        0, 1, 15, 0, 25.4, 20, 10, 2};
    const Document plain = readOld(commaLegacy(noFlag));
    EXPECT_EQ(plain["objects"]["1"]["type"], "gear");
    // The connection number is the reverse of the packed form's: here 1 means on the axle and 0 in
    // mesh.
    EXPECT_EQ(plain["objects"]["2"]["connection"], "axle");
    EXPECT_EQ(plain["objects"]["2"]["N"], 15);
    EXPECT_EQ(plain["drives"][0]["rpm"], 6);

    // commaLegacy appends the check value as the last field; its second argument shifts that
    // value, so nothing else differs from the link read above.
    EXPECT_FALSE(readLegacyLink(commaLegacy(withFlag, 1)).has_value()); // check value off by one
    EXPECT_FALSE(readLegacyLink(commaLegacy({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})).has_value()); // too few
    std::vector<double> tooMany = withFlag;
    tooMany[7] = 3; // a third object the fields do not hold
    EXPECT_FALSE(readLegacyLink(commaLegacy(tooMany)).has_value());
}

TEST(ShareLink, LinksPastALimitSayWhichLimitTheyPass) {
    const Document current = defaultDocument();
    const std::string tooLong(kMaxLinkChars + 1, 'A');
    auto imported = importLinkText("c3:" + tooLong, current);
    // The link passes the cap by a few characters, and the size is rounded up to 24.1. Rounded to
    // the nearest tenth it would read 24 MiB, and the message would contradict itself.
    EXPECT_EQ(imported.message(), "The link is 24.1 MiB long; a share link holds at most 24 MiB.");
    EXPECT_FALSE(readAnyLink(tooLong).has_value());

    Document crowded = defaultDocument();
    // The default document already holds object 1, so ids 2 to 2001 bring the total to one more
    // than the 2000 allowed.
    for (int id = 2; id <= kMaxObjects + 1; ++id) crowded["objects"][std::to_string(id)] = createObject("gear", id);
    const std::string link = makeShareLink(crowded);
    imported = importLinkText(shareLinkAddress(link), current);
    EXPECT_EQ(imported.refusalKind(), RefusalKind::Limit);
    EXPECT_EQ(imported.message(),
              "The linked design is too large: it has 2001 objects, and a document holds at most 2000.");
    auto opened = openLinkFromLocation("#" + link, current);
    // Opening from the page address gives the same reason as the dialog, with a lead-in and a
    // space before it.
    EXPECT_EQ(opened.message(), std::string(kLocationFailedLog) +
                                    " The linked design is too large: it has 2001 objects, and a document holds at "
                                    "most 2000.");
    // This reader reports success or failure alone; the reason reaches the user through the two
    // functions above.
    EXPECT_FALSE(readShareLink(link).has_value());
    // A link that cannot be read at all is a plain refusal, so callers can tell it from one that
    // is merely too large.
    EXPECT_EQ(importLinkText("c3:garbage-garbage", current).refusalKind(), RefusalKind::Plain);
}

} // namespace
} // namespace cogsmith
