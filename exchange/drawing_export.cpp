/*
 * Writes the outlines, centre marks, labels and guide circles of placed parts as the text of an
 * SVG or DXF file. Both writers work in millimetres and scale a value only as it is printed, so
 * margins, strokes and tolerances are in millimetres too. SVG keeps the curves and moves the
 * drawing onto a sheet with y downwards; DXF flattens the curves and keeps world positions.
 * writeDxf goes over the parts twice, because the layer table stands before the entities in the
 * file: first to register layers and flatten outlines, then to write them.
 */
#include "exchange/drawing_export.h"

#include "document/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace cogsmith {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kMargin = 5;      // mm of paper round the drawing
constexpr double kStroke = 0.1;    // mm
constexpr double kDash = 1;        // mm, guide dashes and gaps
constexpr double kFinestDxfTol = 0.0005; // flattening never finer than 0.5 µm
constexpr std::size_t kMaxLayerName = 31; // DXF R12 layer names

// The factor from millimetres to the written unit: 25.4 mm times 1/25.4 is written as 1 inch.
double unitScale(const ExportOptions& options) {
    return options.unitSystem == UnitSystem::Imperial ? 1 / kMmPerInch : 1;
}

std::string fmt5(double v) { return fixedNumber(v, 5); }
std::string fmt6(double v) { return fixedNumber(v, 6); }

struct Bounds {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Over every point of every world segment, handles included: the control
// polygon holds the curve, so the sheet never clips it. Marks, labels and
// guides do not widen the sheet. Nothing to measure gives a zero box.
Bounds worldBounds(const std::vector<ExportPart>& parts) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Starts inside out, so the first finite point sets all four sides.
    Bounds b{inf, inf, -inf, -inf};
    bool any = false;
    for (const ExportPart& part : parts)
        for (const Loop& loop : part.world)
            for (const CubicSegment& seg : loop)
                for (const Point& p : seg) {
                    // One NaN or infinite coordinate would spoil the size of the whole sheet, so
                    // such a point is left out of the box.
                    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
                    b.x0 = std::min(b.x0, p.x);
                    b.y0 = std::min(b.y0, p.y);
                    b.x1 = std::max(b.x1, p.x);
                    b.y1 = std::max(b.y1, p.y);
                    any = true;
                }
    // Without a finite point the box would still hold infinities; the zero box gives a sheet of
    // just the margins.
    return any ? b : Bounds{};
}

// World millimetres to the sheet: shifted to the margin corner, y downwards.
struct Sheet {
    // X0 and Y0 are the world position of the sheet's top left corner, in millimetres, and k is
    // the unit scale. With Y0 = 55, a point at y = 50 lands 5 mm below the top edge.
    double X0 = 0, Y0 = 0, k = 1;
    std::string x(double wx) const { return fmt5((wx - X0) * k); }
    std::string y(double wy) const { return fmt5((Y0 - wy) * k); }
    std::string point(Point p) const { return x(p.x) + ' ' + y(p.y); }
};

// `extra` is pasted straight after the last attribute, so it has to begin with a space. The caller
// writes the closing tag.
std::string groupOpen(const char* id, const char* stroke, const std::string& sw, const std::string& extra = {}) {
    return std::string("<g id=\"") + id + "\" fill=\"none\" stroke=\"" + stroke + "\" stroke-width=\"" + sw + "\"" +
           extra + ">\n";
}

// DXF: every group code and value on a line of its own.
void pair(std::string& out, const char* code, const std::string& value) {
    out += code;
    out += '\n';
    out += value;
    out += '\n';
}

struct Layer {
    std::string name;
    int colour = 7;
};

// Layers in order of first use; a name seen before keeps its first colour.
struct LayerTable {
    std::vector<Layer> layers;
    // Returns the name as it stands in the table, which is the one entities must carry. Cleaning
    // comes before cutting, so the cut cannot split a multi-byte character. Names that end up
    // equal share one layer: "a b" and "a+b" both become "a_b". Calling it again with the same
    // name adds nothing.
    std::string use(const std::string& rawName, int colour) {
        std::string name = cleanPartName(rawName);
        if (name.size() > kMaxLayerName) name.resize(kMaxLayerName);
        for (const Layer& l : layers)
            if (l.name == name) return name;
        layers.push_back({name, colour});
        return name;
    }
};

