// The sphere mesh: the run's arguments, the counts derived from them, and
// make_sphere, which streams the whole object through a plg_writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tolvaran {

class plg_writer;

// The run's arguments after conversion.
struct sphere_params {
    std::string_view objname;
    std::int16_t radius = 0;
    std::int16_t lng = 0;
    std::int16_t lat = 0;
    std::int16_t color = 0;
};

// What follows from a sphere_params by closed formulas.
struct sphere_counts {
    std::int16_t vertex_count = 0;   // (lat - 1) * lng + 2, in 16-bit arithmetic
    std::int16_t polygon_count = 0;  // lat * lng, in 16-bit arithmetic
    double lat_step = 0.0;           // 180 / lat degrees
    double lng_step = 0.0;           // 360 / lng degrees
};

// Requires lat and lng to be non-zero.
sphere_counts count_sphere(const sphere_params& params);

struct shape_judgement;

// A sphere_params that gives a consistent object: every polygon index names
// a vertex of the vertex section and every count and coordinate fits 16
// bits. Only judge_shape makes one, so make_sphere never meets another.
class sphere_shape {
public:
    [[nodiscard]] const sphere_params& params() const { return params_; }
    [[nodiscard]] const sphere_counts& counts() const { return counts_; }

private:
    sphere_shape(const sphere_params& params, const sphere_counts& counts)
        : params_(params), counts_(counts) {}
    friend shape_judgement judge_shape(const sphere_params& params);

    sphere_params params_;
    sphere_counts counts_;
};

// The rules an argument can break, so that the arguments give no consistent
// object, in the order they are judged. Each names its argument; the command
// line words them (refusal_text), with the argument's value.
enum class refusal_rule {
    none,
    objname_empty,             // objname
    objname_begins_with_hash,  // objname: it would read as a comment
    objname_blank_or_control,  // objname: it would break the object line
    radius_out_of_range,       // radius: the opposite pole lies at twice it
    lng_below_1,               // lng
    lat_below_2,               // lat
    too_many_vertices,         // lat and lng: more than 32767 vertices
    too_many_polygons,         // lat and lng: more than 32767 polygons
};

// The shape a sphere_params gives, or the first rule it breaks.
struct shape_judgement {
    std::optional<sphere_shape> shape;
    refusal_rule refused = refusal_rule::none;
};

// Judges every argument of the object: the name, then radius, lng and lat.
// Caller guarantees: lat and lng are non-zero (the zero-count stop is
// decided before, and has its own outcome).
shape_judgement judge_shape(const sphere_params& params);

// Writes the header, the vertex rings, both poles, the polygon heading and
// the polygons; nothing of the mesh is held in memory.
// The shape's name can stand on the object line, as judge_shape found;
// held by an assert.
void make_sphere(plg_writer& writer, const sphere_shape& shape);

// The section writers below are the steps of make_sphere, open to the tests.
// Caller guarantees: lat >= 2 and lng >= 1 (held by an assert), and counts
// made by count_sphere from the same params.

// The vertex section alone: every ring, then the opposite and the origin pole.
void write_vertex_rings(plg_writer& writer, const sphere_params& params,
                        const sphere_counts& counts);

// The same vertex section computed by the long double definition alone,
// without the double fast path; the two write the same bytes.
void write_vertex_rings_reference(plg_writer& writer, const sphere_params& params,
                                  const sphere_counts& counts);

// The polygon section: the origin fan, the bands, the opposite fan.
void write_polygons(plg_writer& writer, const sphere_params& params, const sphere_counts& counts);

}  // namespace tolvaran
