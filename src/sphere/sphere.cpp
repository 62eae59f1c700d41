#include "sphere/sphere.hpp"

#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>

#include "plg/plg_writer.hpp"
#include "sphere/numerics.hpp"

namespace tolvaran {
namespace {

constexpr long max16 = 32767;

// Both angles advance by repeated addition of the step, never by step times
// counter, and the first ring sits one lat_step from the origin pole.
// `point(ring_radius, j)` gives point j of a ring, j = 0 ... lng - 1 in turn.
template <ring_values (*ring)(std::int16_t, double), typename point_fn>
void write_rings(plg_writer& writer, const sphere_params& params, const sphere_counts& counts,
                 point_fn&& point) {
    assert(params.lat >= 2 && params.lng >= 1);
    const auto ring_count = static_cast<std::int16_t>(params.lat - 1);
    std::int16_t index = 0;
    double phi = counts.lat_step;
    for (std::int16_t k = 0; k < ring_count; ++k) {
        // The ring radius is truncated before x and z are formed from it.
        const ring_values here = ring(params.radius, phi);
        writer.write_vertex_run(here.y, index, params.lng,
                                [&](std::int16_t j) { return point(here.ring_radius, j); });
        index = static_cast<std::int16_t>(index + params.lng);
        phi = add_degrees(phi, counts.lat_step);
    }
    writer.write_opposite_pole(static_cast<std::int16_t>(2 * params.radius), index);
    ++index;
    writer.write_origin_pole(index);
}

// Point j of a ring with the azimuth walked as the ring is: theta(0) = 0,
// theta(j + 1) = theta(j) + lng_step.
template <point_values (*point_at_theta)(std::int16_t, double)>
auto walking_azimuth(double lng_step) {
    return [lng_step, theta = 0.0](std::int16_t r, std::int16_t j) mutable {
        if (j == 0) {
            theta = 0.0;
        }
        const point_values p = point_at_theta(r, theta);
        theta = add_degrees(theta, lng_step);
        return p;
    };
}

void write_rings_fast(plg_writer& writer, const sphere_params& params,
                      const sphere_counts& counts) {
    // Every ring visits the same azimuths, so their double sines and cosines
    // are taken once per object: one entry per point of a ring, at most
    // 32765 of them. Without the memory, each point takes its own.
    const auto ring_size = static_cast<std::size_t>(params.lng);
    const std::unique_ptr<azimuth[]> table(new (std::nothrow) azimuth[ring_size]);
    if (!table) {
        write_rings<ring_at>(writer, params, counts, walking_azimuth<point_at>(counts.lng_step));
        return;
    }
    double theta = 0.0;
    for (std::size_t j = 0; j < ring_size; ++j) {
        table[j] = azimuth_at(theta);
        theta = add_degrees(theta, counts.lng_step);
    }
    const azimuth* azimuths = table.get();
    // Only the first point of a ring has azimuth 0: the others lie beyond
    // it by at least one positive step.
    write_rings<ring_at>(writer, params, counts, [azimuths](std::int16_t r, std::int16_t j) {
        return j == 0 ? point_values{r, 0} : point_at_turned(r, azimuths[j]);
    });
}

// The name is the object line's first field, so it must be one non-empty
// word without blanks or control bytes, and must not begin with '#', which
// makes the line a comment. Every other byte, UTF-8 included, is written
// unchanged.
refusal_rule judge_objname(std::string_view objname) {
    if (objname.empty()) {
        return refusal_rule::objname_empty;
    }
    if (objname.front() == '#') {
        return refusal_rule::objname_begins_with_hash;
    }
    for (const char c : objname) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            return refusal_rule::objname_blank_or_control;
        }
    }
    return refusal_rule::none;
}

}  // namespace

sphere_counts count_sphere(const sphere_params& params) {
    sphere_counts counts;
    counts.vertex_count = static_cast<std::int16_t>((params.lat - 1) * params.lng + 2);
    counts.polygon_count = static_cast<std::int16_t>(params.lat * params.lng);
    counts.lat_step = step_degrees(180.0, params.lat);
    counts.lng_step = step_degrees(360.0, params.lng);
    return counts;
}

shape_judgement judge_shape(const sphere_params& params) {
    assert(params.lat != 0 && params.lng != 0);
    if (const refusal_rule rule = judge_objname(params.objname); rule != refusal_rule::none) {
        return {{}, rule};
    }
    // Full-width arithmetic: these are the checks that keep every 16-bit
    // value of the object from wrapping.
    const long radius = params.radius;
    const long lng = params.lng;
    const long lat = params.lat;
    if (2 * std::labs(radius) > max16) {
        return {{}, refusal_rule::radius_out_of_range};
    }
    if (lng < 1) {
        return {{}, refusal_rule::lng_below_1};
    }
    if (lat < 2) {
        return {{}, refusal_rule::lat_below_2};
    }
    if ((lat - 1) * lng + 2 > max16) {
        return {{}, refusal_rule::too_many_vertices};
    }
    if (lat * lng > max16) {
        return {{}, refusal_rule::too_many_polygons};
    }
    return {sphere_shape(params, count_sphere(params)), refusal_rule::none};
}

void make_sphere(plg_writer& writer, const sphere_shape& shape) {
    const sphere_params& params = shape.params();
    const sphere_counts& counts = shape.counts();
    assert(judge_objname(params.objname) == refusal_rule::none);
    writer.write_header(params.objname, counts.vertex_count, counts.polygon_count);
    write_vertex_rings(writer, params, counts);
    writer.write_polygon_heading();
    write_polygons(writer, params, counts);
}

void write_vertex_rings_reference(plg_writer& writer, const sphere_params& params,
                                  const sphere_counts& counts) {
    write_rings<ring_at_reference>(writer, params, counts,
                                   walking_azimuth<point_at_reference>(counts.lng_step));
}

void write_vertex_rings(plg_writer& writer, const sphere_params& params,
                        const sphere_counts& counts) {
#if defined(TOLVARAN_REFERENCE_NUMERICS)
    constexpr bool reference_only = true;
#else
    constexpr bool reference_only = false;
#endif
    if constexpr (reference_only) {
        write_vertex_rings_reference(writer, params, counts);
    } else {
        write_rings_fast(writer, params, counts);
    }
}

}  // namespace tolvaran
