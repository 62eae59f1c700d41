#include "check/analysis.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "check/volume_sign.hpp"
#include "text/quote.hpp"

namespace tolvaran::check {
namespace {

struct vec3 {
    double x, y, z;
};

vec3 operator-(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vec3 cross(const vec3& a, const vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm1(const vec3& a) { return std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z); }

std::string number_text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

std::string count_text(std::size_t n) { return grouped(static_cast<std::uint64_t>(n)); }

class analysis {
public:
    analysis(parsed_object& object, analysis_scratch& scratch, object_summary& summary)
        : o_(object), s_(scratch), summary_(summary) {}

    void run();

private:
    [[nodiscard]] vec3 vertex(std::uint32_t i) const {
        const double* v = o_.xyz.data() + std::size_t{3} * i;
        return {v[0], v[1], v[2]};
    }
    [[nodiscard]] std::uint32_t polygon_size(std::size_t p) const {
        return o_.polygon_start[p + 1] - o_.polygon_start[p];
    }
    [[nodiscard]] const std::uint16_t* polygon_indices(std::size_t p) const {
        return o_.indices.data() + o_.polygon_start[p];
    }
    template <typename message_fn>
    void warn_polygon(finding_code code, std::size_t p, message_fn&& message) {
        if (o_.findings.admit(code)) {
            o_.findings.keep({code, o_.polygon_line[p], o_.polygon_column[p], o_.index,
                              static_cast<std::int64_t>(p), -1, 0, message()});
        }
    }
    template <typename message_fn>
    void warn_object(finding_code code, message_fn&& message) {
        if (o_.findings.admit(code)) {
            o_.findings.keep({code, o_.line, o_.column, o_.index, -1, -1, 0, message()});
        }
    }
    // A part's finding: on the object line for an object of one part, else
    // on the line of the part's first polygon.
    template <typename message_fn>
    void warn_part(finding_code code, const part_facts& part, bool alone, message_fn&& message) {
        if (alone) {
            warn_object(code, message);
        } else {
            warn_polygon(code, part.first_polygon, message);
        }
    }
    template <typename message_fn>
    void warn_vertex(finding_code code, std::size_t v, message_fn&& message) {
        if (o_.findings.admit(code)) {
            o_.findings.keep({code, o_.vertex_line[v], o_.vertex_column[v], o_.index, -1,
                              static_cast<std::int64_t>(v), 0, message()});
        }
    }

    void bounds_and_surfaces();
    void polygons_alone();
    void check_planar(std::size_t p, const std::uint16_t* idx, std::uint32_t n);
    template <typename edge_fn>
    void for_each_edge(std::size_t p, edge_fn&& each) const;
    void count_edges(std::size_t p);
    void edges();
    void orient(std::size_t polygons);
    std::uint32_t find(std::uint32_t x, std::uint8_t& turned);
    void join(std::uint32_t a, std::uint32_t b, std::uint8_t turned);
    void judge_parts();
    void judge_part(std::size_t i);
    std::size_t part_fan(std::size_t i, bool listing);
    bool is_cavity(std::size_t inner);
    void part_box(std::size_t i);
    static bool closed_facing(const part_facts& part, facing faces);
    [[nodiscard]] std::string subject(const part_facts& part, bool alone) const;
    void unused_vertices();
    void duplicate_vertices();

    parsed_object& o_;
    analysis_scratch& s_;
    object_summary& summary_;
    bool some_far_from_one_ = true;  // some coordinate may need scaling for the planarity bound
    std::size_t half_edges_ = 0;     // between distinct vertices, counted by polygons_alone()
};

void analysis::run() {
    summary_.index = o_.index;
    summary_.name = o_.name;
    summary_.line = o_.line;
    summary_.vertices = o_.vertex_count();
    summary_.polygons = o_.polygon_count();
    summary_.complete = o_.complete;
    summary_.analysed = o_.complete && !o_.has_errors;
    bounds_and_surfaces();
    if (!summary_.analysed) {
        return;
    }
    polygons_alone();
    edges();
    unused_vertices();
    duplicate_vertices();
}

void analysis::bounds_and_surfaces() {
    // Kept in locals while the vertices are read, which the summary's
    // fields (seen through a reference) would not be.
    bool has_bounds = false;
    double low[3] = {0, 0, 0};
    double high[3] = {0, 0, 0};
    bool far_from_one = false;
    for (std::size_t v = 0; v < o_.vertex_count(); ++v) {
        const double* p = o_.xyz.data() + 3 * v;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
            far_from_one = true;
            continue;
        }
        for (std::size_t c = 0; c < 3; ++c) {
            low[c] = has_bounds ? std::min(low[c], p[c]) : p[c];
            high[c] = has_bounds ? std::max(high[c], p[c]) : p[c];
            const double size = std::fabs(p[c]);
            far_from_one = far_from_one || size > 0x1p100 || (size > 0 && size < 0x1p-100);
        }
        has_bounds = true;
    }
    // Without a coordinate beyond 2^100 or a nonzero one below 2^-100, no
    // polygon's coordinates are scaled for the planarity bound.
    some_far_from_one_ = far_from_one;
    summary_.has_bounds = has_bounds;
    std::copy(low, low + 3, summary_.low);
    std::copy(high, high + 3, summary_.high);
    if (s_.surface_count.size() != 65536) {
        s_.surface_count.assign(65536, 0);
    }
    s_.surface_used.clear();
    // Counted a run of one value at a time (a writer gives most polygons
    // of an object the same), so that one count is not added to at every
    // polygon. A refused value is not the file's: left out, not counted
    // as 0.
    std::uint16_t run_value = 0;
    std::size_t run = 0;
    const auto count_run = [&] {
        if (run > 0) {
            if (s_.surface_count[run_value] == 0) {
                s_.surface_used.push_back(run_value);
            }
            s_.surface_count[run_value] =
                static_cast<std::uint16_t>(s_.surface_count[run_value] + run);
        }
    };
    auto unread = o_.unread_surface.begin();
    for (std::size_t p = 0; p < o_.surface.size(); ++p) {
        if (unread != o_.unread_surface.end() && *unread == p) {
            ++unread;
            continue;
        }
        if (run > 0 && o_.surface[p] == run_value) {
            ++run;
            continue;
        }
        count_run();
        run_value = o_.surface[p];
        run = 1;
    }
    count_run();
    std::sort(s_.surface_used.begin(), s_.surface_used.end());
    summary_.surfaces.clear();
    for (const std::uint16_t value : s_.surface_used) {
        summary_.surfaces.emplace_back(value, s_.surface_count[value]);
        s_.surface_count[value] = 0;
    }
}

// Degenerate and non-planar polygons, one polygon at a time. A polygon's
// vertices count once each (a writer may repeat the first at the end, or a
// vertex twice in a row), in the order they first appear. While each
// polygon is at hand, its vertices are marked used and its edges counted
// for edges().
void analysis::polygons_alone() {
    constexpr std::uint32_t small_polygon = 8;
    s_.seen_in.assign(o_.vertex_count(), 0);
    s_.used.assign(o_.vertex_count(), 0);
    s_.edge_start.assign(o_.vertex_count() + 1, 0);
    s_.has_edge.assign(o_.polygon_count(), 0);
    half_edges_ = 0;
    for (std::size_t p = 0; p < o_.polygon_count(); ++p) {
        const std::uint16_t* idx = polygon_indices(p);
        const std::uint32_t n = polygon_size(p);
        count_edges(p);
        bool repeated = n > small_polygon;
        for (std::uint32_t k = 1; k < n && !repeated; ++k) {
            for (std::uint32_t j = 0; j < k; ++j) {
                repeated = repeated || idx[j] == idx[k];
            }
        }
        // Most polygons have a few vertices, each once: judged as they are.
        const std::uint16_t* corners = idx;
        std::uint32_t count = n;
        if (repeated) {
            s_.corners.clear();
            if (n <= small_polygon) {
                // Compared with the kept ones, rather than marked in a
                // table as large as the object.
                for (std::uint32_t k = 0; k < n; ++k) {
                    if (std::find(s_.corners.begin(), s_.corners.end(), idx[k]) ==
                        s_.corners.end()) {
                        s_.corners.push_back(idx[k]);
                    }
                }
            } else {
                const auto mark = static_cast<std::uint16_t>(p + 1);
                for (std::uint32_t k = 0; k < n; ++k) {
                    if (s_.seen_in[idx[k]] != mark) {
                        s_.seen_in[idx[k]] = mark;
                        s_.corners.push_back(idx[k]);
                    }
                }
            }
            corners = s_.corners.data();
            count = static_cast<std::uint32_t>(s_.corners.size());
        }
        if (count < 3) {
            warn_polygon(finding_code::degenerate_polygon, p, [&] {
                return say(phrase::degenerate_polygon, {{"polygon", count_text(p)}});
            });
        } else if (count >= 4) {
            check_planar(p, corners, count);
        }
    }
}

// A polygon is planar when its vertices lie in one plane; a writer that
// rounds or truncates its coordinates moves each by less than the place
// value q of the last digit it writes: 1 for an object written in whole
// numbers (the tool truncates toward zero), else the coarsest place value
// among its coordinates with a point or an exponent (a writer of "0" and
// "12" beside "1.25" dropped zeros it knew). Each four vertices a, b, c, d of a planar polygon
// (here the first and three consecutive others) are coplanar, so their
// tetrahedron's V = det(b - a, c - a, d - a) is 0 before the writer moved
// them. Expanding V around the written points, with each coordinate moved
// by less than q and u, v, w the written b - a, c - a, d - a:
//   |V| < q (|g_a|1 + |g_b|1 + |g_c|1 + |g_d|1)        first order
//       + 8 q^2 (|u|1 + |v|1 + |w|1)                    second order
//       + 48 q^3                                        third order
// where g_x is V's gradient at x (g_d = u x v, g_c = w x u, g_b = v x w,
// g_a = -(g_b + g_c + g_d)), since each edge vector moves by less than 2q
// per coordinate and a cross product of two such moves by less than 8q^2
// per coordinate. Every quadrilateral the tool writes is planar before its
// coordinates are truncated (two points of a ring at one height, the same
// azimuths on the next ring), so none exceeds this bound, at any radius or
// shape: it is an upper bound, not an estimate. The bound grows with the
// polygon only as truncation's effect does, so a vertex a few units off a
// large face still shows. The products of whole numbers below 2^17 are
// exact in a double; for other coordinates a relative 1e-12 of the terms
// covers the arithmetic's rounding, and q carries 1e-9 for the tool's own
// rounding of a product before it truncates.
void analysis::check_planar(std::size_t p, const std::uint16_t* idx, std::uint32_t n) {
    // Every term of the bound is of degree 3 in the coordinates and q, so
    // coordinates far from 1 are scaled by a power of two (exactly) into a
    // range where no product overflows or underflows.
    double largest = 0;
    for (std::uint32_t k = 0; k < n && some_far_from_one_; ++k) {
        const vec3 x = vertex(idx[k]);
        largest = std::max({largest, std::fabs(x.x), std::fabs(x.y), std::fabs(x.z)});
    }
    double scale = 1;
    if (largest > 0x1p100 || (largest > 0 && largest < 0x1p-100)) {
        int exponent = 0;
        std::frexp(largest, &exponent);
        scale = std::ldexp(1.0, -exponent);
    }
    const auto scaled = [&](std::uint16_t i) {
        const vec3 x = vertex(i);
        return vec3{x.x * scale, x.y * scale, x.z * scale};
    };
    const double written_q = o_.whole_only ? 1.0 : o_.coarsest;
    const vec3 a = scaled(idx[0]);
    for (std::uint32_t k = 3; k < n; ++k) {
        const vec3 b = scaled(idx[k - 2]);
        const vec3 c = scaled(idx[k - 1]);
        const vec3 d = scaled(idx[k]);
        const vec3 u = b - a;
        const vec3 v = c - a;
        const vec3 w = d - a;
        const vec3 g_d = cross(u, v);
        const vec3 g_c = cross(w, u);
        const vec3 g_b = cross(v, w);
        const vec3 g_a = {-(g_b.x + g_c.x + g_d.x), -(g_b.y + g_c.y + g_d.y),
                          -(g_b.z + g_c.z + g_d.z)};
        const double volume = dot(w, g_d);
        const double q = (1 + 1e-9) * written_q * scale;
        // The first order alone is no more than the bound (the other terms
        // are not negative), and most polygons are within it.
        const double first_order = q * (norm1(g_a) + norm1(g_b) + norm1(g_c) + norm1(g_d));
        if (std::fabs(volume) <= first_order) {
            continue;
        }
        const double edges1 = norm1(u) + norm1(v) + norm1(w);
        const double bound = first_order + 8 * q * q * edges1 + 48 * q * q * q +
                             1e-12 * norm1(u) * norm1(v) * norm1(w);
        if (std::fabs(volume) <= bound) {
            continue;
        }
        // The least move of every coordinate, to first order, that would
        // make the four coplanar: what the message gives as "off".
        const double off =
            std::fabs(volume) / (norm1(g_a) + norm1(g_b) + norm1(g_c) + norm1(g_d)) / scale;
        warn_polygon(finding_code::not_planar, p, [&] {
            if (written_q <= 1 + 1e-6 && written_q >= 1 - 1e-6) {
                return say(phrase::not_planar_whole,
                           {{"polygon", count_text(p)}, {"off", number_text(off)}});
            }
            return say(phrase::not_planar_rounded, {{"polygon", count_text(p)},
                                                    {"off", number_text(off)},
                                                    {"step", number_text(written_q)}});
        });
        return;
    }
}

// What the edges of a polygon are to the object, by the worst of them:
// each shared by it and one other polygon, one on the border (no other
// polygon has it), or one tangled (three or more uses, or used twice by
// one polygon).
enum edge_kind : std::uint8_t { shared_edges, border_edge, tangled_edge };

constexpr std::uint32_t no_vertex = 0xFFFFFFFFU;

// Calls `each(a, b)` for every edge of polygon p, from vertex a to vertex
// b, leaving out the steps from a vertex to itself.
template <typename edge_fn>
void analysis::for_each_edge(std::size_t p, edge_fn&& each) const {
    const std::uint16_t* idx = polygon_indices(p);
    const std::uint32_t n = polygon_size(p);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint16_t a = idx[k];
        const std::uint16_t b = idx[k + 1 == n ? 0 : k + 1];
        if (a != b) {
            each(a, b);
        }
    }
}

// Every edge is matched with the other polygons that use it. An object is
// closed when it has edges and each belongs to exactly two polygons, each
// of which runs along it once; two polygons that share an edge agree in
// winding when they run along it in opposite directions. Half-edges are
// bucketed by their lower vertex (a counting sort, so the whole matching
// is linear); each is one 32-bit word: the higher vertex, the polygon and
// the direction. The polygons are walked twice, to count and to place,
// rather than the half-edges kept between the two.
// Polygon p's half-edges, counted by their lower vertex, and its vertices
// marked used: for every step, 0 for one from a vertex to itself, so that
// the count takes no branch on the data.
void analysis::count_edges(std::size_t p) {
    const std::uint16_t* idx = polygon_indices(p);
    const std::uint32_t n = polygon_size(p);
    const std::size_t before = half_edges_;
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint16_t a = idx[k == 0 ? n - 1 : k - 1];
        const std::uint16_t b = idx[k];
        const std::uint32_t kept = a != b ? 1U : 0U;
        s_.edge_start[std::min(a, b) + 1U] += kept;
        half_edges_ += kept;
        s_.used[b] = 1;
    }
    s_.has_edge[p] = half_edges_ > before ? 1 : 0;
}

