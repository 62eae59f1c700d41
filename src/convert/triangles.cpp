/*
 * Cuts one polygon into n - 2 triangles by projecting it on a coordinate plane and clipping
 * corners from a shrinking ring. The projection only decides which corner to clip; the triangles
 * carry the object's own vertex indices, and no vertex is added. The polygon must have at least
 * three corners.
 */
#include "convert/triangles.hpp"

#include <cmath>

namespace tolvaran::convert {

namespace {

struct point2 {
    double u;
    double v;
};

// Twice the signed area of a, b, c, positive when they turn counter-clockwise: (0,0), (1,0), (0,1)
// gives 1.
double cross(const point2& a, const point2& b, const point2& c) {
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// Expects a counter-clockwise triangle; points on its edges count as inside.
bool inside(const point2& p, const point2& a, const point2& b, const point2& c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

}  // namespace

void triangulate(const object& o, std::size_t p, std::vector<std::array<std::uint32_t, 3>>& out) {
    const std::uint32_t first = o.polygon_start[p];
    const std::size_t n = o.polygon_size(p);
    const auto at = [&](std::size_t k, std::size_t c) {
        return o.xyz[std::size_t{3} * o.indices[first + k] + c];
    };
    if (n == 3) {
        out.push_back({o.indices[first], o.indices[first + 1], o.indices[first + 2]});
        return;
    }
    // Newell's normal: its largest component names the plane to project on.
    double normal[3] = {0, 0, 0};
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t next = (k + 1) % n;
        normal[0] += (at(k, 1) - at(next, 1)) * (at(k, 2) + at(next, 2));
        normal[1] += (at(k, 2) - at(next, 2)) * (at(k, 0) + at(next, 0));
        normal[2] += (at(k, 0) - at(next, 0)) * (at(k, 1) + at(next, 1));
    }
    std::size_t drop = 0;
    for (std::size_t c = 1; c < 3; ++c) {
        // Dropping the largest component keeps the projected area largest. Ties keep the earlier
        // axis, and a zero normal drops axis 0.
        if (std::fabs(normal[c]) > std::fabs(normal[drop])) {
            drop = c;
        }
    }
    // Taken in cyclic order, the axes keep the winding for a positive normal: dropping 2 gives 0
    // and 1, dropping 1 gives 2 and 0.
    const std::size_t a = (drop + 1) % 3;
    const std::size_t b = (drop + 2) % 3;
    // Seen along the normal, the projection winds counter-clockwise.
    const bool flip = normal[drop] < 0;
    std::vector<point2> points(n);
    for (std::size_t k = 0; k < n; ++k) {
        // Negating one axis mirrors a clockwise projection, so that a positive cross means a
        // convex corner below.
        points[k] = {at(k, a), flip ? -at(k, b) : at(k, b)};
    }
    std::vector<std::size_t> ring(n);
    for (std::size_t k = 0; k < n; ++k) {
        ring[k] = k;
    }
    // Counts the corners refused since the last clip, which bounds the search.
    std::size_t guard = 0;
    std::size_t k = 0;
    while (ring.size() > 3) {
        const std::size_t m = ring.size();
        const std::size_t i0 = ring[(k + m - 1) % m];
        const std::size_t i1 = ring[k % m];
        const std::size_t i2 = ring[(k + 1) % m];
        // Strictly positive, so straight corners are no ears either.
        bool ear = cross(points[i0], points[i1], points[i2]) > 0;
        for (std::size_t j = 0; ear && j < m; ++j) {
            const std::size_t q = ring[j];
            // Compares positions in the polygon, not vertices: a vertex listed twice is still
            // tested, and blocks the ear it touches.
            if (q != i0 && q != i1 && q != i2 &&
                inside(points[q], points[i0], points[i1], points[i2])) {
                ear = false;
            }
        }
        // A polygon with no ear left (degenerate, or not simple) is fanned
        // from here on.
        if (ear || guard > m) {
            out.push_back({o.indices[first + i0], o.indices[first + i1], o.indices[first + i2]});
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k % m));
            guard = 0;
            // k now names the corner after the clipped one, or wraps to 0 if that was last.
            k = k % ring.size();
        } else {
            ++guard;
            k = (k + 1) % m;
        }
    }
    out.push_back(
        {o.indices[first + ring[0]], o.indices[first + ring[1]], o.indices[first + ring[2]]});
}

}  // namespace tolvaran::convert
