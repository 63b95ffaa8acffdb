/*
 * Turns a chain's pitch and roller diameter into closed outlines built from circular arcs, one for
 * the sprocket and one for a link plate, and derives the widths, hub radius and chamfer that go
 * with them. A text key is resolved to a table row first, and the sizes in that row feed the other
 * functions. The sprocket is worked out for a single pitch centred on +x, then repeated N times.
 * Joints between arcs are snapped to shared points, so rounding leaves no gaps in the loops.
 */
#include "geometry/chain.h"

#include "document/numbers.h"
#include "geometry/table_rows.h"
#include "geometry/wheel_build.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

} // namespace

const std::vector<ChainSize>& chainTable() {
    // Built once, on the first call, so references to rows stay valid until the program ends.
    // Values bind to ChainSize by position, so reordering its fields would silently change every
    // row.
    static const std::vector<ChainSize> table = {
        {"04C", "04C / ANSI 25", 6.35, 3.3, 6, 5.2, 2.31, 3.1, 0.76},
        {"05B", "05B", 8, 5, 7.1, 7.1, 2.31, 3, 0.8},
        {"06B", "06B", 9.525, 6.35, 8.2, 8.2, 3.28, 5.72, 1.3},
        {"06C", "06C / ANSI 35", 9.525, 5.08, 9, 7.8, 3.58, 4.68, 1.27},
        {"08A", "08A / ANSI 40", 12.7, 7.92, 12.07, 10.4, 3.96, 7.85, 1.52},
        {"08B", "08B", 12.7, 8.51, 11.8, 10.3, 4.45, 7.75, 1.6},
        {"10A", "10A / ANSI 50", 15.875, 10.16, 15.09, 13, 5.08, 9.4, 2.03},
        {"12A", "12A / ANSI 60", 19.05, 11.91, 18.08, 15.6, 5.94, 12.57, 2.42},
        {"16A", "16A / ANSI 80", 25.4, 15.88, 24.13, 20.8, 7.92, 15.75, 3.25},
    };
    return table;
}

bool isChainKey(std::string_view key) { return tableHoldsKey(chainTable(), key); }

const ChainSize& chainSize(std::string_view key) { return tableRow(chainTable(), key, kFallbackChainKey); }

std::string chainMenuLabel(const ChainSize& chain) { return chain.name + " \u2014 p " + shortestNumber(chain.p); }

SprocketOutline sprocketOutline(int N, double p, double d1) {
    N = std::max(3, N);
    SprocketOutline out;
    out.kind = "sprocket";
    out.N = N;
    out.p = p;
    out.d1 = d1;

    const double halfPitch = kPi / N;
    const double R = p / (2 * std::sin(halfPitch));
    // The cube root makes this formula depend on the unit, so d1 must be in mm. For 08A, d1 = 7.92
    // gives 4.14, a little more than the roller's radius of 3.96.
    const double ri = 0.505 * d1 + 0.069 * std::cbrt(d1);
    const double alphaS = (140.0 - 90.0 / N) * kPi / 180;
    const double re = 0.008 * d1 * (double(N) * N + 180);
    const double daMin = 2 * R + p * (1 - 1.6 / N) - d1;
    const double daMax = 2 * R + 1.25 * p - d1;
    // The limits are diameters, so a quarter of their sum is the mean radius: 08A with 20 teeth
    // gives (84.95 + 89.14) / 4 = 43.52.
    const double tipTarget = (daMin + daMax) / 4;

    const Point C{R, 0};
    const double phi = kPi - alphaS / 2;
    const Point dir{std::cos(phi), std::sin(phi)};
    const Point G = C + ri * dir;
    // F lies on the line from C through G, so seat and flank share a normal at G and join without
    // a corner.
    const Point F = G + re * dir;
    auto flankPoint = [&](double A) { return F + re * Point{std::cos(A), std::sin(A)}; };
    // The flank stops at the tip circle or at the tooth's centre line, whichever comes first.
    const double A = bisectSignChange(
        [&](double a) {
            const Point q = flankPoint(a);
            // Negative while the point is inside both limits, so the sign changes at the first one
            // reached. Multiplying by R turns the angle into a length comparable with the other
            // term.
            return std::max(length(q) - tipTarget, (std::atan2(q.y, q.x) - halfPitch) * R);
        },
        phi - kPi, phi - kPi / 2);

    Point tipStart = flankPoint(A);
    double S = std::atan2(tipStart.y, tipStart.x);
    const bool pointed = S > halfPitch - 1e-6;
    if (pointed) {
        // Put the point exactly on the centre line so neighbouring pitches meet.
        S = halfPitch;
        tipStart = length(tipStart) * Point{std::cos(S), std::sin(S)};
    }

    Path flank = arcAt(F.x, F.y, re, phi - kPi, A);
    snapSegmentStart(flank.front(), G);
    snapSegmentEnd(flank.back(), tipStart);

    Path seat = arcAt(C.x, C.y, ri, kPi + alphaS / 2, kPi - alphaS / 2);
    snapSegmentStart(seat.front(), mirrorY(G));
    snapSegmentEnd(seat.back(), G);

    Path pitch;
    std::vector<SegmentType> types;
    appendTagged(pitch, types, reversePath(mapPath(flank, mirrorY)), SegmentType::Flank);
    appendTagged(pitch, types, seat, SegmentType::Root);
    appendTagged(pitch, types, flank, SegmentType::Flank);
    if (!pointed) {
        // Ends where the next pitch's mirrored flank begins; a pointed tooth has no room for this
        // arc.
        Path tip = arcSegments(length(tipStart), S, 2 * halfPitch - S);
        snapSegmentStart(tip.front(), tipStart);
        snapSegmentEnd(tip.back(), rotatePoint(mirrorY(tipStart), 2 * halfPitch));
        appendTagged(pitch, types, tip, SegmentType::Tip);
    }

    fillRepeatedPitch(out, pitch, types, N);
    out.R = R;
    out.ri = ri;
    out.re = re;
    out.ra = length(tipStart);
    out.rf = R - ri;
    out.rFlank = length(G);
    out.alphaS = alphaS;
    return out;
}