// Appends to a string owned by the caller, which must outlive the writer. Coordinates come in as
// millimetres and are scaled by num.
struct DxfWriter {
    std::string& out;
    double k = 1;
    std::string num(double v) const { return fmt6(v * k); }

    void polyline(const std::string& layer, const std::vector<Point>& points, bool closed) {
        pair(out, "0", "POLYLINE");
        pair(out, "8", layer);
        // Group 66 announces that vertices follow; they run until SEQEND. The point in groups 10
        // to 30 is only a placeholder, as the vertices carry the positions.
        pair(out, "66", "1");
        // Flag 1 closes the outline by joining the last vertex to the first, without the first
        // point being written again.
        pair(out, "70", closed ? "1" : "0");
        pair(out, "10", "0");
        pair(out, "20", "0");
        pair(out, "30", "0");
        // Vertices are most of a drawing: each is written in a few appends.
        const std::string head = "0\nVERTEX\n8\n" + layer + "\n10\n";
        for (const Point& p : points) {
            out += head;
            out += num(p.x);
            out += "\n20\n";
            out += num(p.y);
            out += "\n30\n0\n";
        }
        pair(out, "0", "SEQEND");
        pair(out, "8", layer);
    }

    void line(const std::string& layer, Point a, Point b) {
        pair(out, "0", "LINE");
        pair(out, "8", layer);
        pair(out, "10", num(a.x));
        pair(out, "20", num(a.y));
        pair(out, "30", "0");
        pair(out, "11", num(b.x));
        pair(out, "21", num(b.y));
        pair(out, "31", "0");
    }

    void circle(const std::string& layer, const GuideCircle& g) {
        pair(out, "0", "CIRCLE");
        pair(out, "8", layer);
        pair(out, "10", num(g.x));
        pair(out, "20", num(g.y));
        pair(out, "30", "0");
        pair(out, "40", num(g.r));
    }
};

// Compares against plain ASCII ranges, so the result does not depend on the locale.
bool isNameChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

} // namespace

ExportOptions exportOptions(const Settings& settings) {
    ExportOptions o;
    o.unitSystem = settings.unitSystem;
    o.marks = settings.centerMarks;
    o.labels = settings.labels;
    o.guides = settings.guides;
    // A NaN fails this comparison as well and leaves the default in place.
    if (settings.curveTolerance > 0) o.tolerance = settings.curveTolerance;
    return o;
}

std::string cleanPartName(const std::string& name) {
    std::string out;
    out.reserve(name.size());
    // True while inside a run of replaced characters, so that the run yields one "_": "Gear 1 (A)"
    // becomes "Gear_1_A_". An underscore already in the name is kept and does not start a run, so
    // "a_ b" becomes "a__b".
    bool inRun = false;
    for (char ch : name) {
        // Bytes of a multi-byte UTF-8 character are all outside the set, so
        // a word in another script collapses into a single "_".
        if (isNameChar(static_cast<unsigned char>(ch))) {
            out += ch;
            inRun = false;
        } else if (!inRun) {
            out += '_';
            inRun = true;
        }
    }
    return out;
}