void analysis::edges() {
    const std::size_t vertices = o_.vertex_count();
    const std::size_t polygons = o_.polygon_count();
    const std::size_t total = half_edges_;  // counted by polygons_alone()
    for (std::size_t v = 0; v < vertices; ++v) {
        s_.edge_start[v + 1] += s_.edge_start[v];
    }
    s_.edges.resize(total);
    s_.bucket_fill.assign(s_.edge_start.begin(), s_.edge_start.end() - 1);
    for (std::size_t p = 0; p < polygons; ++p) {
        const std::uint16_t* idx = polygon_indices(p);
        const std::uint32_t n = polygon_size(p);
        const std::uint32_t owner = static_cast<std::uint32_t>(p) << 1U;
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint16_t a = idx[k == 0 ? n - 1 : k - 1];
            const std::uint16_t b = idx[k];
            if (a != b) {
                const std::uint16_t low = std::min(a, b);
                s_.edges[s_.bucket_fill[low]++] =
                    static_cast<std::uint32_t>(std::max(a, b)) << 16U | owner | (a > b ? 1U : 0U);
            }
        }
    }

    s_.parent.resize(polygons);
    s_.parity.assign(polygons, 0);
    s_.part_size.assign(polygons, 1);
    s_.edge_kind.assign(polygons, shared_edges);
    s_.border_vertex.assign(polygons, no_vertex);
    for (std::size_t p = 0; p < polygons; ++p) {
        s_.parent[p] = static_cast<std::uint16_t>(p);
    }
    std::size_t open_polygon = polygons;  // the first polygon with an edge not shared
    std::uint16_t open_low = 0;
    std::uint16_t open_high = 0;
    std::size_t open_polygons = 0;  // how many polygons that edge belongs to
    std::size_t open_uses = 0;
    for (std::size_t v = 0; v < vertices && total > 0; ++v) {
        std::uint32_t* first = s_.edges.data() + s_.edge_start[v];
        std::uint32_t* last = s_.edges.data() + s_.edge_start[v + 1];
        // A vertex has a handful of edges: sorted in place, four (the most
        // common count, two edges to higher vertices) by a network without
        // branches, others by insertion.
        const auto count = static_cast<std::size_t>(last - first);
        if (count == 4) {
            const auto order = [&](std::size_t i, std::size_t j) {
                const std::uint32_t x = first[i];
                const std::uint32_t y = first[j];
                first[i] = std::min(x, y);
                first[j] = std::max(x, y);
            };
            order(0, 1);
            order(2, 3);
            order(0, 2);
            order(1, 3);
            order(1, 2);
        }
        for (std::size_t i = 1; i < count && count != 4; ++i) {
            const std::uint32_t held = first[i];
            std::size_t to = i;
            while (to > 0 && first[to - 1] > held) {
                first[to] = first[to - 1];
                --to;
            }
            first[to] = held;
        }
        const auto polygon_of = [](std::uint32_t e) { return (e & 0xFFFFU) >> 1U; };
        // Most often the four are two edges, each shared by two polygons:
        // joined without walking the groups.
        if (count == 4 && first[0] >> 16U == first[1] >> 16U &&
            first[2] >> 16U == first[3] >> 16U && first[1] >> 16U != first[2] >> 16U &&
            polygon_of(first[0]) != polygon_of(first[1]) &&
            polygon_of(first[2]) != polygon_of(first[3])) {
            for (const std::uint32_t* e = first; e < last; e += 2) {
                const auto turned = static_cast<std::uint8_t>((e[0] & 1U) == (e[1] & 1U));
                join(polygon_of(e[0]), polygon_of(e[1]), turned);
            }
            continue;
        }
        for (std::uint32_t* e = first; e < last;) {
            std::uint32_t* group_end = e + 1;
            std::size_t owners = 1;  // sorted, so one polygon's uses are side by side
            while (group_end < last && (*group_end >> 16U) == (*e >> 16U)) {
                owners += polygon_of(*group_end) != polygon_of(group_end[-1]) ? 1U : 0U;
                ++group_end;
            }
            const auto uses = static_cast<std::size_t>(group_end - e);
            if (uses == 2 && owners == 2) {
                // Run the same way along it: one of the two is turned.
                const auto turned = static_cast<std::uint8_t>((e[0] & 1U) == (e[1] & 1U));
                join(polygon_of(e[0]), polygon_of(e[1]), turned);
            } else {
                const std::uint8_t kind = uses == 1 ? border_edge : tangled_edge;
                for (const std::uint32_t* use = e; use < group_end; ++use) {
                    const std::uint32_t q = polygon_of(*use);
                    s_.edge_kind[q] = std::max(s_.edge_kind[q], kind);
                    if (kind == border_edge && s_.border_vertex[q] == no_vertex) {
                        s_.border_vertex[q] = static_cast<std::uint32_t>(v);
                    }
                }
                const std::size_t p = polygon_of(e[0]);  // the lowest in the group
                if (p < open_polygon) {
                    open_polygon = p;
                    open_low = static_cast<std::uint16_t>(v);
                    open_high = static_cast<std::uint16_t>(*e >> 16U);
                    open_polygons = owners;
                    open_uses = uses;
                }
            }
            e = group_end;
        }
    }
    summary_.closed = total > 0 && open_polygon == polygons;
    if (polygons == 0) {
        warn_object(finding_code::not_closed, [&] {
            return say(phrase::no_polygons, {{"name", quote_name(o_.name)}});
        });
    } else if (total == 0) {
        warn_object(finding_code::not_closed, [&] {
            return say(phrase::no_edges, {{"name", quote_name(o_.name)}});
        });
    } else if (open_polygon < polygons) {
        warn_polygon(finding_code::not_closed, open_polygon, [&] {
            const std::string runs =
                open_uses == open_polygons
                    ? std::string()
                    : say(open_polygons == 1 ? phrase::which_runs : phrase::which_run,
                          {{"uses", count_text(open_uses)}});
            return say(phrase::open_edge, {{"name", quote_name(o_.name)},
                                           {"low", std::to_string(open_low)},
                                           {"high", std::to_string(open_high)},
                                           {"polygon", count_text(open_polygon)},
                                           {"count", count_text(open_polygons)},
                                           {"runs", runs}});
        });
    }
    orient(polygons);
    judge_parts();
}