// The pitch test includes 12.7, so 08A gets 0.93 · 7.85 = 7.30, while 10A gets 0.95 · 9.4 = 8.93.
double chainBodyWidth(const ChainSize& chain) { return (chain.p <= 12.7 ? 0.93 : 0.95) * chain.b1; }

double chainPlateWidth(const ChainSize& chain) { return chain.b1 + 4 * chain.t; }

double chainHubLimit(const ChainSize& chain, int N) {
    const double n = std::max(3, N);
    // p / tan(π/n) is twice the distance from the axis to a link's middle. Taking off the deeper
    // plate and 1 mm before halving leaves 0.5 mm of radial clearance.
    return std::max(0.0, chain.p / std::tan(kPi / n) - 1 - std::max(chain.hOuter, chain.hInner)) / 2;
}

double chamferAngle(std::optional<double> chamfer) {
    const double automatic = 10 * kPi / 180;
    if (!chamfer || !std::isfinite(*chamfer)) return automatic;
    return std::clamp(*chamfer, 0.0, kPi / 4);
}

Loop linkPlateOutline(double p, double depth, double waist) {
    const double h = depth / 2;
    const double w = p * waist;
    // Waist circles touch the pin circles from outside, so their radii add up to the centre
    // distance. With p = 12.7, depth 12.07 and waist 0.866, that distance is 12.7 and q = 6.665.
    // The depth must stay below twice the distance to keep q positive.
    const double q = std::sqrt(p * p / 4 + w * w) - h;
    const double lambda = std::atan2(w, p / 2);
    const Point a{h * std::cos(lambda), h * std::sin(lambda)}; // the four tangent points
    const Point b = mirrorY(a);
    const Point c{p - a.x, -a.y};
    const Point d{p - a.x, a.y};

    Loop out;
    auto add = [&](Path piece, Point from, Point to) {
        snapSegmentStart(piece.front(), from);
        snapSegmentEnd(piece.back(), to);
        out.insert(out.end(), piece.begin(), piece.end());
    };
    add(arcAt(0, 0, h, lambda, 2 * kPi - lambda), a, b);
    // The angle falls here, so the arc runs clockwise and bends inwards, while the arcs around the
    // pins run counter-clockwise.
    add(arcAt(p / 2, -w, q, kPi - lambda, lambda), b, c);
    add(arcAt(p, 0, h, lambda - kPi, kPi - lambda), c, d);
    add(arcAt(p / 2, w, q, -lambda, lambda - kPi), d, a);
    return out;
}

const char* linkKindName(LinkKind kind) { return kind == LinkKind::Outer ? "outer" : "inner"; }

LinkStyle linkStyle(const ChainSize& chain, LinkKind kind) {
    // The factor is √3/2, which puts each waist centre exactly one pitch from both pins.
    if (kind == LinkKind::Outer) return {chain.hOuter, 0.866025403784439, 0, chain.pin};
    return {chain.hInner, 3, chain.d1, chain.pin};
}

} // namespace cogsmith
