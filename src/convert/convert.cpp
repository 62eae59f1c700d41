/*
 * Takes a scene from a reader and makes it fit for a writer, changing it in place. prepare drives
 * the steps in a fixed order: merge equal vertices, scale, and for PLG output round, merge again
 * and split, then settle the materials and fill the summary. The order matters, because scaling
 * and rounding decide which vertices coincide, and the limits are tested on the counts left after
 * merging. The summary list runs parallel to the scene's objects throughout, so a step that
 * replaces one must replace the other. What must be refused is thrown as convert_error, which can
 * leave the scene half changed.
 */
#include "convert/convert.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "convert/binary.hpp"
#include "convert/colour.hpp"
#include "convert/messages.hpp"
#include "convert/text.hpp"

namespace tolvaran::convert {

namespace {

// The value of a material with no colour: grey, lit by its angle, at its
// lightest, so that the shape shows.
constexpr std::uint16_t uncoloured_surface = 0x10FF;

// Negative zero compares equal to 0, so both zeros give the bits of +0.0. Without this, -0.0 and
// 0.0 would hash and compare as two positions.
std::uint64_t bits_of(double v) { return bits_as<std::uint64_t>(v == 0 ? 0.0 : v); }

// Hashes three coordinates through bits_of, as same_position compares them, so equal positions get
// equal hashes. The order of the coordinates counts: (1, 2, 3) and (3, 2, 1) take different paths
// through the mixing.
std::size_t position_hash(const double* at) {
    std::uint64_t h = bits_of(at[0]) * 0x9E3779B97F4A7C15ULL;
    h ^= bits_of(at[1]) + 0x7F4A7C15ULL + (h << 6) + (h >> 2);
    h ^= bits_of(at[2]) + 0x9E3779B9ULL + (h << 6) + (h >> 2);
    // The high half folded in: a whole coordinate's low bits are all zero,
    // and a 32-bit size_t (wasm32, i686) would keep the low half alone.
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// Compares exactly, with no tolerance: 0.3 and 0.1 + 0.2 differ in their last bits and stay two
// vertices.
bool same_position(const double* a, const double* b) {
    return bits_of(a[0]) == bits_of(b[0]) && bits_of(a[1]) == bits_of(b[1]) &&
           bits_of(a[2]) == bits_of(b[2]);
}

// Merges identical vertices (the first of each kept, in order), drops
// repeated vertices within a polygon, and polygons left with fewer than 3
// distinct vertices, all in place: what is kept only moves down its arrays.
// The vertices seen are an open-addressed table of their numbers, 4 bytes a
// slot and at most half full, rather than a node per vertex. Gives how many
// vertices were merged; counts dropped polygons into `dropped`.
std::size_t merge_vertices(object& o, std::size_t& dropped) {
    // Marks a free slot. It can't be mistaken for a vertex as long as fewer than UINT32_MAX
    // vertices are kept.
    constexpr std::uint32_t empty = UINT32_MAX;
    const std::size_t count = o.vertex_count();
    // The size stays a power of two so that `& (slots - 1)` can stand for a remainder. For 100
    // vertices it grows 16, 32, 64, 128, 256 and stops, being at least 200. The free half also
    // ensures that a probe ends.
    std::size_t slots = 16;
    while (slots < 2 * count) {
        slots *= 2;
    }
    std::vector<std::uint32_t> table(slots, empty);
    std::vector<std::uint32_t> new_index(count);
    std::size_t kept = 0;
    for (std::size_t v = 0; v < count; ++v) {
        const double* at = &o.xyz[3 * v];
        std::size_t slot = position_hash(at) & (slots - 1);
        // Linear probing: steps on past slots taken by other positions until it meets this
        // position or a free slot. The table holds new numbers, so the comparison reads vertices
        // already moved to their final place.
        while (table[slot] != empty && !same_position(&o.xyz[3 * std::size_t{table[slot]}], at)) {
            slot = (slot + 1) & (slots - 1);
        }
        if (table[slot] == empty) {
            table[slot] = static_cast<std::uint32_t>(kept);
            // `kept` is never above `v`, so this writes over vertices that have been read already,
            // or over the vertex itself.
            for (std::size_t c = 0; c < 3; ++c) {
                o.xyz[3 * kept + c] = at[c];
            }
            ++kept;
        }
        new_index[v] = table[slot];
    }
    // Swapping with a temporary gives the table's memory back at once; clear() would keep it
    // allocated while the polygons are handled.
    std::vector<std::uint32_t>().swap(table);
    o.xyz.resize(3 * kept);
    const std::size_t polygons = o.polygon_count();
    std::size_t written = 0;
    std::size_t polygons_kept = 0;
    // Carried from polygon to polygon in a variable, because the starts are rewritten in the same
    // array: polygon_start[p + 1] may already hold a new value when the next round needs the old
    // one.
    std::uint32_t begin = o.polygon_start[0];
    for (std::size_t p = 0; p < polygons; ++p) {
        const std::uint32_t end = o.polygon_start[p + 1];
        const std::size_t first = written;
        for (std::uint32_t i = begin; i < end; ++i) {
            const std::uint32_t v = new_index[o.indices[i]];
            // Skips a corner equal to the one just written: new numbers 4 4 7 9 become 4 7 9.
            // `written` never passes `i`, so no unread index is lost.
            if (written == first || o.indices[written - 1] != v) {
                o.indices[written++] = v;
            }
        }
        begin = end;
        // The same test across the wrap from last corner to first: 4 7 9 4 becomes 4 7 9. One
        // corner is always left, so the comparison never reaches before `first`.
        while (written - first > 1 && o.indices[written - 1] == o.indices[first]) {
            --written;
        }
        // Too few corners for a face: going back to `first` gives the space to the next polygon.
        // Only neighbouring repeats were removed, so 4 7 4 9 keeps its four corners.
        if (written - first < 3) {
            written = first;
            ++dropped;
            continue;
        }
        o.polygon_material[polygons_kept] = o.polygon_material[p];
        o.polygon_start[++polygons_kept] = static_cast<std::uint32_t>(written);
    }
    // Only polygons are dropped here. A vertex that no polygon uses any more stays in the object
    // and still counts towards its limits.
    o.indices.resize(written);
    o.polygon_start.resize(polygons_kept + 1);
    o.polygon_material.resize(polygons_kept);
    return count - kept;
}

// Starts inside out, so that the first coordinate sets both ends, and an axis that never got a
// coordinate can be told by high < low.
struct extent {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
};

// The longest side of the one box round all objects together, not of the largest object: two unit
// cubes 10 apart along x, corner to corner, give 11. With no vertices the result is 0.
double largest_extent(const scene& model) {
    extent e[3];
    for (const object& o : model.objects) {
        for (std::size_t i = 0; i < o.xyz.size(); ++i) {
            // Coordinates lie as x, y, z, x, y, z, so the remainder by 3 picks the axis.
            e[i % 3].low = std::min(e[i % 3].low, o.xyz[i]);
            e[i % 3].high = std::max(e[i % 3].high, o.xyz[i]);
        }
    }
    double largest = 0;
    for (const extent& axis : e) {
        if (axis.high >= axis.low) {
            largest = std::max(largest, axis.high - axis.low);
        }
    }
    return largest;
}

// How many vertices of polygon `p` differ from the next one round it, the
// positions taken through `position` (as they are, or as rounding makes them).
template <typename Position>
std::size_t distinct_corners(const object& o, std::size_t p, Position position) {
    // Counts the steps round the polygon that change position. Corners A A B give 2, as the step
    // from A to A doesn't count, and a polygon shrunk to a point gives 0. Below 3 there is no face
    // left.
    std::size_t n = 0;
    const std::uint32_t first = o.polygon_start[p];
    const std::uint32_t last = o.polygon_start[p + 1];
    for (std::uint32_t i = first; i < last; ++i) {
        const std::uint32_t next = i + 1 < last ? i + 1 : first;
        // Multiplied as size_t, so that a large vertex number doesn't wrap at 32 bits where size_t
        // is wider.
        const std::size_t a = std::size_t{3} * o.indices[i];
        const std::size_t b = std::size_t{3} * o.indices[next];
        if (position(a) != position(b) || position(a + 1) != position(b + 1) ||
            position(a + 2) != position(b + 2)) {
            ++n;
        }
    }
    return n;
}

std::string size_words(double extent) { return shortest(extent); }

// The connected parts of `o`: polygons that share a vertex, directly or
// through others, are in one part. Gives each polygon's part, numbered in
// the order of their first polygons, and how many vertices and polygons
// each part has.
struct connected_parts {
    // This list is indexed by polygon; the two counts below are indexed by the part number it
    // holds.
    std::vector<std::uint32_t> part_of_polygon;
    std::vector<std::size_t> vertices;
    std::vector<std::size_t> polygons;
};
// A union-find over the vertices: the corners of each polygon are joined into one set, then a
// second pass numbers the sets. It reads a first corner from every polygon, so empty polygons must
// be gone, which merge_vertices sees to.
connected_parts parts_of(const object& o) {
    std::vector<std::uint32_t> parent(o.vertex_count());
    for (std::size_t v = 0; v < parent.size(); ++v) {
        parent[v] = static_cast<std::uint32_t>(v);
    }
    const auto root = [&parent](std::uint32_t v) {
        while (parent[v] != v) {
            // Points each vertex passed at its grandparent, which shortens the chain for later
            // look-ups.
            parent[v] = parent[parent[v]];
            v = parent[v];
        }
        return v;
    };
    for (std::size_t p = 0; p < o.polygon_count(); ++p) {
        std::uint32_t joined = root(o.indices[o.polygon_start[p]]);
        for (std::uint32_t i = o.polygon_start[p] + 1; i < o.polygon_start[p + 1]; ++i) {
            const std::uint32_t other = root(o.indices[i]);
            // The lower root always becomes the parent, so parents never have higher numbers than
            // their children and no loop can form. When both roots are equal this writes the root
            // to itself.
            parent[std::max(joined, other)] = std::min(joined, other);
            joined = std::min(joined, other);
        }
    }
    connected_parts parts;
    std::vector<std::uint32_t> part_of_root(o.vertex_count(), UINT32_MAX);
    std::vector<bool> counted_vertex(o.vertex_count(), false);
    parts.part_of_polygon.resize(o.polygon_count());
    for (std::size_t p = 0; p < o.polygon_count(); ++p) {
        const std::uint32_t r = root(o.indices[o.polygon_start[p]]);
        // The first polygon to reach a root gives its part the next number, which is what puts the
        // parts in polygon order.
        if (part_of_root[r] == UINT32_MAX) {
            part_of_root[r] = static_cast<std::uint32_t>(parts.polygons.size());
            parts.polygons.push_back(0);
            parts.vertices.push_back(0);
        }
        const std::uint32_t part = part_of_root[r];
        parts.part_of_polygon[p] = part;
        ++parts.polygons[part];
        for (std::uint32_t i = o.polygon_start[p]; i < o.polygon_start[p + 1]; ++i) {
            // A vertex shared by several polygons is counted once. A vertex of no polygon is
            // counted in no part, so the parts' counts can add up to less than the object's.
            if (!counted_vertex[o.indices[i]]) {
                counted_vertex[o.indices[i]] = true;
                ++parts.vertices[part];
            }
        }
    }
    return parts;
}

// Splits an object over PLG's limits into pieces within them, NAME.1,
// NAME.2...: whole connected parts go into each piece in turn, so that a
// part closed in the input is closed in its piece; only a part over the
// limits alone is cut, in its polygons' order, into pieces of its own.
std::vector<object> split(const object& o) {
    // Works in two passes: the first only gives each polygon a piece number, the second builds the
    // objects. An object with no polygons comes out as one empty piece.
    const connected_parts parts = parts_of(o);
    const std::size_t part_count = parts.polygons.size();
    // The polygons of each part, in their order.
    std::vector<std::size_t> part_begin(part_count + 1, 0);
    // Counted one place up so that the running sum gives the starts: parts of 3 and 2 polygons
    // make 0 3 2, then 0 3 5, and part k lies from entry k to entry k + 1.
    for (const std::uint32_t part : parts.part_of_polygon) {
        ++part_begin[part + 1];
    }
    for (std::size_t k = 0; k < part_count; ++k) {
        part_begin[k + 1] += part_begin[k];
    }
    std::vector<std::uint32_t> by_part(o.polygon_count());
    {
        // A copy to advance while filling, since the starts themselves are needed again below.
        std::vector<std::size_t> next(part_begin.begin(), part_begin.end() - 1);
        for (std::size_t p = 0; p < o.polygon_count(); ++p) {
            by_part[next[parts.part_of_polygon[p]]++] = static_cast<std::uint32_t>(p);
        }
    }
    std::vector<std::uint32_t> piece_of_polygon(o.polygon_count());
    // Vertices already in the current piece. Only the cutting of an oversized part uses this;
    // whole parts share no vertices, so their counts can simply be added.
    std::vector<bool> in_piece(o.vertex_count(), false);
    std::vector<std::uint32_t> touched;
    std::uint32_t piece = 0;
    std::size_t piece_vertices = 0;
    std::size_t piece_polygons = 0;
    const auto next_piece = [&] {
        // A piece with no polygons is reused instead of leaving a gap in the numbers, so calling
        // this twice running does no harm.
        if (piece_polygons > 0) {
            ++piece;
        }
        piece_vertices = 0;
        piece_polygons = 0;
        // Clears only the flags that were set, so the cost follows the size of the piece and not
        // of the whole object.
        for (const std::uint32_t v : touched) {
            in_piece[v] = false;
        }
        touched.clear();
    };
    for (std::size_t k = 0; k < part_count; ++k) {
        const bool fits_alone = parts.vertices[k] <= plg_limit && parts.polygons[k] <= plg_limit;
        if (fits_alone) {
            // With parts of 20000, 10000 and 5000 vertices the first two fill a piece to 30000;
            // the third would make 35000, over 32767, and opens another. Earlier pieces are not
            // gone back to, even when they have room.
            if (piece_vertices + parts.vertices[k] > plg_limit ||
                piece_polygons + parts.polygons[k] > plg_limit) {
                next_piece();
            }
            for (std::size_t at = part_begin[k]; at < part_begin[k + 1]; ++at) {
                piece_of_polygon[by_part[at]] = piece;
            }
            piece_vertices += parts.vertices[k];
            piece_polygons += parts.polygons[k];
            continue;
        }
        // An oversized part starts on a fresh piece, and the call after its loop closes its last
        // one, so that no other part shares a piece with it.
        next_piece();
        for (std::size_t at = part_begin[k]; at < part_begin[k + 1]; ++at) {
            const std::uint32_t p = by_part[at];
            // The vertices this polygon would add. One that the polygon uses twice is counted
            // twice, so the running count may lie above the real one but not below it.
            std::size_t fresh = 0;
            for (std::uint32_t i = o.polygon_start[p]; i < o.polygon_start[p + 1]; ++i) {
                fresh += in_piece[o.indices[i]] ? std::size_t{0} : std::size_t{1};
            }
            if (piece_vertices + fresh > plg_limit || piece_polygons + 1 > plg_limit) {
                next_piece();
                // The new piece holds nothing yet, so every corner of this polygon is new to it.
                fresh = o.polygon_size(p);
            }
            for (std::uint32_t i = o.polygon_start[p]; i < o.polygon_start[p + 1]; ++i) {
                if (!in_piece[o.indices[i]]) {
                    in_piece[o.indices[i]] = true;
                    touched.push_back(o.indices[i]);
                }
            }
            piece_of_polygon[p] = piece;
            piece_vertices += fresh;
            ++piece_polygons;
        }
        next_piece();
    }
    // `piece` is the number of the current piece, counted from 0. After a cut part it already
    // points past the last piece used, so it is the count itself; otherwise the piece still being
    // filled adds one.
    const std::size_t piece_count = piece_polygons > 0 ? std::size_t{piece} + 1 : piece;
    // Each piece takes its polygons in the object's order and its vertices
    // in the order they are first used; a vertex on a cut is in each piece
    // that uses it.
    std::vector<object> out(std::max<std::size_t>(piece_count, 1));
    // local[v] is a vertex's number inside a piece and holds only while owner[v] names that piece,
    // so neither array needs clearing between pieces.
    std::vector<std::uint32_t> local(o.vertex_count(), UINT32_MAX);
    std::vector<std::uint32_t> owner(o.vertex_count(), UINT32_MAX);
    std::vector<std::size_t> piece_begin(out.size() + 1, 0);
    for (const std::uint32_t k : piece_of_polygon) {
        ++piece_begin[k + 1];
    }
    for (std::size_t k = 0; k < out.size(); ++k) {
        piece_begin[k + 1] += piece_begin[k];
    }
    std::vector<std::uint32_t> by_piece(o.polygon_count());
    for (std::size_t p = 0; p < o.polygon_count(); ++p) {
        // The increment moves each start on to its end: sizes 3 and 2 turn 0 3 5 into 3 5 5. From
        // here on piece_begin[k] is where piece k ends, which the loop below relies on.
        by_piece[piece_begin[piece_of_polygon[p]]++] = static_cast<std::uint32_t>(p);
    }
    std::size_t at = 0;
    for (std::size_t k = 0; k < out.size(); ++k) {
        object& part = out[k];
        for (; at < piece_begin[k]; ++at) {
            const std::uint32_t p = by_piece[at];
            for (std::uint32_t i = o.polygon_start[p]; i < o.polygon_start[p + 1]; ++i) {
                const std::uint32_t v = o.indices[i];
                if (owner[v] != k) {
                    owner[v] = static_cast<std::uint32_t>(k);
                    local[v] = static_cast<std::uint32_t>(part.vertex_count());
                    const std::size_t from = std::size_t{3} * v;
                    part.add_vertex(o.xyz[from], o.xyz[from + 1], o.xyz[from + 2]);
                }
                part.indices.push_back(local[v]);
            }
            // Material numbers belong to the scene, not the object, so they carry over unchanged.
            part.end_polygon(o.polygon_material[p]);
        }
    }
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k].name = o.name + "." + std::to_string(k + 1);
    }
    return out;
}

// Six times the signed volume, in the right-handed frame the other formats
// use (z turned): positive for a closed object that faces outward.
facing facing_of(const object& o) {
    // Closed: every edge used once each way.
    std::unordered_map<std::uint64_t, std::int64_t> edges;
    // Each edge has one key, its lower vertex in the high half, and counts +1 in one direction and
    // -1 in the other. A closed object with consistent faces leaves every count at 0; a hole or a
    // face turned against its neighbour doesn't.
    for (std::size_t p = 0; p < o.polygon_count(); ++p) {
        const std::uint32_t first = o.polygon_start[p];
        const std::uint32_t last = o.polygon_start[p + 1];
        for (std::uint32_t i = first; i < last; ++i) {
            const std::uint64_t a = o.indices[i];
            const std::uint64_t b = o.indices[i + 1 < last ? i + 1 : first];
            if (a < b) {
                ++edges[(a << 32) | b];
            } else {
                --edges[(b << 32) | a];
            }
        }
    }
    if (o.polygon_count() == 0 ||
        std::any_of(edges.begin(), edges.end(), [](const auto& e) { return e.second != 0; })) {
        return facing::open;
    }
    // Each polygon is cut into a fan from its first corner, and each triangle adds a · (b × c),
    // six times the tetrahedron it makes with the origin. On a closed object the space outside
    // cancels. The triangle (1,0,0), (0,1,0), (0,0,1) adds 1, for a tetrahedron of volume 1/6.
    double volume = 0;
    for (std::size_t p = 0; p < o.polygon_count(); ++p) {
        const std::uint32_t first = o.polygon_start[p];
        const auto at = [&](std::uint32_t i, std::size_t c) {
            const double v = o.xyz[std::size_t{3} * o.indices[i] + c];
            return c == 2 ? 0 - v : v;
        };
        for (std::uint32_t i = first + 1; i + 1 < o.polygon_start[p + 1]; ++i) {
            const double ax = at(first, 0);
            const double ay = at(first, 1);
            const double az = at(first, 2);
            const double bx = at(i, 0);
            const double by = at(i, 1);
            const double bz = at(i, 2);
            const double cx = at(i + 1, 0);
            const double cy = at(i + 1, 1);
            const double cz = at(i + 1, 2);
            volume +=
                ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx);
        }
    }
    // Only the sign is used, so the factor of six needs no division. A sum that is not a number
    // fails both tests and comes out as flat.
    return volume > 0 ? facing::outward : volume < 0 ? facing::inward : facing::flat;
}

}  // namespace

