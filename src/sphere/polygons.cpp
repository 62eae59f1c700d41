// The polygon lattice. Vertex indices follow the vertex section: point j of
// ring k is (k - 1) * lng + j, then the opposite pole (N - 2) and the origin
// pole (N - 1). Every polygon lists its vertices clockwise seen from outside
// a sphere of positive radius; each group's last polygon closes the ring.
#include "plg/plg_writer.hpp"
#include "sphere/sphere.hpp"

namespace tolvaran {
namespace {

// Index arithmetic is 16-bit and wraps like the rest of the file's integers.
constexpr std::int16_t i16(int value) { return static_cast<std::int16_t>(value); }

}  // namespace

void write_polygons(plg_writer& writer, const sphere_params& params, const sphere_counts& counts) {
    const std::int16_t n = counts.vertex_count;
    const std::int16_t l = params.lng;
    const std::int16_t color = params.color;
    const std::int16_t origin_pole = i16(n - 1);
    const std::int16_t opposite_pole = i16(n - 2);

    // Origin fan: the origin pole and the first ring.
    for (std::int16_t s = 0; s < i16(l - 1); ++s) {
        writer.write_triangle(color, origin_pole, i16(s + 1), s);
    }
    writer.write_triangle(color, origin_pole, 0, i16(l - 1));

    // Bands: ring g / l + 1 and the ring after it.
    const std::int16_t bands_end = i16((params.lat - 2) * l);
    for (std::int16_t g = 0; g < bands_end; g = i16(g + l)) {
        for (std::int16_t s = g; s < i16(g + l - 1); ++s) {
            writer.write_quad(color, s, i16(s + 1), i16(s + l + 1), i16(s + l));
        }
        writer.write_quad(color, g, i16(g + l), i16(g + 2 * l - 1), i16(g + l - 1));
    }

    // Opposite fan: the last ring, which starts at h, and the opposite pole.
    const std::int16_t h = i16(n - l - 2);
    for (std::int16_t s = h; s < i16(n - 3); ++s) {
        writer.write_triangle(color, opposite_pole, s, i16(s + 1));
    }
    writer.write_triangle(color, opposite_pole, i16(n - 3), h);
}

}  // namespace tolvaran
