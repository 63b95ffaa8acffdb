// Ear clipping with hole bridging. The rings live in one doubly linked list of
// nodes (indices into a vector); holes are joined to the outer ring by a bridge
// (two copies of each bridge end), then ears are cut off one by one. Large
// faces keep a second list of the nodes sorted along a Morton curve, so an ear
// test only looks at the nodes near the ear.
//
// No node is ever removed except by cutting its ear, so every ring vertex ends
// up as a triangle corner. When no ear is left (degenerate or self-touching
// input) the ring is split along a valid diagonal, and when there is none the
// most convex corner is cut regardless: every step removes a node, so the work
// always ends.
#include "geometry/triangulate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace cogsmith {

namespace {

// Faces with more vertices than this use the Morton-ordered ear search.
constexpr size_t kHashThreshold = 80;
// Work allowed to the diagonal searches of one face (segment tests); past it
// stuck rings fall back to forced cuts at once. Only degenerate input ever
// gets here, and a long run of such input must not take cubic time.
constexpr long kSplitBudget = 8'000'000;

struct Node {
    double x = 0, y = 0;
    int i = 0; // vertex index of the caller
    int prev = -1, next = -1;
    uint32_t z = 0;
    int prevZ = -1, nextZ = -1;
};

// Twice the signed area of p, q, r: positive when they turn left.
double orient(const Node& p, const Node& q, const Node& r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
}

int sign(double v) { return (v > 0) - (v < 0); }

bool samePlace(const Node& a, const Node& b) { return a.x == b.x && a.y == b.y; }

// Inside or on the border of triangle a, b, c, whichever way it turns.
bool inTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py) {
    double d1 = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
    double d2 = (cx - bx) * (py - by) - (cy - by) * (px - bx);
    double d3 = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
    bool hasNeg = d1 < 0 || d2 < 0 || d3 < 0;
    bool hasPos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(hasNeg && hasPos);
}

// q on segment p–r, given that the three are collinear.
bool onSegment(const Node& p, const Node& q, const Node& r) {
    return q.x <= std::max(p.x, r.x) && q.x >= std::min(p.x, r.x) && q.y <= std::max(p.y, r.y) &&
           q.y >= std::min(p.y, r.y);
}

bool segmentsMeet(const Node& p1, const Node& q1, const Node& p2, const Node& q2) {
    int o1 = sign(orient(p1, q1, p2)), o2 = sign(orient(p1, q1, q2));
    int o3 = sign(orient(p2, q2, p1)), o4 = sign(orient(p2, q2, q1));
    if (o1 != o2 && o3 != o4) return true;
    if (o1 == 0 && onSegment(p1, p2, q1)) return true;
    if (o2 == 0 && onSegment(p1, q2, q1)) return true;
    if (o3 == 0 && onSegment(p2, p1, q2)) return true;
    if (o4 == 0 && onSegment(p2, q1, q2)) return true;
    return false;
}

// Spreads the low 16 bits of v to the even bits.
uint32_t spreadBits(uint32_t v) {
    v &= 0xFFFF;
    v = (v | (v << 8)) & 0x00FF00FF;
    v = (v | (v << 4)) & 0x0F0F0F0F;
    v = (v | (v << 2)) & 0x33333333;
    v = (v | (v << 1)) & 0x55555555;
    return v;
}

class Triangulator {
public:
    std::vector<std::array<int, 3>> run(const std::vector<Point>& outer, const std::vector<std::vector<Point>>& holes) {
        size_t total = outer.size();
        for (const auto& h : holes) total += h.size();
        nodes_.reserve(total + 4 * holes.size() + 16);

        int start = addRing(outer, 0, true);
        if (start < 0) return {};
        int offset = static_cast<int>(outer.size());
        std::vector<int> holeStarts;
        for (const auto& h : holes) {
            int s = addRing(h, offset, false);
            offset += static_cast<int>(h.size());
            if (s >= 0) holeStarts.push_back(s);
        }

        hashed_ = total > kHashThreshold;
        if (hashed_) {
            double minX = nodes_[0].x, minY = nodes_[0].y, maxX = minX, maxY = minY;
            for (const Node& n : nodes_) {
                minX = std::min(minX, n.x);
                minY = std::min(minY, n.y);
                maxX = std::max(maxX, n.x);
                maxY = std::max(maxY, n.y);
            }
            minX_ = minX;
            minY_ = minY;
            double size = std::max(maxX - minX, maxY - minY);
            invSize_ = size > 0 ? 32767.0 / size : 0;
            if (!(invSize_ > 0) || !std::isfinite(invSize_)) hashed_ = false;
        }

        start = bridgeHoles(start, holeStarts);
        triangles_.reserve(total + 2 * holes.size());
        clipAll(start);
        return std::move(triangles_);
    }

private:
    std::vector<Node> nodes_;
    std::vector<std::array<int, 3>> triangles_;
    bool hashed_ = false;
    long splitBudget_ = kSplitBudget;
    double minX_ = 0, minY_ = 0, invSize_ = 0;

