// SVG and DXF drawings: the one-disc drawing written exactly, the options
// switching groups and layers, part names made safe, and the DXF flattening
// never going finer than half a micrometre.
#include "exchange/drawing_export.h"

#include "document/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace cogsmith {
namespace {

// Holds the SVG and DXF writers to exact text for a disc and a bar whose coordinates can be worked
// out by hand. SVG output is searched or compared as one string. DXF output is first split into
// lines, because it is a flat run of pairs, a group code on one line and its value on the next,
// and the helpers step through these pairs to find header variables, layers and entities. Parts
// are given in millimetres with y upwards; DXF keeps that frame, while SVG turns y downwards and
// shifts the drawing to leave a 5 mm margin.
constexpr double kPi = std::numbers::pi;

// A disc of radius 10 about the origin with its centre cross and one guide.
ExportPart disc(std::string name = "Disc") {
    ExportPart part;
    part.name = std::move(name);
    // The full turn comes back as four cubic pieces, one per quarter, which the SVG path and the
    // vertex count below both depend on.
    part.world = {arcSegments(10, 0, 2 * kPi)};
    part.marks = {MarkSegment{Point{-1.6, 0}, Point{1.6, 0}}, MarkSegment{Point{0, -1.6}, Point{0, 1.6}}};
    part.guides = {GuideCircle{0, 0, 10}};
    return part;
}

// A bar of straight pieces only, with nothing but its outline (like a rack).
ExportPart bar(std::string name) {
    ExportPart part;
    part.name = std::move(name);
    const Point a{20, 0}, b{40, 0}, c{40, 5}, d{20, 5};
    // The outline is one contour of four sides, and the last side returns to the first corner so
    // that the contour is closed.
    part.world = {{lineSegment(a, b), lineSegment(b, c), lineSegment(c, d), lineSegment(d, a)}};
    return part;
}

// The defaults are metric with marks, labels and guides all on.
ExportOptions metric() { return {}; }
ExportOptions imperial() {
    ExportOptions o;
    o.unitSystem = UnitSystem::Imperial;
    return o;
}
ExportOptions nothingExtra() {
    ExportOptions o;
    o.marks = o.labels = o.guides = false;
    return o;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline drops the final line feed and adds no empty line after it, so the last element is
    // "EOF". The line feed itself needs its own check on the raw text.
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::size_t countOf(const std::vector<std::string>& ls, const std::string& value) {
    return static_cast<std::size_t>(std::count(ls.begin(), ls.end(), value));
}

// The values that follow a header variable's name: code, value, code, value...
std::vector<std::string> headerValues(const std::vector<std::string>& ls, const std::string& variable, int n) {
    auto it = std::find(ls.begin(), ls.end(), variable);
    // The last value read lies 2n lines after the name, so more than 2n lines must remain. For n =
    // 3 that is the name and six more lines.
    if (it == ls.end() || ls.end() - it <= 2 * n) return {};
    std::vector<std::string> out;
    // The name is followed by a code and then its value, so values stand 2, 4, 6 lines after it.
    for (int i = 0; i < n; ++i) out.push_back(*(it + 2 + 2 * i));
    return out;
}

struct LayerTable {
    // The number of layers the table announces, kept apart from the entries found so that tests
    // can compare the two.
    std::string declared;
    std::vector<std::pair<std::string, std::string>> layers; // name, colour
};

LayerTable layerTable(const std::vector<std::string>& ls) {
    LayerTable t;
    // Stepping by two keeps i on group codes. A value that happens to be "0" or "2" is then never
    // taken for a code.
    for (std::size_t i = 0; i + 1 < ls.size(); i += 2) {
        // Code 2 with LAYER names the table, and the value of the next pair is the announced
        // count.
        if (ls[i] == "2" && ls[i + 1] == "LAYER" && i + 3 < ls.size()) t.declared = ls[i + 3];
        // Code 0 with LAYER starts an entry: its name is in the next pair and its colour two pairs
        // further on. The bounds test covers the farther one, i + 7.
        if (ls[i] == "0" && ls[i + 1] == "LAYER" && i + 7 < ls.size()) t.layers.push_back({ls[i + 3], ls[i + 7]});
    }
    return t;
}

// The layer of every entity of a kind ("POLYLINE", "LINE", ...), in order.
std::vector<std::string> entityLayers(const std::vector<std::string>& ls, const std::string& kind) {
    std::vector<std::string> out;
    // Relies on the layer being the first pair after the entity's kind. A pair written between
    // them would be returned as the layer.
    for (std::size_t i = 0; i + 3 < ls.size(); i += 2)
        if (ls[i] == "0" && ls[i + 1] == kind) out.push_back(ls[i + 3]);
    return out;
}

struct SvgCase {
    const char* what;
    ExportOptions options;
    std::string expected;
};

TEST(DrawingExportTest, DiscSvgIsWrittenExactly) {
    // The sheet places a point at x + 15 and 15 - y, so (10, 0) becomes (25, 15) and the mark's
    // end (0, -1.6) becomes (15, 16.6). The curve handles lie 5.52285 from the quarter points,
    // hence 9.47715. For inches everything is divided by 25.4, stroke width and dashes included:
    // 30 mm gives 1.1811 and 0.1 mm gives 0.00394. Numbers keep at most five decimals and lose
    // trailing zeros.
    const SvgCase cases[] = {
        {"metric", metric(),
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<!-- Generator: Cogsmith 3 -->\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"30mm\" height=\"30mm\" "
         "viewBox=\"0 0 30 30\">\n"
         "<g id=\"parts\" fill=\"none\" stroke=\"#000\" stroke-width=\"0.1\">\n"
         "<path id=\"Disc\" d=\"M25 15C25 9.47715 20.52285 5 15 5C9.47715 5 5 9.47715 5 15"
         "C5 20.52285 9.47715 25 15 25C20.52285 25 25 20.52285 25 15Z\"/>\n"
         "</g>\n"
         "<g id=\"center-marks\" fill=\"none\" stroke=\"#c00\" stroke-width=\"0.1\">\n"
         "<path d=\"M13.4 15L16.6 15\"/>\n"
         "<path d=\"M15 16.6L15 13.4\"/>\n"
         "</g>\n"
         "<g id=\"labels\" fill=\"none\" stroke=\"#06c\" stroke-width=\"0.1\" stroke-linecap=\"square\">\n"
         "</g>\n"
         "<g id=\"guides\" fill=\"none\" stroke=\"#888\" stroke-width=\"0.1\" stroke-dasharray=\"1 1\">\n"
         "<circle cx=\"15\" cy=\"15\" r=\"10\"/>\n"
         "</g>\n"
         "</svg>\n"},
        {"imperial", imperial(),
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<!-- Generator: Cogsmith 3 -->\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"1.1811in\" height=\"1.1811in\" "
         "viewBox=\"0 0 1.1811 1.1811\">\n"
         "<g id=\"parts\" fill=\"none\" stroke=\"#000\" stroke-width=\"0.00394\">\n"
         "<path id=\"Disc\" d=\"M0.98425 0.59055C0.98425 0.37312 0.80799 0.19685 0.59055 0.19685"
         "C0.37312 0.19685 0.19685 0.37312 0.19685 0.59055C0.19685 0.80799 0.37312 0.98425 0.59055 0.98425"
         "C0.80799 0.98425 0.98425 0.80799 0.98425 0.59055Z\"/>\n"
         "</g>\n"
         "<g id=\"center-marks\" fill=\"none\" stroke=\"#c00\" stroke-width=\"0.00394\">\n"
         "<path d=\"M0.52756 0.59055L0.65354 0.59055\"/>\n"
         "<path d=\"M0.59055 0.65354L0.59055 0.52756\"/>\n"
         "</g>\n"
         "<g id=\"labels\" fill=\"none\" stroke=\"#06c\" stroke-width=\"0.00394\" stroke-linecap=\"square\">\n"
         "</g>\n"
         "<g id=\"guides\" fill=\"none\" stroke=\"#888\" stroke-width=\"0.00394\" "
         "stroke-dasharray=\"0.03937 0.03937\">\n"
         "<circle cx=\"0.59055\" cy=\"0.59055\" r=\"0.3937\"/>\n"
         "</g>\n"
         "</svg>\n"},
    };
    for (const SvgCase& c : cases) EXPECT_EQ(writeSvg({disc()}, c.options), c.expected) << c.what;
}

TEST(DrawingExportTest, LabelStrokesBecomeOnePathPerPart) {
    ExportPart part = disc();
    // Two strokes, so the path has two M commands: (-1, 1) goes to (14, 14) and (0, -2) to (15,
    // 17). The second part has no labels and must add no path, which is why the group closes right
    // after the first.
    part.labels = {{Point{-1, 1}, Point{1, 1}, Point{1, 2}}, {Point{0, 0}, Point{0, -2}}};
    const std::string svg = writeSvg({part, disc("Other")}, metric());
    EXPECT_NE(svg.find("stroke-linecap=\"square\">\n<path d=\"M14 14L16 14L16 13M15 15L15 17\"/>\n</g>\n"),
              std::string::npos)
        << svg;
}

TEST(DrawingExportTest, DiscDxfHasItsHeaderLayersAndEntities) {
    const std::string dxf = writeDxf({disc()}, metric());
    const auto ls = lines(dxf);
    ASSERT_GT(ls.size(), 12u);
    const std::vector<std::string> head(ls.begin(), ls.begin() + 12);
    EXPECT_EQ(head, (std::vector<std::string>{"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", "AC1009", "9",
                                              "$INSBASE", "10", "0.0"}));
    // The extents are those of the drawing itself, without the margin the SVG sheet adds.
    EXPECT_EQ(headerValues(ls, "$EXTMIN", 3), (std::vector<std::string>{"-10", "-10", "0.0"}));
    EXPECT_EQ(headerValues(ls, "$EXTMAX", 3), (std::vector<std::string>{"10", "10", "0.0"}));
    // In DXF, 4 stands for millimetres, and a measurement of 1 for metric.
    EXPECT_EQ(headerValues(ls, "$INSUNITS", 1), (std::vector<std::string>{"4"}));
    EXPECT_EQ(headerValues(ls, "$MEASUREMENT", 1), (std::vector<std::string>{"1"}));

    const LayerTable table = layerTable(ls);
    // Layer "0", the part, its marks and its guides. The disc has no label strokes, so no label
    // layer is declared although labels are switched on.
    EXPECT_EQ(table.declared, "4");
    EXPECT_EQ(table.layers, (std::vector<std::pair<std::string, std::string>>{
                                {"0", "7"}, {"Disc", "7"}, {"Disc_marks", "1"}, {"Disc_guides", "5"}}));

    // One closed polyline: 64 pieces per quarter at 2 µm, starting at the end
    // of the first piece and ending back on the start point.
    EXPECT_EQ(entityLayers(ls, "POLYLINE"), std::vector<std::string>{"Disc"});
    // Four quarters of 64 pieces make 256 vertices; the start point is not written a second time.
    EXPECT_EQ(countOf(ls, "VERTEX"), 256u);
    // The index is that of the word VERTEX. The layer is 2 lines on, x is 4 and y is 6.
    const auto firstVertex = std::find(ls.begin(), ls.end(), "VERTEX") - ls.begin();
    const Point firstPieceEnd = evalCubic(arcSegments(10, 0, 2 * kPi)[0], 1.0 / 64);
    EXPECT_EQ(ls[firstVertex + 2], "Disc");
    EXPECT_NEAR(std::stod(ls[firstVertex + 4]), firstPieceEnd.x, 1e-6);
    EXPECT_NEAR(std::stod(ls[firstVertex + 6]), firstPieceEnd.y, 1e-6);
    const auto seqEnd = std::find(ls.begin(), ls.end(), "SEQEND") - ls.begin();
    // The last vertex must read exactly 10 and 0, not a tiny remainder from evaluating the curve
    // at its end.
    EXPECT_EQ(std::vector<std::string>(ls.begin() + seqEnd - 10, ls.begin() + seqEnd + 3),
              (std::vector<std::string>{"VERTEX", "8", "Disc", "10", "10", "20", "0", "30", "0", "0", "SEQEND", "8",
                                        "Disc"}));
    // The flag is found by its distance from the first vertex, so a pair added between the two
    // moves it.
    EXPECT_EQ(ls[static_cast<std::size_t>(firstVertex) - 8], "1") << "the closed flag";

    // Whole lines are compared, so "POLYLINE" is not found here. An entity takes 15 lines; with
    // the "0" before the second one, both arms of the cross take 31.
    const auto line = std::find(ls.begin(), ls.end(), "LINE") - ls.begin();
    EXPECT_EQ(std::vector<std::string>(ls.begin() + line, ls.begin() + line + 31),
              (std::vector<std::string>{"LINE", "8", "Disc_marks", "10", "-1.6", "20", "0", "30", "0", "11", "1.6",
                                        "21", "0", "31", "0", "0", "LINE", "8", "Disc_marks", "10", "0", "20", "-1.6",
                                        "30", "0", "11", "0", "21", "1.6", "31", "0"}));
    const auto circle = std::find(ls.begin(), ls.end(), "CIRCLE") - ls.begin();
    EXPECT_EQ(std::vector<std::string>(ls.begin() + circle, ls.begin() + circle + 11),
              (std::vector<std::string>{"CIRCLE", "8", "Disc_guides", "10", "0", "20", "0", "30", "0", "40", "10"}));
    // The circle is the last entity, so the end of the section and of the file must follow its
    // radius directly.
    EXPECT_EQ(std::vector<std::string>(ls.begin() + circle + 11, ls.end()),
              (std::vector<std::string>{"0", "ENDSEC", "0", "EOF"}));
    EXPECT_EQ(dxf.substr(dxf.size() - 7), "\n0\nEOF\n") << "a line feed after EOF";
}

TEST(DrawingExportTest, ImperialDxfScalesExtentsAndEntitiesAndFlagsInches) {
    const auto ls = lines(writeDxf({disc()}, imperial()));
    // 10 / 25.4 is 0.393701; DXF keeps six decimals where SVG keeps five.
    EXPECT_EQ(headerValues(ls, "$EXTMIN", 2), (std::vector<std::string>{"-0.393701", "-0.393701"}));
    EXPECT_EQ(headerValues(ls, "$EXTMAX", 2), (std::vector<std::string>{"0.393701", "0.393701"}));
    EXPECT_EQ(headerValues(ls, "$INSUNITS", 1), (std::vector<std::string>{"1"}));
    EXPECT_EQ(headerValues(ls, "$MEASUREMENT", 1), (std::vector<std::string>{"0"}));
    const auto seqEnd = std::find(ls.begin(), ls.end(), "SEQEND") - ls.begin();
    EXPECT_EQ(ls[seqEnd - 6], "0.393701");
    const auto circle = std::find(ls.begin(), ls.end(), "CIRCLE") - ls.begin();
    EXPECT_EQ(ls[circle + 10], "0.393701");
    // The curve is split before scaling. Applying the 0.002 tolerance to inches would allow a
    // coarser curve and give fewer vertices.
    EXPECT_EQ(countOf(ls, "VERTEX"), 256u) << "flattened in millimetres";
}

TEST(DrawingExportTest, OptionsOffLeaveOnlyTheParts) {
    ExportPart labelled = disc("A");
    // The part has marks, guides and a label, so what is missing below is missing because of the
    // options, not for lack of content.
    labelled.labels = {{Point{0, 0}, Point{1, 1}}};
    const std::vector<ExportPart> parts{labelled, disc("B")};

    const std::string svg = writeSvg(parts, nothingExtra());
    EXPECT_EQ(lines(svg).size(), 8u) << svg; // declaration, comment, svg, group with two paths, closings
    for (const char* id : {"center-marks", "labels", "guides"}) EXPECT_EQ(svg.find(id), std::string::npos) << id;

    const auto ls = lines(writeDxf(parts, nothingExtra()));
    const LayerTable table = layerTable(ls);
    EXPECT_EQ(table.declared, "3");
    EXPECT_EQ(table.layers.size(), 3u);
    EXPECT_EQ(countOf(ls, "LINE") + countOf(ls, "CIRCLE"), 0u);
    // Labels are written as polylines too, so a list of just the two outlines shows that the label
    // of A was left out.
    EXPECT_EQ(entityLayers(ls, "POLYLINE"), (std::vector<std::string>{"A", "B"}));
}

TEST(DrawingExportTest, OptionsOnWithNothingToShowKeepEmptyGroupsButAddNoLayers) {
    // The bar spans x 20 to 40 and y 0 to 5, so its corner (20, 0) lands at (5, 10) on the sheet
    // and (40, 5) at (25, 5).
    const ExportPart rack = bar("Rack Gear 2");
    const std::string svg = writeSvg({rack}, metric());
    for (const char* id : {"center-marks", "labels", "guides"}) {
        const std::string open = std::string("<g id=\"") + id + "\"";
        const auto at = svg.find(open);
        ASSERT_NE(at, std::string::npos) << id;
        const auto close = svg.find("</g>", at);
        // The single line feed is the one that ends the opening tag; any path in the group would
        // add another.
        EXPECT_EQ(std::count(svg.begin() + static_cast<long>(at), svg.begin() + static_cast<long>(close), '\n'), 1)
            << id << " is empty";
    }
    // Straight pieces are written as lines: the sheet starts 5 mm left of x = 20.
    EXPECT_NE(svg.find("<path id=\"Rack_Gear_2\" d=\"M5 10L25 10L25 5L5 5L5 10Z\"/>"), std::string::npos) << svg;

    const auto ls = lines(writeDxf({rack}, metric()));
    const LayerTable table = layerTable(ls);
    EXPECT_EQ(table.declared, "2");
    EXPECT_EQ(table.layers, (std::vector<std::pair<std::string, std::string>>{{"0", "7"}, {"Rack_Gear_2", "7"}}));
}

TEST(DrawingExportTest, PartNamesAreCleaned) {
    // A run of characters other than ASCII letters, digits, "-" and "_" becomes one underscore. In
    // "Rad ü 3" the space, the two bytes of the letter and the next space form one run, giving
    // "Rad_3". Runs at the ends are replaced too, not trimmed, and an empty name stays empty.
    const std::pair<std::string, std::string> cases[] = {
        {"Spur Gear 1", "Spur_Gear_1"},
        {"Planetary Gear Set 2 planet 1", "Planetary_Gear_Set_2_planet_1"},
        {"a-b_c", "a-b_c"},
        {"  (x) ", "_x_"},
        {"\xE6\xAD\xAF\xE8\xBB\x8A", "_"}, // a word in Japanese
        {"Rad \xC3\xBC 3", "Rad_3"},
        {"", ""},
    };
    for (const auto& [name, clean] : cases) EXPECT_EQ(cleanPartName(name), clean) << name;

    // The same cleaning names the SVG path and the DXF layer.
    const ExportPart foreign = disc("\xE6\xAD\xAF\xE8\xBB\x8A");
    EXPECT_NE(writeSvg({foreign}, nothingExtra()).find("<path id=\"_\" d="), std::string::npos);
    // The name cleans to "_" and the suffix "_marks" follows it, hence two underscores, once for
    // each arm of the cross.
    EXPECT_EQ(entityLayers(lines(writeDxf({foreign}, metric())), "LINE"), (std::vector<std::string>{"__marks", "__marks"}));
}

TEST(DrawingExportTest, PartsWithTheSameCleanNameShareALayer) {
    // Both names clean to "Gear_1". Each layer may be declared only once, yet the entities of both
    // parts must still be written on it.
    const auto ls = lines(writeDxf({disc("Gear 1"), disc("Gear#1")}, metric()));
    EXPECT_EQ(layerTable(ls).layers, (std::vector<std::pair<std::string, std::string>>{
                                         {"0", "7"}, {"Gear_1", "7"}, {"Gear_1_marks", "1"}, {"Gear_1_guides", "5"}}));
    EXPECT_EQ(entityLayers(ls, "POLYLINE"), (std::vector<std::string>{"Gear_1", "Gear_1"}));
    EXPECT_EQ(countOf(ls, "LINE"), 4u);
}

TEST(DrawingExportTest, LongNamesLoseTheirSuffixAndKeepTheFirstColour) {
    // The part's name has 33 characters and layer names are cut to 31 after the suffix is added,
    // so outline, marks, guides and label all end up with the same name. The outline's colour 7 is
    // declared first and stays.
    const std::string name(31, 'x');
    ExportPart part = disc(name + "yz");
    part.labels = {{Point{0, 0}, Point{1, 1}}};
    const auto ls = lines(writeDxf({part}, metric()));
    EXPECT_EQ(layerTable(ls).layers, (std::vector<std::pair<std::string, std::string>>{{"0", "7"}, {name, "7"}}));
    for (const char* kind : {"LINE", "CIRCLE", "POLYLINE"})
        for (const std::string& layer : entityLayers(ls, kind)) EXPECT_EQ(layer, name) << kind;
    EXPECT_EQ(entityLayers(ls, "POLYLINE").size(), 2u) << "outline and label";
}

TEST(DrawingExportTest, DxfFlatteningStopsAtHalfAMicrometre) {
    const auto vertices = [](double tolerance) {
        ExportOptions o = nothingExtra();
        o.tolerance = tolerance;
        return countOf(lines(writeDxf({disc()}, o)), "VERTEX");
    };
    // Shows that the tolerance does change the count, so the equality on the next line means a
    // lower limit and not a setting without effect.
    EXPECT_GT(vertices(0.0005), vertices(0.002));
    // Tolerances are in millimetres: 0.0001 is below the limit and is treated as 0.0005.
    EXPECT_EQ(vertices(0.0001), vertices(0.0005));
}

TEST(DrawingExportTest, OptionsComeFromTheSettings) {
    const ExportOptions defaults = exportOptions(readSettings(defaultDocument()));
    EXPECT_EQ(defaults.unitSystem, UnitSystem::Metric);
    EXPECT_TRUE(defaults.marks && defaults.labels && defaults.guides);
    EXPECT_DOUBLE_EQ(defaults.tolerance, 0.002);

    // Guides stay on while marks and labels go off, so a setting copied into the wrong option
    // would be noticed.
    const ExportOptions o = exportOptions(readSettings(Json{{"settings",
                                                             {{"unitSystem", "imperial"},
                                                              {"centerMarks", false},
                                                              {"labels", false},
                                                              {"guides", true},
                                                              {"curveTolerance", 0.01}}}}));
    EXPECT_EQ(o.unitSystem, UnitSystem::Imperial);
    EXPECT_FALSE(o.marks);
    EXPECT_FALSE(o.labels);
    EXPECT_TRUE(o.guides);
    EXPECT_DOUBLE_EQ(o.tolerance, 0.01);
}

} // namespace
} // namespace cogsmith
