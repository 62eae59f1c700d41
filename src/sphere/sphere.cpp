#include "sphere/sphere.hpp"

#include <cassert>
#include <cstdlib>

#include "plg/plg_writer.hpp"
#include "sphere/numerics.hpp"

namespace tolvaran {
namespace {

constexpr long max16 = 32767;

std::string counts_too_large(const sphere_params& p, long count, const char* what) {
    return "lat " + std::to_string(p.lat) + " and lng " + std::to_string(p.lng) + " give " +
           std::to_string(count) + " " + what + ", more than " + std::to_string(max16);
}

// Both angles advance by repeated addition of the step, never by step times
// counter, and the first ring sits one lat_step from the origin pole.
template <ring_values (*ring)(std::int16_t, double), point_values (*point)(std::int16_t, double)>
void write_rings(plg_writer& writer, const sphere_params& params, const sphere_counts& counts) {
    assert(params.lat >= 2 && params.lng >= 1);
    const auto ring_count = static_cast<std::int16_t>(params.lat - 1);
    std::int16_t index = 0;
    double phi = counts.lat_step;
    for (std::int16_t k = 0; k < ring_count; ++k) {
        // The ring radius is truncated before x and z are formed from it.
        const ring_values here = ring(params.radius, phi);
        double theta = 0.0;
        for (std::int16_t j = 0; j < params.lng; ++j) {
            const point_values p = point(here.ring_radius, theta);
            writer.write_vertex(p.x, here.y, p.z, index);
            ++index;
            theta = add_degrees(theta, counts.lng_step);
        }
        phi = add_degrees(phi, counts.lat_step);
    }
    writer.write_opposite_pole(static_cast<std::int16_t>(2 * params.radius), index);
    ++index;
    writer.write_origin_pole(index);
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
    // Full-width arithmetic: these are the checks that keep every 16-bit
    // value of the object from wrapping.
    const long radius = params.radius;
    const long lng = params.lng;
    const long lat = params.lat;
    if (2 * std::labs(radius) > max16) {
        return {{},
                "radius must be between -" + std::to_string(max16 / 2) + " and " +
                    std::to_string(max16 / 2) + " (got " + std::to_string(radius) + ")"};
    }
    if (lng < 1) {
        return {{}, "lng must be at least 1 (got " + std::to_string(lng) + ")"};
    }
    if (lat < 2) {
        return {{}, "lat must be at least 2 (got " + std::to_string(lat) + ")"};
    }
    if (const long vertices = (lat - 1) * lng + 2; vertices > max16) {
        return {{}, counts_too_large(params, vertices, "vertices")};
    }
    if (const long polygons = lat * lng; polygons > max16) {
        return {{}, counts_too_large(params, polygons, "polygons")};
    }
    return {sphere_shape(params, count_sphere(params)), {}};
}

void make_sphere(plg_writer& writer, const sphere_shape& shape) {
    const sphere_params& params = shape.params();
    const sphere_counts& counts = shape.counts();
    assert(objname_problem(params.objname).empty());
    writer.write_header(params.objname, counts.vertex_count, counts.polygon_count);
    write_vertex_rings(writer, params, counts);
    writer.write_polygon_heading();
    write_polygons(writer, params, counts);
}

void write_vertex_rings_reference(plg_writer& writer, const sphere_params& params,
                                  const sphere_counts& counts) {
    write_rings<ring_at_reference, point_at_reference>(writer, params, counts);
}

void write_vertex_rings(plg_writer& writer, const sphere_params& params,
                        const sphere_counts& counts) {
#if defined(TOLVARAN_REFERENCE_NUMERICS)
    write_vertex_rings_reference(writer, params, counts);
#else
    write_rings<ring_at, point_at>(writer, params, counts);
#endif
}

}  // namespace tolvaran