    Node& at(int k) { return nodes_[static_cast<size_t>(k)]; }

    int newNode(double x, double y, int i) {
        Node n;
        n.x = x;
        n.y = y;
        n.i = i;
        nodes_.push_back(n);
        return static_cast<int>(nodes_.size()) - 1;
    }

    void link(int a, int b) {
        at(a).next = b;
        at(b).prev = a;
    }

    // A closed ring of nodes turning the wanted way; -1 for fewer than 3 points.
    int addRing(const std::vector<Point>& pts, int offset, bool counterClockwise) {
        const int n = static_cast<int>(pts.size());
        if (n < 3) return -1;
        double area = 0;
        for (int k = 0; k < n; ++k) {
            const Point& p = pts[static_cast<size_t>(k)];
            const Point& q = pts[static_cast<size_t>((k + 1) % n)];
            area += p.x * q.y - q.x * p.y;
        }
        bool reverse = counterClockwise ? area < 0 : area > 0;
        int first = -1, last = -1;
        for (int k = 0; k < n; ++k) {
            int src = reverse ? n - 1 - k : k;
            const Point& p = pts[static_cast<size_t>(src)];
            int id = newNode(p.x, p.y, offset + src);
            if (first < 0)
                first = id;
            else
                link(last, id);
            last = id;
        }
        link(last, first);
        return first;
    }

    void removeNode(int p) {
        Node& n = at(p);
        at(n.prev).next = n.next;
        at(n.next).prev = n.prev;
        if (n.prevZ >= 0) at(n.prevZ).nextZ = n.nextZ;
        if (n.nextZ >= 0) at(n.nextZ).prevZ = n.prevZ;
    }

    // Forced cuts of degenerate input may turn the wrong way: every triangle
    // is handed out counter-clockwise (or flat).
    void emit(int a, int b, int c) {
        if (orient(at(a), at(b), at(c)) < 0) std::swap(b, c);
        triangles_.push_back({at(a).i, at(b).i, at(c).i});
    }

    // ---- holes ------------------------------------------------------------

    int leftmost(int start) {
        int best = start, p = start;
        do {
            const Node& n = at(p);
            if (n.x < at(best).x || (n.x == at(best).x && n.y < at(best).y)) best = p;
            p = n.next;
        } while (p != start);
        return best;
    }

    // Joins each hole to the ring by a bridge from its leftmost point, holes in
    // order of that point's x: a ray to the left from it then meets only the
    // outer ring or holes already joined.
    int bridgeHoles(int outer, const std::vector<int>& holeStarts) {
        std::vector<int> queue;
        for (int h : holeStarts) queue.push_back(leftmost(h));
        std::sort(queue.begin(), queue.end(), [&](int a, int b) {
            if (at(a).x != at(b).x) return at(a).x < at(b).x;
            return at(a).y < at(b).y;
        });
        for (int h : queue) {
            int m = findBridge(h, outer);
            if (m < 0) m = nearestNode(h, outer); // a hole outside the face: keep its points anyway
            splitRing(m, h);
            outer = m;
        }
        return outer;
    }

    int nearestNode(int h, int start) {
        int best = start, p = start;
        double bestD = std::numeric_limits<double>::infinity();
        do {
            double dx = at(p).x - at(h).x, dy = at(p).y - at(h).y;
            double d = dx * dx + dy * dy;
            if (d < bestD) {
                bestD = d;
                best = p;
            }
            p = at(p).next;
        } while (p != start);
        return best;
    }

    int findBridge(int hole, int start) {
        const double hx = at(hole).x, hy = at(hole).y;
        double qx = -std::numeric_limits<double>::infinity();
        int m = -1;
        int p = start;
        // The nearest edge to the left that runs downwards (the face's inside
        // lies to its right, towards the hole). Its end with the smaller x is
        // the first candidate.
        do {
            const Node& a = at(p);
            const Node& b = at(a.next);
            if (hy <= a.y && hy >= b.y && b.y != a.y) {
                double x = a.x + (hy - a.y) * (b.x - a.x) / (b.y - a.y);
                if (x <= hx && x > qx) {
                    qx = x;
                    m = a.x < b.x ? p : a.next;
                    if (x == hx) return m; // the hole touches the edge
                }
            }
            p = a.next;
        } while (p != start);
        if (m < 0) return -1;

        // A vertex inside the triangle (hole point, ray hit, candidate) would
        // hide the candidate; of those, take the one closest in angle to the ray.
        const int stop = m;
        const double mx = at(m).x, my = at(m).y;
        double tanMin = std::numeric_limits<double>::infinity();
        p = m;
        do {
            const Node& n = at(p);
            if (hx >= n.x && n.x >= mx && hx != n.x && inTriangle(hx, hy, qx, hy, mx, my, n.x, n.y)) {
                double tan = std::abs(hy - n.y) / (hx - n.x);
                if (locallyInside(p, hole) &&
                    (tan < tanMin ||
                     (tan == tanMin && (n.x > at(m).x || (n.x == at(m).x && sectorContainsSector(m, p)))))) {
                    m = p;
                    tanMin = tan;
                }
            }
            p = n.next;
        } while (p != stop);
        return m;
    }

