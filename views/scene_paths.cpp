/*
 * Turns curve geometry into SVG path text by appending to a string. The public builders go through
 * put for a command letter with its point, and coordinates are formatted by sceneNumber, so the
 * same rounding applies throughout. Empty input gives an empty string.
 */
#include "views/scene_paths.h"

#include "document/numbers.h"

#include <cmath>

namespace cogsmith {
namespace {

// Appends a command letter and its point.
void put(std::string& out, char command, Point p) {
    out += command;
    out += sceneNumber(p.x);
    out += ' ';
    out += sceneNumber(p.y);
}

void appendSegment(std::string& out, const CubicSegment& s) {
    if (isStraight(s)) {
        put(out, 'L', s[3]);
        return;
    }
    put(out, 'C', s[1]);
    // put has written "C" with the first control point; the second control point and the end point
    // complete the command.
    for (int i : {2, 3}) {
        out += ' ';
        out += sceneNumber(s[i].x);
        out += ' ';
        out += sceneNumber(s[i].y);
    }
}

// The tolerance is half a unit of the fourth decimal: 1.00002 and 1.00004 count as one point, so
// no needless move is written between them.
bool same(Point a, Point b) { return std::abs(a.x - b.x) < 5e-5 && std::abs(a.y - b.y) < 5e-5; }

void appendArc(std::string& out, double r, bool large, Point to) {
    const std::string rr = sceneNumber(r);
    out += 'A';
    out += rr;
    out += ' ';
    out += rr;
    // The flags are rotation 0, then large-arc 1 or 0, then sweep 1.
    out += large ? " 0 1 1 " : " 0 0 1 ";
    out += sceneNumber(to.x);
    out += ' ';
    out += sceneNumber(to.y);
}

} // namespace

std::string sceneNumber(double v) { return fixedNumber(std::abs(v) < 5e-5 ? 0.0 : v, 4); }

std::string loopsPathData(const std::vector<Loop>& loops) {
    std::string out;
    for (const Loop& loop : loops) {
        if (loop.empty()) continue;
        put(out, 'M', loop.front()[0]);
        for (const CubicSegment& s : loop) appendSegment(out, s);
        out += 'Z';
    }
    return out;
}

std::string segmentsPathData(const std::vector<CubicSegment>& segments) {
    std::string out;
    Point last{};
    bool open = false;
    for (const CubicSegment& s : segments) {
        if (!open || !same(last, s[0])) put(out, 'M', s[0]);
        appendSegment(out, s);
        last = s[3];
        open = true;
    }
    return out;
}

std::string polylinePathData(const std::vector<Point>& points, bool closed) {
    std::string out;
    for (size_t i = 0; i < points.size(); ++i) put(out, i == 0 ? 'M' : 'L', points[i]);
    if (closed && points.size() > 1) out += 'Z';
    return out;
}

// "h0" is the same zero-length line as a repeated point at half the text:
// construction nodes are thousands of dots.
std::string dotsPathData(const std::vector<Point>& points) {
    std::string out;
    for (Point p : points) {
        put(out, 'M', p);
        out += "h0";
    }
    return out;
}

void appendLine(std::string& out, Point a, Point b) {
    put(out, 'M', a);
    put(out, 'L', b);
}

std::string circlePathData(Point c, double r) {
    std::string out;
    // SVG drops an arc that ends where it starts, hence two halves. About (10, 5) with r 2, the
    // path runs from (12, 5) to (8, 5) and back.
    put(out, 'M', {c.x + r, c.y});
    appendArc(out, r, true, {c.x - r, c.y});
    appendArc(out, r, true, {c.x + r, c.y});
    out += 'Z';
    return out;
}

} // namespace cogsmith