std::uint32_t analysis::find(std::uint32_t x, std::uint8_t& turned) {
    std::uint32_t root = x;
    std::uint8_t to_root = 0;
    while (s_.parent[root] != root) {
        to_root ^= s_.parity[root];
        root = s_.parent[root];
    }
    // Every polygon on the way now points at the root directly.
    std::uint8_t here = to_root;
    while (x != root) {
        const std::uint32_t next = s_.parent[x];
        const std::uint8_t step = s_.parity[x];
        s_.parent[x] = static_cast<std::uint16_t>(root);
        s_.parity[x] = here;
        here ^= step;
        x = next;
    }
    turned = to_root;
    return root;
}

void analysis::join(std::uint32_t a, std::uint32_t b, std::uint8_t turned) {
    std::uint8_t ta = 0;
    std::uint8_t tb = 0;
    std::uint32_t ra = find(a, ta);
    std::uint32_t rb = find(b, tb);
    if (ra == rb) {
        return;  // a loop: the first winding found stands
    }
    if (s_.part_size[ra] < s_.part_size[rb]) {
        std::swap(ra, rb);
    }
    s_.parent[rb] = static_cast<std::uint16_t>(ra);
    s_.parity[rb] = static_cast<std::uint8_t>(ta ^ tb ^ turned);
    s_.part_size[ra] = static_cast<std::uint16_t>(s_.part_size[ra] + s_.part_size[rb]);
}

