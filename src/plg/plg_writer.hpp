// The PLG object file: one writer owns the open file and its output buffer
// and writes each line form byte for byte, every line ending in CR LF.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace tolvaran {

// The first failure a writer met; `code` is an errno value, 0 for none.
struct io_failure {
    const char* action = "";  // "create", "write" or "close"
    int code = 0;
};

// Why `objname` cannot stand on the object line, or empty when it can. The
// name is the line's first field, so it must be one non-empty word without
// blanks or control bytes, and must not begin with '#', which makes the line
// a comment. Every other byte, UTF-8 included, is written unchanged.
std::string objname_problem(std::string_view objname);

// A 16-bit value and its decimal text. Most fields of the file repeat or
// step by one from line to line (the vertex index, a ring's y, the colour,
// each corner of a band's quadrilaterals), so a field keeps its last text
// and steps it in place rather than formatting it anew.
struct decimal_field {
    std::int16_t value = 0;
    std::uint8_t length = 1;
    char text[8] = {'0'};  // the digits from text[0]; 8 bytes copied at once
};

// "00" to "99", for writing two digits at a time.
inline constexpr auto digit_pairs = [] {
    struct pairs {
        char text[200];
    } table{};
    for (std::size_t i = 0; i < 100; ++i) {
        table.text[2 * i] = static_cast<char>('0' + i / 10);
        table.text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return table;
}();

inline char* put_pair(char* p, std::uint32_t two_digits) {
    std::memcpy(p, digit_pairs.text + std::size_t{2} * two_digits, 2);
    return p + 2;
}

// Decimal, a minus sign before negative values, no leading zeros; at most
// six characters ("-32768"). Most of the file is these numbers, so this is
// written out by digit count rather than left to a general routine.
[[gnu::always_inline]] inline char* put_decimal(char* p, std::int16_t value) {
    std::uint32_t u = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *p++ = '-';
        u = static_cast<std::uint32_t>(-static_cast<std::int32_t>(value));
    }
    if (u < 10) {
        *p++ = static_cast<char>('0' + u);
        return p;
    }
    if (u < 100) {
        return put_pair(p, u);
    }
    if (u < 1000) {
        *p++ = static_cast<char>('0' + u / 100);
        return put_pair(p, u % 100);
    }
    if (u < 10000) {
        p = put_pair(p, u / 100);
        return put_pair(p, u % 100);
    }
    *p++ = static_cast<char>('0' + u / 10000);
    u %= 10000;
    p = put_pair(p, u / 100);
    return put_pair(p, u % 100);
}

// The last quadrilateral line formatted afresh. Within a band each line's
// four indices are the last line's plus one, so the line is this text with
// the last two digits of each index raised, for as long as none of them
// would pass 99 (then the line is formatted afresh).
struct quad_line {
    char text[48];
    std::uint8_t length = 0;        // 0 until the first quadrilateral
    std::uint8_t pair_at[4] = {};   // offset of each index's last two digits
    std::uint8_t last_two[4] = {};  // their value, 0 to 99
    std::uint8_t steps_left = 0;    // steps before one of them would pass 99
    std::int16_t color = 0;
    std::uint64_t corners = 0;  // the four indices, 16 bits each, a lowest
};

// Four 16-bit indices in one word, the first lowest.
constexpr std::uint64_t pack_corners(std::int16_t a, std::int16_t b, std::int16_t c,
                                     std::int16_t d) {
    return std::uint64_t{static_cast<std::uint16_t>(a)} |
           std::uint64_t{static_cast<std::uint16_t>(b)} << 16U |
           std::uint64_t{static_cast<std::uint16_t>(c)} << 32U |
           std::uint64_t{static_cast<std::uint16_t>(d)} << 48U;
}

// The parts of a vertex line around x and z that repeat: " y " (the same on
// every point of a ring) and the tail " \t #index" CR LF, whose index is one
// more than on the last line: the tail as last formatted, with its last two
// digits raised, for as long as they do not pass 99.
struct vertex_parts {
    char middle[8] = {' ', '0', ' '};  // " y "
    std::uint8_t middle_length = 3;
    std::int16_t y = 0;
    char tail[16] = {' ', '\t', ' ', '#', '0', '\r', '\n'};
    std::uint8_t tail_length = 7;
    std::uint8_t last_two = 0;      // the index's last two digits, 0 to 99
    std::uint8_t steps_left = 0;    // steps before they would pass 99
    bool last_two_written = false;  // the index has two digits to write over
    std::int16_t index = 0;
};

// The two system calls a writer makes on its open file. The run uses the
// system's; a test may put others in their place to make writes come short
// or be interrupted, and the close fail.
struct file_calls {
    std::ptrdiff_t (*write)(int fd, const void* data, std::size_t size);
    int (*close)(int fd);
};
file_calls system_file_calls();

