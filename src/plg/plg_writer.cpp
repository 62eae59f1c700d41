#include "plg/plg_writer.hpp"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "platform/platform.hpp"

namespace tolvaran {
namespace {

constexpr std::string_view crlf = "\r\n";

char* put(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

char* put(char* p, std::int16_t value) { return put_decimal(p, value); }

}  // namespace

file_calls system_file_calls() { return {platform::write_some, platform::close_file}; }

plg_writer::~plg_writer() {
    if (fd_ >= 0) {
        calls_.close(fd_);
    }
}

bool plg_writer::allocate_buffer() {
    buffer_.reset(new (std::nothrow) char[buffer_size]);
    if (!buffer_) {
        fail("create", ENOMEM);
        return false;
    }
    used_ = 0;
    return true;
}

bool plg_writer::open(const std::string& filename, bool empty_existing) {
    filename_ = filename;
    if (!allocate_buffer()) {
        return false;
    }
    const platform::opened_file file =
        platform::open_for_writing(filename, empty_existing ? platform::existing_file::emptied
                                                            : platform::existing_file::kept);
    if (file.fd < 0) {
        fail("create", file.error);
        return false;
    }
    fd_ = file.fd;
    return true;
}

bool plg_writer::create(const std::string& filename) { return open(filename, true); }

bool plg_writer::create_or_keep(const std::string& filename) { return open(filename, false); }

bool plg_writer::attach(int fd, std::string name) {
    fd_ = fd;
    filename_ = std::move(name);
    return allocate_buffer();
}

void plg_writer::fail(const char* action, int code) {
    if (failure_.code == 0) {
        failure_.action = action;
        failure_.code = code != 0 ? code : EIO;
    }
}

void plg_writer::write_block() {
    const std::size_t rest = used_ - block_size;
    used_ = block_size;
    flush();
    std::memmove(buffer_.get(), buffer_.get() + block_size, rest);
    used_ = rest;
}

void plg_writer::flush() {
    const char* p = buffer_.get();
    std::size_t left = used_;
    used_ = 0;
    if (left == 0) {
        return;
    }
    if (failed() || fd_ < 0) {
        // After the first failure the rest of the object is dropped; the
        // failure is what gets reported.
        if (fd_ < 0) {
            fail("write", EBADF);
        }
        return;
    }
    while (left > 0) {
        const std::ptrdiff_t n = calls_.write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("write", errno);
            return;
        }
        if (n == 0) {
            fail("write", EIO);
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void plg_writer::put_text(std::string_view text) {
    assert(buffer_ && "write through a writer that was neither created nor attached");
    while (!text.empty()) {
        if (used_ >= block_size) {
            write_block();
        }
        const std::size_t n = std::min(text.size(), block_size - used_);
        std::memcpy(buffer_.get() + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
    }
}

void plg_writer::write_header(std::string_view objname, std::int16_t vertex_count,
                              std::int16_t polygon_count) {
    put_text("#plg file produced by Tolvaran\r\n#written by Dremmick\r\n\r\n");
    // The name may be as long as the command line allows.
    put_text(objname);
    char* p = room();
    p = put(p, " ");
    p = put(p, vertex_count);
    p = put(p, " ");
    p = put(p, polygon_count);
    p = put(p, "\r\n\r\n#Vertices\r\n\r\n");
    commit(p);
}

void plg_writer::set_vertex_middle(std::int16_t y) {
    vertex_parts& v = vertex_;
    v.y = y;
    char* m = put(v.middle + 1, y);
    *m++ = ' ';
    v.middle_length = static_cast<std::uint8_t>(m - v.middle);
}

void plg_writer::set_vertex_tail(std::int16_t index) {
    vertex_parts& v = vertex_;
    char* t = put(v.tail + 4, index);
    t = put(t, crlf);
    v.tail_length = static_cast<std::uint8_t>(t - v.tail);
    // Stepping writes the last two digits, so the index needs two.
    v.last_two = static_cast<std::uint8_t>(index >= 10 ? index % 100 : 0);
    v.steps_left = static_cast<std::uint8_t>(index >= 10 ? 99 - v.last_two : 0);
    v.last_two_written = index >= 10;
    v.index = index;
}

void plg_writer::write_opposite_pole(std::int16_t two_radius, std::int16_t index) {
    char* p = room();
    p = put(p, "0 ");
    p = put(p, two_radius);
    p = put(p, " 0 \t #");
    p = put(p, index);
    p = put(p, crlf);
    commit(p);
}

void plg_writer::write_origin_pole(std::int16_t index) {
    char* p = room();
    p = put(p, "0 0 0     \t #");
    p = put(p, index);
    p = put(p, crlf);
    commit(p);
}

void plg_writer::write_polygon_heading() {
    char* p = room();
    p = put(p, "\r\n#Polys\r\n\r\n");
    commit(p);
}

void plg_writer::write_triangle(std::int16_t color, std::int16_t a, std::int16_t b,
                                std::int16_t c) {
    // Only the fans are triangles; a band's lines are the ones worth keeping
    // text for (write_quad).
    char* p = room();
    p = put(p, color);
    p = put(p, " 3 ");
    p = put(p, a);
    *p++ = ' ';
    p = put(p, b);
    *p++ = ' ';
    p = put(p, c);
    p = put(p, crlf);
    commit(p);
}

namespace {

// The largest of the four lanes' last two digits.
unsigned highest_lane(std::uint32_t twos) {
    unsigned highest = 0;
    for (unsigned i = 0; i < 4; ++i) {
        highest = std::max(highest, twos >> (8U * i) & 0xFFU);
    }
    return highest;
}

}  // namespace

bool plg_writer::write_quad_carried(std::uint64_t corners) {
    // Some lane's last two digits are 99: that index's digits before them
    // are raised in the kept text, through any nines. An index that gains a
    // digit (99, 999, 9999) changes the line's length: then it is formatted
    // afresh.
    quad_line& q = last_quad_;
    if (!q.steppable) {
        return false;
    }
    std::uint32_t twos = q.last_twos;
    for (unsigned i = 0; i < 4; ++i) {
        const unsigned shift = 8U * i;
        if ((twos >> shift & 0xFFU) != 99) {
            twos += 1U << shift;
            continue;
        }
        char* digit = q.text + q.pair_at[i];
        do {
            --digit;
            if (*digit < '0' || *digit > '9') {
                return false;
            }
            if (*digit != '9') {
                ++*digit;
                break;
            }
            *digit = '0';
        } while (true);
        twos &= ~(0xFFU << shift);
    }
    q.corners = corners;
    q.last_twos = twos;
    q.steps_left = static_cast<std::uint8_t>(99 - highest_lane(twos));
    commit(put_quad_line(room(), q, layout_of(q), twos));
    return true;
}

void plg_writer::write_quad_afresh(std::int16_t color, std::uint64_t corners) {
    quad_line& q = last_quad_;
    char* t = put(q.text, color);
    t = put(t, " 4");
    std::uint32_t twos = 0;
    bool steppable = true;
    for (unsigned i = 0; i < 4; ++i) {
        const auto index = static_cast<std::int16_t>(corners >> (16U * i) & 0xFFFFU);
        *t++ = ' ';
        t = put(t, index);
        // Stepping writes the last two digits, so every index needs two.
        steppable = steppable && index >= 10;
        const auto two = static_cast<std::uint32_t>(index >= 0 ? index % 100 : 0);
        q.pair_at[i] = static_cast<std::uint8_t>(t - 2 - q.text);
        twos |= two << (8U * i);
    }
    t = put(t, crlf);
    q.color = color;
    q.corners = corners;
    q.length = static_cast<std::uint8_t>(t - q.text);
    q.last_twos = twos;
    q.steppable = steppable;
    q.steps_left = static_cast<std::uint8_t>(steppable ? 99 - highest_lane(twos) : 0);
    char* p = room();
    std::memcpy(p, q.text, sizeof q.text);
    commit(p + q.length);
}

void plg_writer::write_quad_run(std::int16_t color, std::int16_t a, std::int16_t b, std::int16_t c,
                                std::int16_t d, std::int16_t count) {
    constexpr std::uint64_t ones = 0x0001000100010001U;
    int i = 0;
    while (i < count) {
        write_quad(color, static_cast<std::int16_t>(a + i), static_cast<std::int16_t>(b + i),
                   static_cast<std::int16_t>(c + i), static_cast<std::int16_t>(d + i));
        ++i;
        // Then as many lines as only raise each index's last two digits,
        // with the kept line's offsets and digits in locals: steps that
        // leave every index at most 32767 (a negative one, read here as
        // more than that, leaves none).
        quad_line& q = last_quad_;
        unsigned highest = 0;
        for (unsigned lane = 0; lane < 4; ++lane) {
            highest = std::max(highest, static_cast<unsigned>(q.corners >> (16U * lane) & 0xFFFFU));
        }
        const int steps =
            std::min({int{q.steps_left}, count - i, 32767 - static_cast<int>(highest)});
        if (steps <= 0) {
            continue;
        }
        std::uint32_t twos = q.last_twos;
        const quad_layout layout = layout_of(q);
        // The buffer never moves, so its end is read once.
        char* const block_end = buffer_.get() + block_size;
        char* p = buffer_.get() + used_;
        for (int k = 0; k < steps; ++k) {
            twos += 0x01010101U;
            p = put_quad_line(run_room(p, block_end), q, layout, twos);
        }
        commit(p);
        q.last_twos = twos;
        q.steps_left = static_cast<std::uint8_t>(q.steps_left - steps);
        q.corners += ones * static_cast<std::uint64_t>(steps);
        i += steps;
    }
}

bool plg_writer::close() {
    flush();
    if (fd_ >= 0) {
        // On Linux the descriptor is released even when close reports EINTR,
        // so it is not retried and EINTR is not taken for lost data.
        if (calls_.close(fd_) != 0 && errno != EINTR) {
            fail("close", errno);
        }
        fd_ = -1;
    }
    return !failed();
}

}  // namespace tolvaran
