// Vectors in space for the crossed-axis pairs' geometry: the bevel gears'
// cones and apexes, the tooth contact and its forces. Plain triples with the
// few operations the pair calculations need; no unit is implied.
//
// The operations live in their own namespace, brought in by `using namespace
// space;` inside a source file, so that they never meet the 3D view's own
// vector type.
#pragma once

#include <array>
#include <cmath>

namespace cogsmith::space {

using Vec = std::array<double, 3>;

inline Vec operator+(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec operator-(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec operator*(double s, const Vec& a) { return {s * a[0], s * a[1], s * a[2]}; }
inline double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double norm(const Vec& a) { return std::sqrt(dot(a, a)); }
// The unit vector along a; a itself when it has no length.
inline Vec unit(const Vec& a) {
    const double n = norm(a);
    return n > 0 ? (1 / n) * a : a;
}
// v turned by `angle` about the unit vector `axis` (right-handed).
inline Vec turnAbout(const Vec& axis, double angle, const Vec& v) {
    const double c = std::cos(angle), s = std::sin(angle);
    return c * v + s * cross(axis, v) + ((1 - c) * dot(axis, v)) * axis;
}

} // namespace cogsmith::space