// Within each connected part, the polygons of the smaller winding are the
// reversed ones; on a tie, those that differ from the part's first polygon.
// The first pass finds every polygon's root, and so leaves each pointing at
// it directly with its winding relative to it: after it, a polygon's parent
// is its root and its parity its turn. It also numbers the parts in the
// order of their first polygons and counts theirs, so that the second pass
// both decides each polygon's winding and lists it under its part.
void analysis::orient(std::size_t polygons) {
    constexpr std::uint16_t none = 0xFFFFU;
    s_.part_turned.assign(polygons, 0);
    s_.reversed.assign(polygons, 0);
    s_.first_winding.resize(polygons);
    s_.part_of.assign(polygons, none);
    s_.polygon_part.resize(polygons);
    s_.parts.clear();
    for (std::size_t p = 0; p < polygons; ++p) {
        std::uint8_t turned = 0;
        const std::uint32_t root = find(static_cast<std::uint32_t>(p), turned);
        s_.part_turned[root] = static_cast<std::uint16_t>(s_.part_turned[root] + turned);
        if (s_.part_of[root] == none) {
            s_.part_of[root] = static_cast<std::uint16_t>(s_.parts.size());
            s_.first_winding[root] = turned;
            part_facts fresh;
            fresh.first_polygon = static_cast<std::uint32_t>(p);
            fresh.border_vertex = no_vertex;
            s_.parts.push_back(fresh);
        }
        const std::uint32_t part = s_.part_of[root];
        s_.polygon_part[p] = static_cast<std::uint16_t>(part);
        ++s_.parts[part].polygons;
    }
    s_.part_start.assign(s_.parts.size() + 1, 0);
    for (std::size_t i = 0; i < s_.parts.size(); ++i) {
        s_.part_start[i + 1] = s_.part_start[i] + s_.parts[i].polygons;
    }
    s_.by_part.resize(polygons);
    s_.bucket_fill.assign(s_.part_start.begin(), s_.part_start.end() - 1);
    for (std::size_t p = 0; p < polygons; ++p) {
        const std::uint8_t turned = s_.parity[p];
        const std::uint32_t root = s_.parent[p];
        const std::uint32_t size = s_.part_size[root];
        const std::uint32_t turned_count = s_.part_turned[root];
        std::uint8_t majority = 0;
        if (2 * turned_count > size) {
            majority = 1;
        } else if (2 * turned_count == size) {
            majority = s_.first_winding[root];
        }
        if (turned != majority) {
            s_.reversed[p] = 1;
            warn_polygon(finding_code::reversed_face, p, [&] {
                return say(phrase::reversed_face, {{"polygon", count_text(p)}});
            });
        }
        const std::uint32_t part = s_.polygon_part[p];
        part_facts& facts = s_.parts[part];
        facts.reversed += s_.reversed[p];
        facts.edges = std::max(facts.edges, s_.edge_kind[p]);
        facts.border_vertex = std::min(facts.border_vertex, s_.border_vertex[p]);
        facts.has_edges = facts.has_edges || s_.has_edge[p] != 0;
        s_.by_part[s_.bucket_fill[part]++] = static_cast<std::uint16_t>(p);
    }
}

