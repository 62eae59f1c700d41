// Polygons as triangles, for the formats that hold nothing else (STL,
// glTF): ear clipping in the polygon's own plane, so that a concave polygon
// gives triangles inside it, each wound as the polygon is.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "convert/model.hpp"

namespace tolvaran::convert {

// Polygon p of `o` as triangles, appended to `out` as object vertex indices.
void triangulate(const object& o, std::size_t p, std::vector<std::array<std::uint32_t, 3>>& out);

}  // namespace tolvaran::convert