    // Whether the diagonal from a towards b leaves a into the face.
    bool locallyInside(int a, int b) {
        const Node& A = at(a);
        const Node& P = at(A.prev);
        const Node& N = at(A.next);
        const Node& B = at(b);
        if (orient(P, A, N) > 0) return orient(A, B, N) <= 0 && orient(A, P, B) <= 0;
        return orient(A, B, P) > 0 || orient(A, N, B) > 0;
    }

    // Of two nodes at one place, whether p's corner lies inside m's.
    bool sectorContainsSector(int m, int p) {
        return orient(at(at(m).prev), at(m), at(at(p).prev)) > 0 && orient(at(at(p).next), at(m), at(at(m).next)) > 0;
    }

    bool middleInside(int a, int b) {
        const double px = (at(a).x + at(b).x) / 2, py = (at(a).y + at(b).y) / 2;
        bool inside = false;
        int p = a;
        do {
            const Node& u = at(p);
            const Node& v = at(u.next);
            if ((u.y > py) != (v.y > py) && v.y != u.y && px < (v.x - u.x) * (py - u.y) / (v.y - u.y) + u.x)
                inside = !inside;
            p = u.next;
        } while (p != a);
        return inside;
    }

    // Cuts the ring along a–b: a → b stays in one ring, copies a′ and b′ carry
    // the rest (b′ → a′). For a hole b this joins the two rings into one.
    // Returns b′.
    int splitRing(int a, int b) {
        int a2 = newNode(at(a).x, at(a).y, at(a).i);
        int b2 = newNode(at(b).x, at(b).y, at(b).i);
        int an = at(a).next, bp = at(b).prev;
        link(a, b);
        link(a2, an);
        link(b2, a2);
        link(bp, b2);
        return b2;
    }

    // ---- Morton order -----------------------------------------------------

    uint32_t zOrder(double x, double y) const {
        double fx = std::clamp((x - minX_) * invSize_, 0.0, 32767.0);
        double fy = std::clamp((y - minY_) * invSize_, 0.0, 32767.0);
        return spreadBits(static_cast<uint32_t>(fx)) | (spreadBits(static_cast<uint32_t>(fy)) << 1);
    }

    void indexRing(int start) {
        std::vector<int> ring;
        int p = start;
        do {
            at(p).z = zOrder(at(p).x, at(p).y);
            ring.push_back(p);
            p = at(p).next;
        } while (p != start);
        std::sort(ring.begin(), ring.end(),
                  [&](int a, int b) { return at(a).z != at(b).z ? at(a).z < at(b).z : a < b; });
        for (size_t k = 0; k < ring.size(); ++k) {
            at(ring[k]).prevZ = k > 0 ? ring[k - 1] : -1;
            at(ring[k]).nextZ = k + 1 < ring.size() ? ring[k + 1] : -1;
        }
    }

    // ---- ears -------------------------------------------------------------

    // Whether node p keeps ear a, b, c from being cut: a reflex or straight
    // corner inside the triangle or on its border. Copies of the ear's own
    // corners (bridge ends) never do.
    bool blocks(int p, int a, int b, int c) {
        if (p == a || p == b || p == c) return false;
        const Node& P = at(p);
        const Node& A = at(a);
        const Node& B = at(b);
        const Node& C = at(c);
        if (samePlace(P, A) || samePlace(P, B) || samePlace(P, C)) return false;
        return inTriangle(A.x, A.y, B.x, B.y, C.x, C.y, P.x, P.y) && orient(at(P.prev), P, at(P.next)) <= 0;
    }