// Each connected part is judged alone: its facing from the sign of its
// volume, measured from a vertex of its own (so that no position or size
// cancels the terms) and decided exactly. A closed part is measured from
// its first polygon's first vertex. An open part whose polygons all agree
// in winding and whose open edges each belong to one polygon is measured
// from the lowest vertex of its border: that is the volume of the part
// closed by a fan from that vertex across each hole, so its sign says
// which side its viewers show. A closed part facing inward one of whose
// vertices lies inside a closed part facing outward is a cavity: a hollow
// shell's inner wall, as it should be. orient() has found the parts.
void analysis::judge_parts() {
    std::size_t with_edges = 0;
    for (part_facts& part : s_.parts) {
        with_edges += part.has_edges ? 1 : 0;
    }
    s_.listed_in.assign(o_.vertex_count(), 0);
    s_.relative.resize(3 * o_.vertex_count());
    for (std::size_t i = 0; i < s_.parts.size(); ++i) {
        judge_part(i);
    }
    // Cavities: a closed part facing inward inside a closed one facing
    // outward.
    const bool some_inward =
        std::any_of(s_.parts.begin(), s_.parts.end(),
                    [&](const part_facts& part) { return closed_facing(part, facing::inward); });
    for (std::size_t i = 0; i < s_.parts.size() && some_inward && s_.parts.size() > 1; ++i) {
        if (closed_facing(s_.parts[i], facing::outward)) {
            part_box(i);
        }
    }
    for (std::size_t i = 0; i < s_.parts.size() && some_inward; ++i) {
        if (closed_facing(s_.parts[i], facing::inward)) {
            s_.parts[i].cavity = is_cavity(i);
        }
    }
    bool inward = false;
    bool outward = false;
    for (const part_facts& part : s_.parts) {
        const bool alone = with_edges == 1;
        if (part.faces == facing::inward && !part.cavity) {
            inward = true;
            warn_part(finding_code::faces_inward, part, alone, [&] {
                return say(part.edges == shared_edges ? phrase::faces_inward : phrase::shows_inside,
                           {{"subject", subject(part, alone)}});
            });
        } else if (part.faces == facing::outward) {
            outward = true;
        } else if (part.faces == facing::flat) {
            warn_part(finding_code::no_volume, part, alone, [&] {
                return say(phrase::no_volume, {{"subject", subject(part, alone)}});
            });
        }
    }
    if (inward) {
        summary_.faces = facing::inward;
    } else if (outward) {
        summary_.faces = facing::outward;
    } else if (summary_.closed) {
        summary_.faces = facing::flat;
    }
}