class plg_writer {
public:
    explicit plg_writer(file_calls calls = system_file_calls()) : calls_(calls) {}
    ~plg_writer();
    plg_writer(const plg_writer&) = delete;
    plg_writer& operator=(const plg_writer&) = delete;

    // Opens `filename` for writing, creating it or truncating it to empty.
    // Returns false (and records the failure) when it cannot; then an existing
    // file has not been changed. The descriptor is kept above the standard
    // streams, and the buffer is allocated here, once.
    bool create(const std::string& filename);

    // Takes ownership of an already open descriptor; `name` is used in messages.
    // Returns false (and records the failure) when the buffer cannot be had.
    bool attach(int fd, std::string name);

    void write_header(std::string_view objname, std::int16_t vertex_count,
                      std::int16_t polygon_count);
    void write_vertex(std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t index) {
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
        char* p = room(max_line);
        p = put_decimal(p, x);
        std::memcpy(p, v.middle, sizeof v.middle);
        p += v.middle_length;
        p = put_decimal(p, z);
        // The tail as last formatted, then its last two digits over the copy.
        std::memcpy(p, v.tail, sizeof v.tail);
        p += v.tail_length;
        if (v.last_two_written) {
            std::memcpy(p - 4, digit_pairs.text + std::size_t{2} * v.last_two, 2);
        }
        commit(p);
    }
    void write_opposite_pole(std::int16_t two_radius, std::int16_t index);
    void write_origin_pole(std::int16_t index);
    void write_polygon_heading();
    void write_triangle(std::int16_t color, std::int16_t a, std::int16_t b, std::int16_t c);
    void write_quad(std::int16_t color, std::int16_t a, std::int16_t b, std::int16_t c,
                    std::int16_t d) {
        // Inline, for the band's lines that step from the last one: all four
        // indices one more than before, none negative (so every lane's sign
        // bit is clear and no lane carries into the next), and no last two
        // digits passing 99.
        constexpr std::uint64_t ones = 0x0001000100010001U;
        constexpr std::uint64_t signs = 0x8000800080008000U;
        quad_line& q = last_quad_;
        const std::uint64_t corners = pack_corners(a, b, c, d);
        if (color == q.color && corners == q.corners + ones &&
            ((corners | q.corners) & signs) == 0) {
            q.corners = corners;
            if (q.steps_left != 0) {
                --q.steps_left;
                // The kept text is copied as it is and the new last two
                // digits written over the copy: the kept text is not written
                // to here, so its wide load never waits on narrow stores.
                char* p = room(max_line);
                std::memcpy(p, q.text, sizeof q.text);
                for (int i = 0; i < 4; ++i) {
                    const unsigned two = ++q.last_two[i];
                    std::memcpy(p + q.pair_at[i], digit_pairs.text + std::size_t{2} * two, 2);
                }
                commit(p + q.length);
                return;
            }
        }
        write_quad_afresh(color, corners);
    }

    // Flushes the buffer and closes the file. Returns true when every byte
    // reached the file and the close succeeded.
    bool close();

    [[nodiscard]] bool failed() const { return failure_.code != 0; }
    [[nodiscard]] const io_failure& failure() const { return failure_; }
    [[nodiscard]] const std::string& filename() const { return filename_; }

private:
    // The longest line form apart from the object line: the quadrilateral,
    // five 16-bit numbers of at most six characters each plus the fixed text.
    static constexpr std::size_t max_line = 64;
    static constexpr std::size_t buffer_size = std::size_t{1} << 16;

    // At least n free bytes at the end of the buffer. Called once per line,
    // so the check stays inline and only the flush is a call.
    char* room(std::size_t n) {
        assert(buffer_ && "write through a writer that was neither created nor attached");
        if (buffer_size - used_ < n) {
            flush();
        }
        return buffer_.get() + used_;
    }
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
    void put_text(std::string_view text);  // any length: flushes as it goes
    char* put_polygon_start(char* p, std::int16_t color, char corners);
    void write_quad_afresh(std::int16_t color, std::uint64_t corners);
    void set_vertex_middle(std::int16_t y);
    void set_vertex_tail(std::int16_t index);
    void flush();
    void fail(const char* action, int code);
    bool allocate_buffer();

    file_calls calls_;
    int fd_ = -1;
    std::string filename_;
    io_failure failure_;
    std::size_t used_ = 0;
    vertex_parts vertex_;
    decimal_field color_;
    decimal_field corners_[3];
    quad_line last_quad_;
    // On the heap, not in the object: the run may have a small stack.
    std::unique_ptr<char[]> buffer_;
};

}  // namespace tolvaran
