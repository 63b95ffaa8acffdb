#include "curves/stroke_font.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace cogsmith {
namespace {

// 44 points of two digits each, x then y, in font units.
constexpr std::string_view kPointTable =
    "0204284442324335464738181215080307480525452224683316263634174130100106373120004014232713";

// One entry per character of the set: the advance digit, then point letters
// (A..Z = 0..25, a..r = 26..43), "/" lifting the pen.
constexpr std::string_view kGlyphList =
    "4ABCDE/BD 4AFGDHIJKLM/NH/OL 4GFMPQLKJ 4AFGJKO/LM 4EAOR/ST 4AOR/ST 4HUEMPQLR 4ER/US/OA 2VA/ML/CO 4RGFMP "
    "4ENR/AO/NS 4EAO 4ERWOA 4REOA 4UGFMPQLKJU 4SHIJKOA 4DVMPQLKJD 4ENHIJKOA/NS 4JKLQGFMP 4RO/CV 4RGFMPO 6XFO "
    "6XEHVO 4RA/EO 4RTO/TV 4EARO 4YVMPSZaHYE 4OBabUGFVBA 4EMPSZI 4EDVMPSZaDR 4FMPSZbUcB 4MdCKJ/HS 4EMPSZbUefgh "
    "4BabUE/AO 0Ai/QO 3Kj/bklgh 4EWI/AO/WB 1MPO 4Ai/SZTbUE/WT 4Ai/BabUE 4GFMPSZbUG 4mi/SZbUGFA 4nI/EMPSZbU "
    "4Ai/BabU 4IZSocGFA 4GFpC/Ii 4IE/DVMPi 4IVi 4IFaMi 4IA/Ei 4Igm/Vi 4EAIi 3YVMPQLCjY 2QLM/VA 4EABNHIJKLQ "
    "4QLKJIHDGFMP/TH 4DBKF 4ROibUGFMP 4SHDGFMPiCK 4ORV 4NBPMFGDHNiQLKJIH 4UNiQLKJDVM 4pq/US 4US 4RA 4Ii/DB "
    "4US/pq/JP/GQ 1ZN/oMh 1ZN/or 1rMh 0PA 3KSF 3OHA";

constexpr std::size_t kPointCount = 44;

constexpr std::size_t countEntries(std::string_view list) {
    std::size_t n = list.empty() ? 0 : 1;
    for (char c : list)
        if (c == ' ') ++n;
    return n;
}
static_assert(kPointTable.size() == 2 * kPointCount);
static_assert(countEntries(kGlyphList) == kStrokeFontCharacters.size());

constexpr double kSpaceAdvance = 3;
constexpr double kArcSpacing = 2;
constexpr double kLargestArc = 5 * std::numbers::pi / 3; // 300°
constexpr double kMidHeight = 5;

struct Glyph {
    int advance = 0;
    std::vector<Polyline> strokes;
};

int pointIndex(char letter) {
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    if (letter >= 'a' && letter <= 'z') return 26 + (letter - 'a');
    return -1;
}

Point tablePoint(int index) {
    auto digit = [](char c) { return static_cast<double>(c - '0'); };
    return {digit(kPointTable[2 * index]), digit(kPointTable[2 * index + 1])};
}

// A letter outside the table or a missing advance digit leaves the glyph
// empty, so a damaged entry shows up as a blank rather than as stray lines.
Glyph parseGlyph(std::string_view entry) {
    Glyph glyph;
    if (entry.empty() || entry[0] < '0' || entry[0] > '9') return glyph;
    glyph.advance = entry[0] - '0';
    glyph.strokes.emplace_back();
    for (char c : entry.substr(1)) {
        if (c == '/') {
            glyph.strokes.emplace_back();
            continue;
        }
        int index = pointIndex(c);
        if (index < 0 || index >= static_cast<int>(kPointCount)) return {};
        glyph.strokes.back().push_back(tablePoint(index));
    }
    std::erase_if(glyph.strokes, [](const Polyline& stroke) { return stroke.empty(); });
    return glyph;
}

const std::vector<Glyph>& glyphs() {
    static const std::vector<Glyph> table = [] {
        std::vector<Glyph> result;
        std::string_view rest = kGlyphList;
        while (!rest.empty()) {
            std::size_t end = rest.find(' ');
            result.push_back(parseGlyph(rest.substr(0, end)));
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        }
        return result;
    }();
    return table;
}

} // namespace

StrokeText strokeText(std::string_view text, double spacing) {
    StrokeText result;
    const std::vector<Glyph>& table = glyphs();
    double cursor = 0;
    for (char c : text) {
        if (c == ' ') {
            cursor += kSpaceAdvance + spacing;
            continue;
        }
        std::size_t index = kStrokeFontCharacters.find(c);
        // Bytes of characters the font lacks (including every byte of a
        // multi-byte UTF-8 sequence) drop out without leaving a gap.
        if (index == std::string_view::npos) continue;
        const Glyph& glyph = table[index];
        for (const Polyline& stroke : glyph.strokes) {
            Polyline moved;
            moved.reserve(stroke.size());
            for (Point p : stroke) moved.push_back({p.x + cursor, p.y});
            result.strokes.push_back(std::move(moved));
        }
        cursor += glyph.advance + spacing;
    }
    // Every advance includes one unit of air after the last stroke.
    result.width = cursor > 0 ? cursor - 1 : 0;
    return result;
}

ArcText layoutArcText(std::string_view text, double radius, double size, double centreAngle) {
    ArcText result;
    StrokeText laid = strokeText(text, kArcSpacing);
    // L is the radius of the tops of the capitals; keeping it fixed when the
    // text shrinks keeps the label clear of the band's outer edge.
    double L = radius + 2 * size;
    if (!(L > 0)) return result;
    double a = size / L;
    double A = laid.width * a;
    if (A > kLargestArc) {
        A = kLargestArc;
        a = A / laid.width;
        size = L * a;
    }
    double R = L - 2 * size;
    double unit = R * a;
    double start = centreAngle + A / 2;
    auto map = [&](Point f) {
        double beta = start - f.x * a;
        double rho = R + (f.y - kMidHeight) * unit;
        return Point{rho * std::cos(beta), rho * std::sin(beta)};
    };

    result.angle = A;
    result.lines.reserve(laid.strokes.size());
    for (const Polyline& stroke : laid.strokes) {
        Polyline line;
        line.push_back(map(stroke.front()));
        for (std::size_t i = 1; i < stroke.size(); ++i) {
            Point p = stroke[i - 1], q = stroke[i];
            // One piece per font unit along x, so long strokes follow the curve.
            int k = std::max(1, static_cast<int>(std::lround(std::abs(q.x - p.x))));
            for (int j = 1; j <= k; ++j) {
                double t = static_cast<double>(j) / k;
                line.push_back(map({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t}));
            }
        }
        result.lines.push_back(std::move(line));
    }
    return result;
}

} // namespace cogsmith
