// The sphere mesh: the run's arguments, the counts derived from them, and
// make_sphere, which streams the whole object through a plg_writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tolvaran {

class plg_writer;

// The run's arguments after conversion; never changed once filled.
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

// Why a sphere_params gives no consistent object (every polygon index naming
// a vertex, every count fitting 16 bits); empty when it does. The text is one
// line without the program name, for example "lat must be at least 2 (got 1)".
// A zero lat or lng has its own stop and is not judged here.
std::string find_inconsistency(const sphere_params& params);

enum class sphere_outcome {
    written,       // the whole object went to the writer
    zero_count,    // lat or lng is 0: nothing was written
    inconsistent,  // find_inconsistency refused the params: nothing was written
};

// Writes the header, the vertex rings, both poles, the polygon heading and
// the polygons; nothing of the mesh is held in memory.
sphere_outcome make_sphere(plg_writer& writer, const sphere_params& params);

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