    bool isEar(int ear) {
        const int a = at(ear).prev, b = ear, c = at(ear).next;
        const Node& A = at(a);
        const Node& B = at(b);
        const Node& C = at(c);
        if (orient(A, B, C) <= 0) return false;
        const double x0 = std::min({A.x, B.x, C.x}), x1 = std::max({A.x, B.x, C.x});
        const double y0 = std::min({A.y, B.y, C.y}), y1 = std::max({A.y, B.y, C.y});
        auto inBox = [&](int p) { return at(p).x >= x0 && at(p).x <= x1 && at(p).y >= y0 && at(p).y <= y1; };
        if (!hashed_) {
            for (int p = C.next; p != a; p = at(p).next)
                if (inBox(p) && blocks(p, a, b, c)) return false;
            return true;
        }
        const uint32_t minZ = zOrder(x0, y0), maxZ = zOrder(x1, y1);
        for (int p = B.prevZ; p >= 0 && at(p).z >= minZ; p = at(p).prevZ)
            if (inBox(p) && blocks(p, a, b, c)) return false;
        for (int p = B.nextZ; p >= 0 && at(p).z <= maxZ; p = at(p).nextZ)
            if (inBox(p) && blocks(p, a, b, c)) return false;
        return true;
    }

    void clipAll(int start) {
        std::vector<int> work{start};
        while (!work.empty()) {
            int ring = work.back();
            work.pop_back();
            if (hashed_) indexRing(ring);
            clipRing(ring, work);
        }
    }

    void clipRing(int ear, std::vector<int>& work) {
        int stop = ear;
        while (at(ear).prev != at(ear).next) {
            const int prev = at(ear).prev, next = at(ear).next;
            if (isEar(ear)) {
                emit(prev, ear, next);
                removeNode(ear);
                // Going on two nodes further gives fewer slivers. Where that
                // node is no ear but the one right after the cut is (a long
                // flat run, as along a rack's teeth, whose only ears fan out
                // from its end), that one is cut next: walking on would go
                // round the whole ring for every triangle.
                ear = !isEar(at(next).next) && isEar(next) ? next : at(next).next;
                stop = ear;
                continue;
            }
            ear = next;
            if (ear != stop) continue;
            // No ear left: split along a diagonal, or cut a corner regardless.
            if (auto d = findDiagonal(ear)) {
                int c = splitRing(d->first, d->second);
                work.push_back(d->first);
                work.push_back(c);
                return;
            }
            ear = forceCut(ear);
            stop = ear;
        }
    }

    bool crossesRing(int a, int b, long& budget) {
        const int ai = at(a).i, bi = at(b).i;
        int p = a;
        do {
            const Node& u = at(p);
            const Node& v = at(u.next);
            --budget;
            if (u.i != ai && v.i != ai && u.i != bi && v.i != bi && segmentsMeet(u, v, at(a), at(b))) return true;
            p = u.next;
        } while (p != a);
        return false;
    }

    bool validDiagonal(int a, int b, long& budget) {
        const Node& A = at(a);
        const Node& B = at(b);
        if (at(A.next).i == B.i || at(A.prev).i == B.i) return false;
        if (crossesRing(a, b, budget)) return false;
        if (locallyInside(a, b) && locallyInside(b, a) && middleInside(a, b) &&
            (orient(at(A.prev), A, at(B.prev)) != 0 || orient(A, at(B.prev), B) != 0))
            return true;
        // Two copies of one point, both reflex: the place where rings touch.
        return samePlace(A, B) && orient(at(A.prev), A, at(A.next)) < 0 && orient(at(B.prev), B, at(B.next)) < 0;
    }

    std::optional<std::pair<int, int>> findDiagonal(int start) {
        long& budget = splitBudget_;
        if (budget < 0) return std::nullopt;
        int a = start;
        do {
            for (int b = at(at(a).next).next; b != at(a).prev; b = at(b).next) {
                if (at(a).i != at(b).i && validDiagonal(a, b, budget)) return std::make_pair(a, b);
                if (budget < 0) return std::nullopt;
            }
            a = at(a).next;
        } while (a != start);
        return std::nullopt;
    }

    // The last resort: cut the corner at a zero-length edge if there is one,
    // else the most convex corner. Returns the node to go on from.
    int forceCut(int start) {
        int best = start;
        double bestTurn = -std::numeric_limits<double>::infinity();
        int p = start;
        do {
            const Node& n = at(p);
            if (samePlace(n, at(n.prev)) || samePlace(n, at(n.next))) {
                best = p;
                break;
            }
            double t = orient(at(n.prev), n, at(n.next));
            if (t > bestTurn) {
                bestTurn = t;
                best = p;
            }
            p = n.next;
        } while (p != start);
        const int prev = at(best).prev, next = at(best).next;
        emit(prev, best, next);
        removeNode(best);
        return next;
    }
};

} // namespace

double ringArea(const std::vector<Point>& ring) {
    double a = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Point& u = ring[i];
        const Point& v = ring[(i + 1) % ring.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

std::vector<std::array<int, 3>> triangulateFace(const std::vector<Point>& outer,
                                                const std::vector<std::vector<Point>>& holes) {
    return Triangulator().run(outer, holes);
}

} // namespace cogsmith
