/*
 * Builds the outlines of toothed and flat belt pulleys and of a single belt tooth from a table of
 * belt profiles. A pulley is drawn one pitch at a time: half a groove is constructed above the x
 * axis, mirrored below it, joined by the groove bottom and followed by the land up to the next
 * groove, and that pitch is then repeated N times. Segments are tagged as tip, flank or root while
 * they are appended, so path and tags stay in step. Groove and tooth share the distance a between
 * pitch line and land, which is what makes them fit together.
 */
#include "geometry/belt.h"

#include "geometry/table_rows.h"
#include "geometry/wheel_build.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

double polarAngle(Point p) { return std::atan2(p.y, p.x); }

// Where the ray from `from` along the unit direction `f` leaves the circle of radius Ro.
Point exitOnCircle(Point from, Point f, double Ro) {
    // Solves |from + t*f| = Ro, with f of unit length, and takes the larger root, the exit. Where
    // the line misses the circle the max keeps the root real, and the result is the line's point
    // nearest the centre.
    const double b = dot(from, f);
    const double t = -b + std::sqrt(std::max(0.0, b * b - (dot(from, from) - Ro * Ro)));
    return from + t * f;
}

// The +y half of a groove's side from `flankStart` along `f` to the outer
// circle, with the rounding onto that circle: the straight flank and the fillet.
struct GrooveSide {
    CubicSegment flank;
    CubicSegment fillet;
    double k = 0; // polar angle where the fillet meets the outer circle
};

GrooveSide grooveSide(Point flankStart, Point f, double Ro, double s, int N) {
    const Point P = exitOnCircle(flankStart, f, Ro);
    const Point M = P - s * f;
    GrooveSide side;
    // The fillet ends an arc length s beyond the point where the unrounded flank would cross the
    // circle. The cap just below half a pitch keeps k under 2*pi/N - k, so the land arc between
    // two grooves never shrinks to nothing or runs backwards.
    side.k = std::min(polarAngle(P) + s / Ro, kPi / N - 1e-4);
    const Point K{Ro * std::cos(side.k), Ro * std::sin(side.k)};
    const Point tangent{-std::sin(side.k), std::cos(side.k)};
    side.flank = lineSegment(flankStart, M);
    side.fillet = {M, M + (0.55 * s) * f, K - (0.55 * s) * tangent, K};
    return side;
}

} // namespace

const std::vector<BeltProfile>& beltTable() {
    // Tooth and groove rows leave at 0 what their shape does not use: width and angle for round
    // profiles, radius for trapezoids. The groove is slightly larger than its tooth, for example
    // 0.8 deep against a tooth of 0.75 in the first row.
    static const std::vector<BeltProfile> table = {
        {"GT2_2", "GT2 2 mm", 2, 0.254, BeltShape::Round, {0.75, 0.555, 0, 0, 0.15}, 0.63, {0.8, 0.62, 0, 0, 0.15}},
        {"GT2_3", "GT2 3 mm", 3, 0.381, BeltShape::Round, {1.14, 0.85, 0, 0, 0.25}, 1.26, {1.2, 0.95, 0, 0, 0.25}},
        {"HTD3M", "HTD 3M", 3, 0.381, BeltShape::Round, {1.17, 0.85, 0, 0, 0.25}, 1.23, {1.22, 0.97, 0, 0, 0.25}},
        {"HTD5M", "HTD 5M", 5, 0.5715, BeltShape::Round, {2.06, 1.45, 0, 0, 0.4}, 1.74, {2.13, 1.75, 0, 0, 0.35}},
        {"HTD8M", "HTD 8M", 8, 0.686, BeltShape::Round, {3.38, 2.35, 0, 0, 0.6}, 2.22, {3.5, 2.7, 0, 0, 0.6}},
        {"T5", "T5", 5, 0.5, BeltShape::Trapezoid, {1.2, 0, 2.65, 40, 0.3}, 1, {1.35, 0, 2.95, 40, 0.3}},
        {"T10", "T10", 10, 1, BeltShape::Trapezoid, {2.5, 0, 5.3, 40, 0.6}, 2, {2.75, 0, 5.9, 40, 0.6}},
        {"FLAT", "Flat belt", 0, 0, BeltShape::Flat, {}, 2, {}},
    };
    return table;
}