// A part's polygons as the triangles of their fans, reversed polygons
// turned to their neighbours' winding, at the start of `fan` (given room
// for them first, so that they are written without a check); returns how
// many. When `listing`, the part's vertices are added to part_vertices,
// once each, in the same walk.
std::size_t analysis::part_fan(std::size_t i, bool listing) {
    std::size_t room = 0;
    for (std::uint32_t at = s_.part_start[i]; at < s_.part_start[i + 1]; ++at) {
        room += std::max<std::uint32_t>(polygon_size(s_.by_part[at]), 2) - 2;
    }
    if (s_.fan.size() < 3 * room) {
        s_.fan.resize(3 * room);
    }
    std::uint16_t* const start = s_.fan.data();
    std::uint16_t* out = start;
    const auto mark = static_cast<std::uint16_t>(i + 1);
    for (std::uint32_t at = s_.part_start[i]; at < s_.part_start[i + 1]; ++at) {
        const std::uint32_t p = s_.by_part[at];
        const std::uint16_t* idx = polygon_indices(p);
        const std::uint32_t n = polygon_size(p);
        // Reversed polygons count with their neighbours' winding.
        const bool turn = s_.reversed[p] != 0;
        for (std::uint32_t k = 1; k + 1 < n; ++k) {
            out[0] = idx[0];
            out[1] = turn ? idx[k + 1] : idx[k];
            out[2] = turn ? idx[k] : idx[k + 1];
            out += 3;
        }
        for (std::uint32_t k = 0; k < n && listing; ++k) {
            if (s_.listed_in[idx[k]] != mark) {
                s_.listed_in[idx[k]] = mark;
                s_.part_vertices.push_back(idx[k]);
            }
        }
    }
    return static_cast<std::size_t>(out - start) / 3;
}