std::string writeSvg(const std::vector<ExportPart>& parts, const ExportOptions& options) {
    const double k = unitScale(options);
    const std::string unit = options.unitSystem == UnitSystem::Imperial ? "in" : "mm";
    const Bounds b = worldBounds(parts);
    // The corner is the box's left and top side moved out by the margin; the top is y1, since
    // world y points upwards.
    const Sheet sheet{b.x0 - kMargin, b.y1 + kMargin, k};
    // A drawing 100 mm wide gets a sheet of 110 mm, or 4.33071 in. The viewBox repeats the same
    // numbers, which makes one user unit one millimetre or one inch.
    const std::string w = fmt5((b.x1 - b.x0 + 2 * kMargin) * k);
    const std::string h = fmt5((b.y1 - b.y0 + 2 * kMargin) * k);
    const std::string sw = fmt5(kStroke * k);

    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    out += "<!-- Generator: Cogsmith 3 -->\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + w + unit + "\" height=\"" + h + unit +
           "\" viewBox=\"0 0 " + w + ' ' + h + "\">\n";

    out += groupOpen("parts", "#000", sw);
    for (const ExportPart& part : parts) {
        std::string d;
        for (const Loop& loop : part.world) {
            if (loop.empty()) continue;
            // Only the first segment's start is written. Each later segment is taken to begin
            // where the one before ended, so a loop's segments must be in order and joined.
            d += 'M' + sheet.point(loop.front()[0]);
            for (const CubicSegment& seg : loop) {
                // A straight segment needs only its end point; its handles are dropped without
                // changing the shape.
                if (isStraight(seg))
                    d += 'L' + sheet.point(seg[3]);
                else
                    d += 'C' + sheet.point(seg[1]) + ' ' + sheet.point(seg[2]) + ' ' + sheet.point(seg[3]);
            }
            d += 'Z';
        }
        out += "<path id=\"" + cleanPartName(part.name) + "\" d=\"" + d + "\"/>\n";
    }
    out += "</g>\n";

    if (options.marks) {
        out += groupOpen("center-marks", "#c00", sw);
        for (const ExportPart& part : parts)
            for (const MarkSegment& m : part.marks)
                out += "<path d=\"M" + sheet.point(m[0]) + 'L' + sheet.point(m[1]) + "\"/>\n";
        out += "</g>\n";
    }
    if (options.labels) {
        out += groupOpen("labels", "#06c", sw, " stroke-linecap=\"square\"");
        for (const ExportPart& part : parts) {
            // All label strokes of a part share one path, each starting with its own M. They are
            // not closed, because they are open lines.
            std::string d;
            for (const Polyline& line : part.labels)
                for (std::size_t i = 0; i < line.size(); ++i) d += (i == 0 ? 'M' : 'L') + sheet.point(line[i]);
            if (!d.empty()) out += "<path d=\"" + d + "\"/>\n";
        }
        out += "</g>\n";
    }
    if (options.guides) {
        // Dashes are scaled like every other length, so they measure 1 mm on paper in either unit
        // system.
        const std::string dash = fmt5(kDash * k);
        out += groupOpen("guides", "#888", sw, " stroke-dasharray=\"" + dash + ' ' + dash + "\"");
        for (const ExportPart& part : parts)
            for (const GuideCircle& g : part.guides)
                out += "<circle cx=\"" + sheet.x(g.x) + "\" cy=\"" + sheet.y(g.y) + "\" r=\"" + fmt5(g.r * k) +
                       "\"/>\n";
        out += "</g>\n";
    }
    out += "</svg>\n";
    return out;
}

