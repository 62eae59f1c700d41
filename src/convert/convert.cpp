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

struct position_key {
    std::uint64_t x, y, z;
    bool operator==(const position_key&) const = default;
};
struct position_hash {
    std::size_t operator()(const position_key& k) const {
        std::uint64_t h = k.x * 0x9E3779B97F4A7C15ULL;
        h ^= k.y + 0x7F4A7C15ULL + (h << 6) + (h >> 2);
        h ^= k.z + 0x9E3779B9ULL + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};
std::uint64_t bits_of(double v) { return bits_as<std::uint64_t>(v == 0 ? 0.0 : v); }

// Merges identical vertices (the first of each kept, in order), drops
// repeated vertices within a polygon, and polygons left with fewer than 3
// distinct vertices. Gives how many vertices were merged; counts dropped
// polygons into `dropped`.
std::size_t merge_vertices(object& o, std::size_t& dropped) {
    std::unordered_map<position_key, std::uint32_t, position_hash> seen;
    seen.reserve(o.vertex_count());
    std::vector<std::uint32_t> new_index(o.vertex_count());
    std::vector<double> xyz;
    xyz.reserve(o.xyz.size());
    for (std::size_t v = 0; v < o.vertex_count(); ++v) {
        const position_key key{bits_of(o.xyz[3 * v]), bits_of(o.xyz[3 * v + 1]),
                               bits_of(o.xyz[3 * v + 2])};
        auto [slot, added] = seen.try_emplace(key, static_cast<std::uint32_t>(xyz.size() / 3));
        if (added) {
            xyz.insert(xyz.end(), {o.xyz[3 * v], o.xyz[3 * v + 1], o.xyz[3 * v + 2]});
        }
        new_index[v] = slot->second;
    }
    const std::size_t merged = o.vertex_count() - xyz.size() / 3;
    o.xyz = std::move(xyz);
    std::vector<std::uint32_t> start{0};
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> paint;
    indices.reserve(o.indices.size());
    for (std::size_t p = 0; p < o.polygon_count(); ++p) {
        const std::size_t first = indices.size();
        for (std::uint32_t i = o.polygon_start[p]; i < o.polygon_start[p + 1]; ++i) {
            const std::uint32_t v = new_index[o.indices[i]];
            if (indices.size() == first || indices.back() != v) {
                indices.push_back(v);
            }
        }
        while (indices.size() - first > 1 && indices.back() == indices[first]) {
            indices.pop_back();
        }
        if (indices.size() - first < 3) {
            indices.resize(first);
            ++dropped;
            continue;
        }
        start.push_back(static_cast<std::uint32_t>(indices.size()));
        paint.push_back(o.polygon_material[p]);
    }
    o.polygon_start = std::move(start);
    o.indices = std::move(indices);
    o.polygon_material = std::move(paint);
    return merged;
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

// The polygons of `o` that rounding leaves with fewer than 3 distinct
// vertices, or flat on a line where they were not.
bool collapses(const object& rounded, const object& exact, std::size_t p) {
    const auto distinct = [](const object& o, std::size_t q) {
        std::size_t n = 0;
        const std::uint32_t first = o.polygon_start[q];
        const std::uint32_t last = o.polygon_start[q + 1];
        for (std::uint32_t i = first; i < last; ++i) {
            const std::uint32_t next = i + 1 < last ? i + 1 : first;
            const std::size_t a = std::size_t{3} * o.indices[i];
            const std::size_t b = std::size_t{3} * o.indices[next];
            if (o.xyz[a] != o.xyz[b] || o.xyz[a + 1] != o.xyz[b + 1] ||
                o.xyz[a + 2] != o.xyz[b + 2]) {
                ++n;
            }
        }
        return n;
    };
    return distinct(rounded, p) < 3 && distinct(exact, p) >= 3;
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
            const object exact = o;
            for (double& c : o.xyz) {
                const double scaled = std::round(c * places);
                if (!(std::fabs(scaled) < largest_whole)) {
                    throw convert_error(input, "",
                                        "a coordinate is too large to write with " +
                                            std::to_string(decimals) + " decimals");
                }
                c = scaled == 0 ? 0 : scaled / places;
            }
            std::size_t collapsed = 0;
            for (std::size_t p = 0; p < o.polygon_count(); ++p) {
                collapsed += collapses(o, exact, p) ? std::size_t{1} : std::size_t{0};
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