void analysis::judge_part(std::size_t i) {
    part_facts& part = s_.parts[i];
    const bool closed = part.edges == shared_edges;
    if (!part.has_edges || !(closed || (part.edges == border_edge && part.reversed == 0))) {
        return;
    }
    s_.part_vertices.clear();
    const std::size_t triangles = part_fan(i, true);
    const std::uint32_t reference =
        closed ? polygon_indices(part.first_polygon)[0] : part.border_vertex;
    const int sign = volume_sign({o_.xyz.data(), reference, s_.part_vertices.data(),
                                  s_.part_vertices.size(), s_.fan.data(), triangles},
                                 s_.relative);
    // V = the sum over each polygon's fan of det(v0, vk, vk+1) / 6, read in
    // a right-handed frame: the format's viewers show a polygon from the
    // side where it runs clockwise in that reading, so a part faces outward
    // when V < 0.
    if (sign < 0) {
        part.faces = facing::outward;
    } else if (sign > 0) {
        part.faces = facing::inward;
    } else if (closed) {
        part.faces = facing::flat;
    }
}

void analysis::part_box(std::size_t i) {
    part_facts& part = s_.parts[i];
    bool first = true;
    for (std::uint32_t at = s_.part_start[i]; at < s_.part_start[i + 1]; ++at) {
        const std::uint32_t p = s_.by_part[at];
        const std::uint16_t* idx = polygon_indices(p);
        for (std::uint32_t k = 0; k < polygon_size(p); ++k) {
            const double* v = o_.xyz.data() + std::size_t{3} * idx[k];
            for (std::size_t c = 0; c < 3; ++c) {
                part.low[c] = first ? v[c] : std::min(part.low[c], v[c]);
                part.high[c] = first ? v[c] : std::max(part.high[c], v[c]);
            }
            first = false;
        }
    }
}

