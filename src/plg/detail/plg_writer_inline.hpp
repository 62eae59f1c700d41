// The writer's hot path, inline: the one-line operations for vertices and
// quadrilaterals, the runs of a ring and a band, and the room for a line.
// Included by plg_writer.hpp, after the class; nothing else includes it.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstring>

namespace tolvaran {

inline void plg_writer::write_vertex(std::int16_t x, std::int16_t y, std::int16_t z,
                                     std::int16_t index) {
    // Inline: one call per vertex would cost more than most of its lines.
    vertex_parts& v = vertex_;
    if (y != v.y) {
        set_vertex_middle(y);
    }
    if (index != v.index) {
        if (v.steps_left != 0 && index == v.index + 1) {
            --v.steps_left;
            ++v.last_two;
            v.index = index;
        } else {
            set_vertex_tail(index);
        }
    }
    char* p = room();
    p = put_decimal(p, x);
    std::memcpy(p, v.middle, sizeof v.middle);
    p += v.middle_length;
    p = put_decimal(p, z);
    // The tail as last formatted, then its last two digits over the copy.
    std::memcpy(p, v.tail, sizeof v.tail);
    p += v.tail_length;
    if (v.last_two_written) {
        put_pair(p - 4, v.last_two);
    }
    commit(p);
}

template <typename point_fn>
void plg_writer::write_vertex_run(std::int16_t y, std::int16_t first, std::int16_t count,
                                  point_fn&& point) {
    std::int16_t j = 0;
    while (j < count) {
        const auto line = point(j);
        const auto index = static_cast<std::int16_t>(first + j);
        write_vertex(line.x, y, line.z, index);
        ++j;
        const vertex_parts& v = vertex_;
        // Steps that leave the last two digits at most 99 and the index
        // at most 32767.
        const int steps = std::min({int{v.steps_left}, count - j, 32767 - index});
        if (steps <= 0) {
            continue;
        }
        write_stepped_vertices(index, steps, [&point, &j] { return point(j++); });
    }
}

inline void plg_writer::write_quad(std::int16_t color, std::int16_t a, std::int16_t b,
                                   std::int16_t c, std::int16_t d) {
    // Inline, for the band's lines that step from the last one: all four
    // indices one more than before and none negative (so every lane's
    // sign bit is clear and no lane carries into the next).
    constexpr std::uint64_t ones = 0x0001000100010001U;
    constexpr std::uint64_t signs = 0x8000800080008000U;
    quad_line& q = last_quad_;
    const std::uint64_t corners = pack_corners(a, b, c, d);
    if (color == q.color && corners == q.corners + ones && ((corners | q.corners) & signs) == 0) {
        if (q.steps_left != 0) {
            write_quad_step(corners);
            return;
        }
        if (write_quad_carried(corners)) {
            return;
        }
    }
    write_quad_afresh(color, corners);
}

inline char* plg_writer::room() {
    assert(buffer_ && "write through a writer that was neither created nor attached");
    if (used_ >= block_size) {
        write_block();
    }
    return buffer_.get() + used_;
}

inline void plg_writer::write_quad_step(std::uint64_t corners) {
    quad_line& q = last_quad_;
    const std::uint32_t twos = q.last_twos + 0x01010101U;
    const quad_layout layout = layout_of(q);
    q.corners = corners;
    q.last_twos = twos;
    --q.steps_left;
    commit(put_quad_line(room(), q, layout, twos));
}

inline char* plg_writer::run_room(char* p, const char* block_end) {
    if (p >= block_end) {
        commit(p);
        write_block();
        p = buffer_.get() + used_;
    }
    return p;
}

template <typename next_point_fn>
void plg_writer::write_stepped_vertices(std::int16_t last, int steps, next_point_fn&& next_point) {
    vertex_parts& v = vertex_;
    char middle[sizeof v.middle];
    char tail[sizeof v.tail];
    std::memcpy(middle, v.middle, sizeof middle);
    std::memcpy(tail, v.tail, sizeof tail);
    const std::size_t middle_length = v.middle_length;
    const std::size_t tail_length = v.tail_length;
    unsigned last_two = v.last_two;
    // The buffer never moves, so its end is read once.
    char* const block_end = buffer_.get() + block_size;
    char* p = buffer_.get() + used_;
    for (int k = 0; k < steps; ++k) {
        p = run_room(p, block_end);
        const auto line = next_point();
        p = put_decimal(p, line.x);
        std::memcpy(p, middle, sizeof middle);
        p += middle_length;
        p = put_decimal(p, line.z);
        std::memcpy(p, tail, sizeof tail);
        p += tail_length;
        put_pair(p - 4, ++last_two);
    }
    commit(p);
    v.last_two = static_cast<std::uint8_t>(last_two);
    v.steps_left = static_cast<std::uint8_t>(v.steps_left - steps);
    v.index = static_cast<std::int16_t>(last + steps);
}

}  // namespace tolvaran
