// The sign of a surface's signed volume, decided exactly: the same answer on
// every platform and at every position and size a double can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolvaran::check {

// A surface of triangles over an object's vertices, vertex i at
// (xyz[3 i], xyz[3 i + 1], xyz[3 i + 2]), all finite. An object has at most
// 32,767 vertices, so a vertex is 16 bits here.
struct triangle_surface {
    const double* xyz;
    std::uint32_t reference;    // the vertex r its volume is measured from
    const std::uint16_t* used;  // every vertex the triangles use, once each
    std::size_t used_count;
    const std::uint16_t* triangles;  // three vertices each
    std::size_t triangle_count;
};

// The sign (-1, 0 or 1) of the sum over the triangles of
// det(a - r, b - r, c - r). A sum in doubles with a bound on its error gives
// the sign when the sum is larger than the bound; else the sum is taken in
// integers, exactly. `relative` is working space of three doubles for each
// vertex up to the highest used.
int volume_sign(const triangle_surface& surface, std::vector<double>& relative);

// Whether vertex `point` lies inside the closed surface of `triangles`:
// whether a ray from it along +x crosses an odd number of them, the point
// first moved by an infinitesimal (e^3, e, e^2), so that the ray meets no
// edge or corner and the point lies on no triangle. Decided exactly, as
// volume_sign is.
bool encloses(const triangle_surface& surface, std::uint32_t point);

}  // namespace tolvaran::check