bool analysis::closed_facing(const part_facts& part, facing faces) {
    return part.faces == faces && part.edges == shared_edges;
}

// Whether the first vertex of part `inner`'s first polygon lies inside a
// closed part facing outward (within its box first, then exactly).
bool analysis::is_cavity(std::size_t inner) {
    const std::uint32_t point = polygon_indices(s_.parts[inner].first_polygon)[0];
    const double* x = o_.xyz.data() + std::size_t{3} * point;
    for (std::size_t j = 0; j < s_.parts.size(); ++j) {
        const part_facts& outer = s_.parts[j];
        if (j == inner || !closed_facing(outer, facing::outward)) {
            continue;
        }
        bool in_box = true;
        for (std::size_t c = 0; c < 3; ++c) {
            in_box = in_box && outer.low[c] <= x[c] && x[c] <= outer.high[c];
        }
        if (!in_box) {
            continue;
        }
        const std::size_t triangles = part_fan(j, false);
        if (encloses({o_.xyz.data(), point, nullptr, 0, s_.fan.data(), triangles}, point)) {
            return true;
        }
    }
    return false;
}

// "object 'box'", or for one of several parts "the part of object 'box'
// from polygon 4".
std::string analysis::subject(const part_facts& part, bool alone) const {
    if (alone) {
        return say(phrase::object_subject, {{"name", quote_name(o_.name)}});
    }
    return say(part.edges == shared_edges ? phrase::part_subject : phrase::open_part_subject,
               {{"name", quote_name(o_.name)}, {"polygon", count_text(part.first_polygon)}});
}

// Marked used by polygons_alone().
void analysis::unused_vertices() {
    for (std::size_t v = 0; v < o_.vertex_count(); ++v) {
        if (s_.used[v] == 0) {
            warn_vertex(finding_code::unused_vertex, v, [&] {
                return say(phrase::unused_vertex, {{"vertex", count_text(v)}});
            });
        }
    }
}

// Vertices at the same coordinates, by open addressing on their bits
// (with -0 taken as 0). An object has at most 32,767 vertices, so a slot
// of 32 bits holds 1 + the vertex beside 16 bits of its hash, and most
// vertices met on the way are passed without reading theirs. Four slots a
// vertex (at most 512 KiB) let most find a free slot at the first probe:
// against two, 3% of the whole check of the tool's largest objects.
void analysis::duplicate_vertices() {
    const std::size_t vertices = o_.vertex_count();
    static_assert(max_count < 0xFFFF, "1 + a vertex fits in 16 bits");
    std::size_t size = 16;
    while (size < 4 * vertices) {
        size *= 2;
    }
    s_.same_place.assign(size, 0);
    const auto bits = [&](std::size_t v, int c) {
        const double value = o_.xyz[3 * v + static_cast<std::size_t>(c)] + 0.0;
        std::uint64_t b = 0;
        std::memcpy(&b, &value, sizeof b);
        return b;
    };
    for (std::size_t v = 0; v < vertices; ++v) {
        std::uint64_t h = bits(v, 0) * 0x9E3779B97F4A7C15ULL;
        h = (h ^ (h >> 29U) ^ bits(v, 1)) * 0xBF58476D1CE4E5B9ULL;
        h = (h ^ (h >> 31U) ^ bits(v, 2)) * 0x94D049BB133111EBULL;
        std::size_t slot = static_cast<std::size_t>(h >> 20U) & (size - 1);
        const auto tag = static_cast<std::uint32_t>(h >> 48U) << 16U;
        while (true) {
            const std::uint32_t held = s_.same_place[slot];
            if (held == 0) {
                s_.same_place[slot] = tag | static_cast<std::uint32_t>(v + 1);
                break;
            }
            const std::size_t other = (held & 0xFFFFU) - 1;
            if ((held & 0xFFFF0000U) == tag && bits(other, 0) == bits(v, 0) &&
                bits(other, 1) == bits(v, 1) && bits(other, 2) == bits(v, 2)) {
                warn_vertex(finding_code::duplicate_vertex, v, [&] {
                    return say(phrase::duplicate_vertex,
                               {{"vertex", count_text(v)},
                                {"other", count_text(other)},
                                {"line", grouped(o_.vertex_line[other])}});
                });
                break;
            }
            slot = (slot + 1) & (size - 1);
        }
    }
}

}  // namespace

void analyse_object(parsed_object& object, analysis_scratch& scratch, object_summary& summary) {
    analysis(object, scratch, summary).run();
}

}  // namespace tolvaran::check