bool isBeltKey(std::string_view key) { return tableHoldsKey(beltTable(), key); }

const BeltProfile& beltProfile(std::string_view key) { return tableRow(beltTable(), key, kFallbackBeltKey); }

PulleyOutline flatPulleyOutline(double R) {
    PulleyOutline out;
    out.kind = "flat";
    out.outline = fullCircle(R);
    out.types.assign(out.outline.size(), SegmentType::Tip);
    out.loops = {out.outline};
    out.stats.segmentsPerTooth = out.stats.totalSegments = static_cast<int>(out.outline.size());
    out.R = out.Ro = out.ra = out.rf = R;
    return out;
}

PulleyOutline pulleyOutline(int N, const BeltProfile& profile) {
    // A flat profile has pitch 0, so no radius follows from N; this returns a circle of radius 1.
    // Call flatPulleyOutline directly when the radius is known.
    if (profile.profile == BeltShape::Flat) return flatPulleyOutline(1);
    // Fewer than 3 teeth are raised to 3, and out.N reports the raised number.
    N = std::max(3, N);
    PulleyOutline out;
    out.kind = "pulley";
    out.N = N;
    out.p = profile.p;
    out.a = profile.a;
    // N pitches make up the pitch circle's circumference. With 20 teeth of GT2_2, R = 40 / (2*pi)
    // = 6.366, Ro = 6.366 - 0.254 = 6.112 and rf = 6.112 - 0.8 = 5.312.
    out.R = N * profile.p / (2 * kPi);
    out.Ro = out.ra = out.R - profile.a;
    const double Ro = out.Ro;
    const double g = profile.groove.depth;
    const double s = profile.groove.fillet;
    out.rf = Ro - g;

    Path bottom;
    GrooveSide side;
    if (profile.profile == BeltShape::Round) {
        const double rho = profile.groove.radius;
        const double c = kPi / (2 * N);
        const Point U{Ro - g + rho, 0};
        // The arc runs through angle pi, its point nearest the pulley's centre, at radius Ro - g.
        // It stops c short of a half circle at each end, where its tangent is (cos c, sin c), so
        // the flank continues from D without a corner.
        bottom = arcAt(U.x, U.y, rho, 3 * kPi / 2 - c, kPi / 2 + c);
        const Point D = U + rho * Point{std::cos(kPi / 2 + c), std::sin(kPi / 2 + c)};
        snapSegmentStart(bottom.front(), mirrorY(D));
        snapSegmentEnd(bottom.back(), D);
        side = grooveSide(D, {std::cos(c), std::sin(c)}, Ro, s, N);
    } else {
        const double theta = profile.groove.angle > 0 ? profile.groove.angle : 40;
        // The angle is the full one between both flanks, in degrees; dividing by 360 halves it and
        // converts to radians, so 40 gives 20 degrees per side.
        const double lambda = theta * kPi / 360;
        const Point H{Ro - g, profile.groove.w / 2};
        bottom = {lineSegment(mirrorY(H), H)};
        side = grooveSide(H, {std::cos(lambda), std::sin(lambda)}, Ro, s, N);
    }

    const Path upper = {side.flank, side.fillet};
    // Mirrored and reversed, the lower side runs inward from the outer circle: lower[0] is the
    // fillet and lower[1] the flank. The pitch therefore starts at polar angle -k.
    const Path lower = reversePath(mapPath(upper, mirrorY));
    Path pitch;
    std::vector<SegmentType> types;
    appendTagged(pitch, types, {lower[0]}, SegmentType::Tip);
    appendTagged(pitch, types, {lower[1]}, SegmentType::Flank);
    appendTagged(pitch, types, bottom, SegmentType::Root);
    appendTagged(pitch, types, {side.flank}, SegmentType::Flank);
    appendTagged(pitch, types, {side.fillet}, SegmentType::Tip);
    Path land = arcSegments(Ro, side.k, 2 * kPi / N - side.k);
    snapSegmentStart(land.front(), side.fillet[3]);
    // The land must end exactly where the next copy of the pitch begins, which is this pitch's
    // first point turned by one pitch angle.
    snapSegmentEnd(land.back(), rotatePoint(lower.front()[0], 2 * kPi / N));
    appendTagged(pitch, types, land, SegmentType::Tip);
    fillRepeatedPitch(out, pitch, types, N);
    return out;
}

