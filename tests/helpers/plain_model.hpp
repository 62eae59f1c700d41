// The whole file written the plain way, as a reader of the format would
// write it from its description: one formatted line at a time, every
// coordinate from the long double definition (sinl and cosl per value),
// no kept text, no runs, no fast path. The tests hold make_sphere to it;
// the benchmark times it as the baseline.
#pragma once

#include <cstddef>
#include <string>

#include "sphere/sphere.hpp"

namespace tolvaran::testing {

// The file's bytes for params that give a consistent object.
std::string plain_plg_text(const sphere_params& params);

// Where the parts of a file with these counts lie, as indices of its CR LF
// lines, from the same header and section lines plain_plg_text writes.
struct plg_layout {
    std::size_t object_line;
    std::size_t first_vertex_line;
    std::size_t first_polygon_line;
    std::size_t line_count;
};
plg_layout plain_plg_layout(std::size_t vertex_count, std::size_t polygon_count);

}  // namespace tolvaran::testing
