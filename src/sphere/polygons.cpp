// The polygon lattice. Vertex indices follow the vertex section: point j of
// ring k is (k - 1) * lng + j, then the opposite pole (vertex_count - 2) and
// the origin pole (vertex_count - 1). Every polygon lists its vertices clockwise seen from outside
// a sphere of positive radius; each group's last polygon closes the ring.
#include "plg/plg_writer.hpp"
#include "sphere/sphere.hpp"

namespace tolvaran {
namespace {

// Index arithmetic is 16-bit and wraps like the rest of the file's integers.
constexpr std::int16_t i16(int value) { return static_cast<std::int16_t>(value); }

}  // namespace

void write_polygons(plg_writer& writer, const sphere_params& params, const sphere_counts& counts) {
    const std::int16_t vertex_count = counts.vertex_count;
    const std::int16_t ring_size = params.lng;
    const std::int16_t color = params.color;
    const std::int16_t origin_pole = i16(vertex_count - 1);
    const std::int16_t opposite_pole = i16(vertex_count - 2);

    // Origin fan: the origin pole and the first ring.
    for (std::int16_t s = 0; s < i16(ring_size - 1); ++s) {
        writer.write_triangle(color, origin_pole, i16(s + 1), s);
    }
    writer.write_triangle(color, origin_pole, 0, i16(ring_size - 1));

    // Bands: the ring that starts at band_start and the ring after it.
    const std::int16_t bands_end = i16((params.lat - 2) * ring_size);
    for (std::int16_t band_start = 0; band_start < bands_end;
         band_start = i16(band_start + ring_size)) {
        const std::int16_t next_ring = i16(band_start + ring_size);
        writer.write_quad_run(color, band_start, i16(band_start + 1),
                              i16(band_start + ring_size + 1), i16(band_start + ring_size),
                              i16(ring_size - 1));
        writer.write_quad(color, band_start, next_ring, i16(next_ring + ring_size - 1),
                          i16(next_ring - 1));
    }

    // Opposite fan: the last ring and the opposite pole.
    const std::int16_t last_ring = i16(vertex_count - ring_size - 2);
    const std::int16_t last_point = i16(vertex_count - 3);
    for (std::int16_t s = last_ring; s < last_point; ++s) {
        writer.write_triangle(color, opposite_pole, s, i16(s + 1));
    }
    writer.write_triangle(color, opposite_pole, last_point, last_ring);
}

}  // namespace tolvaran