// The tooth is centred on x = 0 with its land at y = a and its tip at y = a + h; the last segment
// closes the loop. A flat profile gives an empty loop.
Loop beltToothOutline(const BeltProfile& profile) {
    const double a = profile.a;
    const double h = profile.tooth.h;
    const double s = profile.tooth.fillet;
    Loop out;
    if (profile.profile == BeltShape::Round) {
        const double r = profile.tooth.r;
        const Point start{-r - s, a - 0.35};
        const Point land0{-r - s, a};
        const Point side0{-r, a + s};
        const Point top0{-r, a + h - r};
        const Point top1{r, a + h - r};
        const Point side1{r, a + s};
        const Point land1{r + s, a};
        const Point end{r + s, a - 0.35};
        out.push_back(lineSegment(start, land0));
        // With handles of 0.55 * s this cubic is close to a quarter circle of radius s.
        out.push_back({land0, land0 + Point{0.55 * s, 0}, side0 + Point{0, -0.55 * s}, side0});
        out.push_back(lineSegment(side0, top0));
        // Sweeps from pi down to 0 over the top. For GT2_2 the cap's centre lies at y = 0.254 +
        // 0.75 - 0.555 = 0.449, just above side0 at 0.404.
        Path cap = arcAt(0, a + h - r, r, kPi, 0);
        snapSegmentStart(cap.front(), top0);
        snapSegmentEnd(cap.back(), top1);
        out.insert(out.end(), cap.begin(), cap.end());
        out.push_back(lineSegment(top1, side1));
        out.push_back({side1, side1 + Point{0, -0.55 * s}, land1 + Point{-0.55 * s, 0}, land1});
        out.push_back(lineSegment(land1, end));
        out.push_back(lineSegment(end, start));
    } else if (profile.profile == BeltShape::Trapezoid) {
        const double w = profile.tooth.w;
        const double theta = profile.tooth.angle > 0 ? profile.tooth.angle : 40;
        const double lambda = theta * kPi / 360;
        // Half the tip width: w is measured at the land, and each flank leans in by h *
        // tan(lambda). For T5 that is 1.325 - 1.2 * 0.364 = 0.888.
        const double c = w / 2 - h * std::tan(lambda);
        const Point u = unit({w / 2 - c, h});
        const Point start{-w / 2 - s, a - 0.35};
        const Point land0{-w / 2 - s, a};
        const Point F0{-w / 2 + s * u.x, a + s * u.y};
        const Point tip0{-c, a + h};
        const Point tip1{c, a + h};
        const Point F1{w / 2 - s * u.x, a + s * u.y};
        const Point land1{w / 2 + s, a};
        const Point end{w / 2 + s, a - 0.35};
        out.push_back(lineSegment(start, land0));
        out.push_back({land0, land0 + Point{0.55 * s, 0}, F0 - (0.55 * s) * u, F0});
        out.push_back(lineSegment(F0, tip0));
        out.push_back(lineSegment(tip0, tip1));
        out.push_back(lineSegment(tip1, F1));
        out.push_back({F1, F1 + (0.55 * s) * Point{u.x, -u.y}, land1 + Point{-0.55 * s, 0}, land1});
        out.push_back(lineSegment(land1, end));
        out.push_back(lineSegment(end, start));
    }
    return out;
}

} // namespace cogsmith
