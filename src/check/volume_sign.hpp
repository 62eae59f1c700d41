// The sign of a surface's signed volume, decided exactly: the same answer on
// every platform and at every position and size a double can hold.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvaran::check {

// The sign (-1, 0 or 1) of the sum over `triangles` (three vertex indices
// each) of det(a - r, b - r, c - r), where r is vertex `reference` and
// vertex i is (xyz[3 i], xyz[3 i + 1], xyz[3 i + 2]), all finite. A sum in
// doubles with a bound on its error gives the sign when the sum is larger
// than the bound; else the sum is taken in integers, exactly.
int volume_sign(const double* xyz, std::uint32_t reference, const std::uint32_t* triangles,
                std::size_t triangle_count);

}  // namespace tolvaran::check
