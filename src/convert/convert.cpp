#include "convert/convert.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "convert/binary.hpp"
#include "convert/colour.hpp"
#include "convert/text.hpp"

namespace tolvaran::convert {

namespace {

// The value of a material with no colour: grey, lit by its angle, at its
// lightest, so that the shape shows.
constexpr std::uint16_t uncoloured_surface = 0x10FF;

std::uint64_t bits_of(double v) { return bits_as<std::uint64_t>(v == 0 ? 0.0 : v); }

std::size_t position_hash(const double* at) {
    std::uint64_t h = bits_of(at[0]) * 0x9E3779B97F4A7C15ULL;
    h ^= bits_of(at[1]) + 0x7F4A7C15ULL + (h << 6) + (h >> 2);
    h ^= bits_of(at[2]) + 0x9E3779B9ULL + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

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
    constexpr std::uint32_t empty = UINT32_MAX;
    const std::size_t count = o.vertex_count();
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
        while (table[slot] != empty && !same_position(&o.xyz[3 * std::size_t{table[slot]}], at)) {
            slot = (slot + 1) & (slots - 1);
        }
        if (table[slot] == empty) {
            table[slot] = static_cast<std::uint32_t>(kept);
            for (std::size_t c = 0; c < 3; ++c) {
                o.xyz[3 * kept + c] = at[c];
            }
            ++kept;
        }
        new_index[v] = table[slot];
    }
    std::vector<std::uint32_t>().swap(table);
    o.xyz.resize(3 * kept);
    const std::size_t polygons = o.polygon_count();
    std::size_t written = 0;
    std::size_t polygons_kept = 0;
    std::uint32_t begin = o.polygon_start[0];
    for (std::size_t p = 0; p < polygons; ++p) {
        const std::uint32_t end = o.polygon_start[p + 1];
        const std::size_t first = written;
        for (std::uint32_t i = begin; i < end; ++i) {
            const std::uint32_t v = new_index[o.indices[i]];
            if (written == first || o.indices[written - 1] != v) {
                o.indices[written++] = v;
            }
        }
        begin = end;
        while (written - first > 1 && o.indices[written - 1] == o.indices[first]) {
            --written;
        }
        if (written - first < 3) {
            written = first;
            ++dropped;
            continue;
        }
        o.polygon_material[polygons_kept] = o.polygon_material[p];
        o.polygon_start[++polygons_kept] = static_cast<std::uint32_t>(written);
    }
    o.indices.resize(written);
    o.polygon_start.resize(polygons_kept + 1);
    o.polygon_material.resize(polygons_kept);
    return count - kept;
}

struct extent {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
};

double largest_extent(const scene& model) {
    extent e[3];
    for (const object& o : model.objects) {
        for (std::size_t i = 0; i < o.xyz.size(); ++i) {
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
    std::size_t n = 0;
    const std::uint32_t first = o.polygon_start[p];
    const std::uint32_t last = o.polygon_start[p + 1];
    for (std::uint32_t i = first; i < last; ++i) {
        const std::uint32_t next = i + 1 < last ? i + 1 : first;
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

std::vector<object> split(object& o, std::size_t& parts) {
    std::vector<object> out;
    std::vector<std::uint32_t> local(o.vertex_count(), UINT32_MAX);
    std::vector<std::uint32_t> touched;
    object part;
    const auto close = [&] {
        out.push_back(std::move(part));
        part = object{};
        for (const std::uint32_t v : touched) {
            local[v] = UINT32_MAX;
        }
        touched.clear();
    };
    for (std::size_t p = 0; p < o.polygon_count(); ++p) {
        std::size_t fresh = 0;
        for (std::uint32_t i = o.polygon_start[p]; i < o.polygon_start[p + 1]; ++i) {
            fresh += local[o.indices[i]] == UINT32_MAX ? std::size_t{1} : std::size_t{0};
        }
        if (part.vertex_count() + fresh > plg_limit || part.polygon_count() + 1 > plg_limit) {
            close();
        }
        for (std::uint32_t i = o.polygon_start[p]; i < o.polygon_start[p + 1]; ++i) {
            const std::uint32_t v = o.indices[i];
            if (local[v] == UINT32_MAX) {
                local[v] = static_cast<std::uint32_t>(part.vertex_count());
                touched.push_back(v);
                const std::size_t at = std::size_t{3} * v;
                part.add_vertex(o.xyz[at], o.xyz[at + 1], o.xyz[at + 2]);
            }
            part.indices.push_back(local[v]);
        }
        part.end_polygon(o.polygon_material[p]);
    }
    if (part.vertex_count() > 0 || out.empty()) {
        close();
    }
    parts = out.size();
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
    return volume > 0 ? facing::outward : volume < 0 ? facing::inward : facing::flat;
}

}  // namespace

void resolve_materials(scene& model, std::optional<std::uint16_t> surface) {
    for (material& m : model.materials) {
        if (!m.surface) {
            if (surface) {
                m.surface = surface;
            } else if (m.colour) {
                m.surface = nearest_surface(*m.colour);
            } else {
                m.surface = uncoloured_surface;
            }
        }
        if (!m.colour) {
            m.colour = surface_colour(*m.surface);
        }
    }
}

std::vector<object_summary> prepare(scene& model, const step_options& options,
                                    const std::string& input, diagnostics& notes) {
    if (model.objects.empty()) {
        throw convert_error(input, "", "no object to convert");
    }
    std::vector<object_summary> summary(model.objects.size());
    for (std::size_t k = 0; k < model.objects.size(); ++k) {
        summary[k].merged_vertices = merge_vertices(model.objects[k], summary[k].dropped_polygons);
    }
    double factor = options.scale.value_or(1);
    if (options.fit) {
        const double largest = largest_extent(model);
        if (!(largest > 0)) {
            throw convert_error(input, "",
                                "--fit needs a model with an extent, this one is a point");
        }
        factor = *options.fit / largest;
    }
    if (factor != 1) {
        for (object& o : model.objects) {
            for (double& c : o.xyz) {
                c *= factor;
                if (!std::isfinite(c)) {
                    throw convert_error(input, "",
                                        "scaling takes a coordinate past a double's range");
                }
            }
        }
    }
    if (options.to_plg) {
        const int decimals = options.decimals.value_or(0);
        const double places = std::pow(10.0, decimals);
        constexpr double largest_whole = 9007199254740992.0;  // 2^53
        const double across = largest_extent(model);
        for (std::size_t k = 0; k < model.objects.size(); ++k) {
            object& o = model.objects[k];
            const auto rounded = [&](double c) {
                const double scaled = std::round(c * places);
                return scaled == 0 ? 0 : scaled / places;
            };
            for (const double c : o.xyz) {
                if (!(std::fabs(std::round(c * places)) < largest_whole)) {
                    throw convert_error(input, "",
                                        "a coordinate is too large to write with " +
                                            std::to_string(decimals) + " decimals");
                }
            }
            // Counted before rounding in place, so that no copy of the
            // exact object is kept.
            std::size_t collapsed = 0;
            for (std::size_t p = 0; p < o.polygon_count(); ++p) {
                const auto exact_at = [&](std::size_t i) { return o.xyz[i]; };
                const auto rounded_at = [&](std::size_t i) { return rounded(o.xyz[i]); };
                collapsed += distinct_corners(o, p, rounded_at) < 3 &&
                                     distinct_corners(o, p, exact_at) >= 3
                                 ? std::size_t{1}
                                 : std::size_t{0};
            }
            for (double& c : o.xyz) {
                c = rounded(c);
            }
            if (collapsed > 0 && !options.force) {
                throw convert_error(input, "object " + quoted(o.name),
                                    "rounding to " +
                                        (decimals == 0 ? std::string("whole numbers")
                                                       : std::to_string(decimals) + " decimals") +
                                        " collapses " + std::to_string(collapsed) + " of its " +
                                        counted(o.polygon_count(), "polygon", "polygons") +
                                        ": the model is " + size_words(across) +
                                        " across; scale it with --fit N or keep "
                                        "reals with --decimals D (or drop them with --force)");
            }
            if (collapsed > 0) {
                notes.warn(input + ": object " + quoted(o.name) + ": " +
                           counted(collapsed, "polygon", "polygons") +
                           " collapsed by rounding left out (--force)");
            }
            const std::size_t before = summary[k].dropped_polygons;
            summary[k].merged_vertices += merge_vertices(o, summary[k].dropped_polygons);
            summary[k].collapsed_polygons = summary[k].dropped_polygons - before;
        }
        std::vector<object> objects;
        std::vector<object_summary> parts;
        for (std::size_t k = 0; k < model.objects.size(); ++k) {
            object& o = model.objects[k];
            if (o.vertex_count() <= plg_limit && o.polygon_count() <= plg_limit) {
                objects.push_back(std::move(o));
                parts.push_back(summary[k]);
                continue;
            }
            if (options.no_split) {
                throw convert_error(
                    input, "object " + quoted(o.name),
                    "has " + std::to_string(o.vertex_count()) + " vertices and " +
                        std::to_string(o.polygon_count()) +
                        " polygons, over PLG's 32767 (--no-split refuses to split it)");
            }
            std::size_t count = 0;
            for (object& part : split(o, count)) {
                objects.push_back(std::move(part));
                parts.push_back(summary[k]);
            }
        }
        model.objects = std::move(objects);
        summary = std::move(parts);
    }
    resolve_materials(model, options.surface);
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
