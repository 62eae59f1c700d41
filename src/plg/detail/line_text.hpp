// The text of the file's numbers: decimal formatting, and the kept text that
// lets most lines be copied from the last one with a few digits changed.
// Used by plg_writer; nothing here does any I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tolvaran {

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
    // Split at 100 first: two comparisons for most values.
    if (u < 100) {
        if (u < 10) {
            *p++ = static_cast<char>('0' + u);
            return p;
        }
        return put_pair(p, u);
    }
    if (u < 10000) {
        if (u < 1000) {
            *p++ = static_cast<char>('0' + u / 100);
            return put_pair(p, u % 100);
        }
        p = put_pair(p, u / 100);
        return put_pair(p, u % 100);
    }
    *p++ = static_cast<char>('0' + u / 10000);
    u %= 10000;
    p = put_pair(p, u / 100);
    return put_pair(p, u % 100);
}

// The last quadrilateral line. Within a band each line's four indices are
// the last line's plus one, so the line is this text with the last two
// digits of each index raised. When an index's last two digits would pass
// 99, the digit before them is raised in the text (a carry), and only when
// the index gains a digit is the line formatted afresh.
struct quad_line {
    char text[48];
    std::uint8_t length = 0;       // 0 until the first quadrilateral
    std::uint8_t pair_at[4] = {};  // offset of each index's last two digits
    std::uint32_t last_twos = 0;   // their values, 0 to 99, index i in byte i
    std::uint8_t steps_left = 0;   // steps before one of them would pass 99
    bool steppable = false;        // every index has two digits to write over
    std::int16_t color = 0;
    std::uint64_t corners = 0;  // the four indices, 16 bits each, a lowest
};

// Where the kept line's last two digits sit, and its length, read once: the
// lines written from it go to a buffer that may alias the kept line, so
// reads made after a line is written would be made again.
struct quad_layout {
    std::size_t pair_at[4];
    std::size_t length;
};

inline quad_layout layout_of(const quad_line& q) {
    return {{q.pair_at[0], q.pair_at[1], q.pair_at[2], q.pair_at[3]}, q.length};
}

// The kept line at p with `twos` as its indices' last two digits (index i in
// byte i); returns the line's end. The kept text is copied as it is and the
// digits are written over the copy, so its wide load never waits on narrow
// stores to it.
inline char* put_quad_line(char* p, const quad_line& q, const quad_layout& layout,
                           std::uint32_t twos) {
    std::memcpy(p, q.text, sizeof q.text);
    for (unsigned i = 0; i < 4; ++i) {
        put_pair(p + layout.pair_at[i], twos >> (8U * i) & 0xFFU);
    }
    return p + layout.length;
}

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

}  // namespace tolvaran