void resolve_materials(scene& model, std::optional<std::uint16_t> surface) {
    for (material& m : model.materials) {
        if (!m.surface) {
            // The given surface fills only the gaps: a material that has a value keeps it. It also
            // goes before the material's own colour.
            if (surface) {
                m.surface = surface;
            } else if (m.colour) {
                m.surface = nearest_surface(*m.colour);
            } else {
                m.surface = uncoloured_surface;
            }
        }
        // Must follow the block above, since it draws the colour from the value settled there. A
        // material that had a colour keeps it exactly, even if its value is drawn a little
        // differently.
        if (!m.colour) {
            m.colour = surface_colour(*m.surface);
        }
    }
}

std::vector<object_summary> prepare(scene& model, const step_options& options,
                                    const std::string& input, diagnostics& notes) {
    if (model.objects.empty()) {
        throw convert_error(input, "", say(message::no_object));
    }
    std::vector<object_summary> summary(model.objects.size());
    for (std::size_t k = 0; k < model.objects.size(); ++k) {
        // This first merge compares the coordinates as read, before scaling can change them, and
        // gives the counts that rounding later adds to.
        summary[k].merged_vertices = merge_vertices(model.objects[k], summary[k].dropped_polygons);
    }
    // When both options are set, `fit` replaces this factor and the scale is not applied.
    double factor = options.scale.value_or(1);
    if (options.fit) {
        const double largest = largest_extent(model);
        // Written as a negation so that NaN is refused too. A scene with all vertices at one point
        // has extent 0, and dividing by it would give no usable factor.
        if (!(largest > 0)) {
            throw convert_error(input, "", say(message::fit_a_point));
        }
        // Stored as a double before it is used: x87 would otherwise keep
        // the quotient in extended precision, and 32-bit x86 would scale
        // by another factor than every other platform.
        const volatile double rounded = *options.fit / largest;
        factor = rounded;
    }
    if (factor != 1) {
        for (object& o : model.objects) {
            for (double& c : o.xyz) {
                c *= factor;
                // A finite coordinate can overflow here: 1e300 times 1e10 is infinite.
                if (!std::isfinite(c)) {
                    throw convert_error(input, "", say(message::scaled_past_range));
                }
            }
        }
    }
    if (options.to_plg) {
        const int decimals = options.decimals.value_or(0);
        const double places = std::pow(10.0, decimals);
        // Below this every whole number has its own double, so rounding to the last place asked
        // for is exact. The limit applies after multiplying: with 3 decimals a coordinate must
        // stay below about 9.0e12.
        constexpr double largest_whole = 9007199254740992.0;  // 2^53
        // Measured after scaling and before rounding, for the size given when polygons collapse.
        const double across = largest_extent(model);
        for (std::size_t k = 0; k < model.objects.size(); ++k) {
            object& o = model.objects[k];
            // With 2 decimals 1.237 becomes 123.7, then 124, then 1.24. Halves go away from zero.
            // A result of -0 is turned into +0, so -0.3 as an integer is plain 0.
            const auto rounded = [&](double c) {
                const double scaled = std::round(c * places);
                return scaled == 0 ? 0 : scaled / places;
            };
            for (const double c : o.xyz) {
                // The whole object is checked before any coordinate is rounded in place. The
                // negated test also catches infinity and NaN.
                if (!(std::fabs(std::round(c * places)) < largest_whole)) {
                    throw convert_error(input, "",
                                        say(message::too_large_for_decimals,
                                            {{"decimals", std::to_string(decimals)}}));
                }
            }
            // Counted before rounding in place, so that no copy of the
            // exact object is kept.
            std::size_t collapsed = 0;
            for (std::size_t p = 0; p < o.polygon_count(); ++p) {
                const auto exact_at = [&](std::size_t i) { return o.xyz[i]; };
                const auto rounded_at = [&](std::size_t i) { return rounded(o.xyz[i]); };
                // Counts polygons that were faces and stop being so by rounding alone. As
                // integers, corners at x = 0, 0.2 and 5 on one line go to 0, 0 and 5: 3 distinct
                // before, 2 after.
                collapsed +=
                    distinct_corners(o, p, rounded_at) < 3 && distinct_corners(o, p, exact_at) >= 3
                        ? std::size_t{1}
                        : std::size_t{0};
            }
            for (double& c : o.xyz) {
                c = rounded(c);
            }
            if (collapsed > 0 && !options.force) {
                const std::string collapsed_text = std::to_string(collapsed);
                const std::string polygons = std::to_string(o.polygon_count());
                const std::string size = size_words(across);
                throw convert_error(
                    input, object_place(o.name),
                    decimals == 0
                        ? say(message::collapses_whole, {{"collapsed", collapsed_text},
                                                         {"polygons", polygons},
                                                         {"size", size}})
                        : say(message::collapses_decimals, {{"decimals", std::to_string(decimals)},
                                                            {"collapsed", collapsed_text},
                                                            {"polygons", polygons},
                                                            {"size", size}}));
            }
            if (collapsed > 0) {
                notes.warn(located(
                    input, object_place(o.name),
                    say(message::collapsed_left_out, {{"count", std::to_string(collapsed)}})));
            }
            // Rounding makes new equal vertices, so the object is merged a second time. The drop
            // counter runs on from the first merge, and its growth here is what rounding cost.
            const std::size_t before = summary[k].dropped_polygons;
            summary[k].merged_vertices += merge_vertices(o, summary[k].dropped_polygons);
            summary[k].collapsed_polygons = summary[k].dropped_polygons - before;
        }
        std::vector<object> objects;
        std::vector<object_summary> parts;
        for (std::size_t k = 0; k < model.objects.size(); ++k) {
            object& o = model.objects[k];
            // Both limits are inclusive: 32767 vertices still fit in one object. Vertices that no
            // polygon uses count here too.
            if (o.vertex_count() <= plg_limit && o.polygon_count() <= plg_limit) {
                objects.push_back(std::move(o));
                parts.push_back(summary[k]);
                continue;
            }
            if (options.no_split) {
                throw convert_error(
                    input, object_place(o.name),
                    say(message::over_limits, {{"vertices", std::to_string(o.vertex_count())},
                                               {"polygons", std::to_string(o.polygon_count())}}));
            }
            // What was merged and dropped is told once, on the first piece.
            bool first = true;
            for (object& part : split(o)) {
                objects.push_back(std::move(part));
                parts.push_back(first ? summary[k] : object_summary{});
                first = false;
            }
        }
        model.objects = std::move(objects);
        summary = std::move(parts);
    }
    resolve_materials(model, options.surface);
    // Filled in last, when names, counts and polygon order are final. The facing is that of each
    // piece, so an object closed as a whole can give open pieces where a part was cut.
    for (std::size_t k = 0; k < model.objects.size(); ++k) {
        const object& o = model.objects[k];
        summary[k].name = o.name;
        summary[k].vertices = o.vertex_count();
        summary[k].polygons = o.polygon_count();
        summary[k].faces = facing_of(o);
    }
    return summary;
}

}  // namespace tolvaran::convert