std::string writeDxf(const std::vector<ExportPart>& parts, const ExportOptions& options) {
    const double k = unitScale(options);
    const bool imperial = options.unitSystem == UnitSystem::Imperial;
    // An infinite or NaN tolerance counts as 0 and so ends at the finest step of 0.0005 mm; the
    // default of 0.002 passes unchanged.
    const double tol = std::max(kFinestDxfTol, std::isfinite(options.tolerance) ? options.tolerance : 0.0);

    // The layer table lists the layers in order of first use, so they are
    // registered before anything is written; the outlines are flattened up
    // front so the whole file fits one buffer reserved once.
    LayerTable layers;
    // Runs parallel to `parts`: flat[i] holds one point list for each loop of parts[i], and the
    // second pass relies on that index.
    std::vector<std::vector<std::vector<Point>>> flat(parts.size());
    size_t vertexBytes = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const ExportPart& part = parts[i];
        const size_t layerSize = layers.use(part.name, 7).size();
        for (const Loop& loop : part.world) {
            flat[i].push_back(flattenPath(loop, tol));
            // Estimates the bytes of a vertex: the fixed text takes 25 besides the layer name,
            // which leaves 23 for two numbers such as "-123.456789" at 11 each. The figure only
            // sizes the buffer; longer numbers still fit by reallocation.
            vertexBytes += flat[i].back().size() * (layerSize + 48);
        }
        // These conditions have to match those of the entity pass below. A layer first used there
        // would be missing from the table, which is already written by then.
        if (options.marks && !part.marks.empty()) layers.use(part.name + "_marks", 1);
        if (options.guides && !part.guides.empty()) layers.use(part.name + "_guides", 5);
        if (options.labels && !part.labels.empty()) {
            const size_t textSize = layers.use(part.name + "_texts", 7).size();
            for (const Polyline& line : part.labels) vertexBytes += line.size() * (textSize + 48);
        }
    }

    const Bounds b = worldBounds(parts);
    std::string out;
    out.reserve(vertexBytes + 4096 + 96 * layers.layers.size());
    pair(out, "0", "SECTION");
    pair(out, "2", "HEADER");
    pair(out, "9", "$ACADVER");
    // AC1009 is the version mark of DXF release 12.
    pair(out, "1", "AC1009");
    pair(out, "9", "$INSBASE");
    pair(out, "10", "0.0");
    pair(out, "20", "0.0");
    pair(out, "30", "0.0");
    pair(out, "9", "$EXTMIN");
    // The extents are the plain box, without the paper margin and with y upwards, as the entities
    // are written.
    pair(out, "10", fmt6(b.x0 * k));
    pair(out, "20", fmt6(b.y0 * k));
    pair(out, "30", "0.0");
    pair(out, "9", "$EXTMAX");
    pair(out, "10", fmt6(b.x1 * k));
    pair(out, "20", fmt6(b.y1 * k));
    pair(out, "30", "0.0");
    pair(out, "9", "$INSUNITS");
    // In $INSUNITS 1 stands for inches and 4 for millimetres; $MEASUREMENT below takes 0 for
    // imperial and 1 for metric.
    pair(out, "70", imperial ? "1" : "4");
    pair(out, "9", "$MEASUREMENT");
    pair(out, "70", imperial ? "0" : "1");
    pair(out, "0", "ENDSEC");

    pair(out, "0", "SECTION");
    pair(out, "2", "TABLES");
    pair(out, "0", "TABLE");
    // Defines the CONTINUOUS line type that each layer entry names in group 6.
    pair(out, "2", "LTYPE");
    pair(out, "70", "1");
    pair(out, "0", "LTYPE");
    pair(out, "2", "CONTINUOUS");
    pair(out, "70", "0");
    pair(out, "3", "Solid line");
    pair(out, "72", "65");
    pair(out, "73", "0");
    pair(out, "40", "0.0");
    pair(out, "0", "ENDTAB");
    pair(out, "0", "TABLE");
    pair(out, "2", "LAYER");
    // One more than the registered layers, for the standard layer "0" put in front of them.
    pair(out, "70", std::to_string(layers.layers.size() + 1));
    std::vector<Layer> all{{"0", 7}};
    all.insert(all.end(), layers.layers.begin(), layers.layers.end());
    for (const Layer& l : all) {
        pair(out, "0", "LAYER");
        pair(out, "2", l.name);
        pair(out, "70", "0");
        pair(out, "62", std::to_string(l.colour));
        pair(out, "6", "CONTINUOUS");
    }
    pair(out, "0", "ENDTAB");
    pair(out, "0", "ENDSEC");

    pair(out, "0", "SECTION");
    pair(out, "2", "BLOCKS");
    pair(out, "0", "ENDSEC");

    pair(out, "0", "SECTION");
    pair(out, "2", "ENTITIES");
    DxfWriter entities{out, k};
    for (size_t i = 0; i < parts.size(); ++i) {
        const ExportPart& part = parts[i];
        // Registered in the first pass, so this call only looks up the cleaned name.
        const std::string layer = layers.use(part.name, 7);
        for (const std::vector<Point>& points : flat[i])
            if (!points.empty()) entities.polyline(layer, points, true);
        if (options.marks && !part.marks.empty()) {
            const std::string marks = layers.use(part.name + "_marks", 1);
            for (const MarkSegment& m : part.marks) entities.line(marks, m[0], m[1]);
        }
        if (options.guides && !part.guides.empty()) {
            const std::string guides = layers.use(part.name + "_guides", 5);
            for (const GuideCircle& g : part.guides) entities.circle(guides, g);
        }
        if (options.labels && !part.labels.empty()) {
            const std::string texts = layers.use(part.name + "_texts", 7);
            // Labels go out as open polylines, straight from their points, since they need no
            // flattening.
            for (const Polyline& line : part.labels) entities.polyline(texts, line, false);
        }
    }
    pair(out, "0", "ENDSEC");
    pair(out, "0", "EOF");
    return out;
}

} // namespace cogsmith
