// The bytes of a line's start sorted into kinds at once, a bit a byte, so
// that its fields are found from the bits rather than byte by byte, and the
// number readers of its fields do not wait for each other. The kinds are
// found sixteen bytes a step where the machine has vectors and eight bytes
// a step in a 64-bit word elsewhere; the two give the same bits (a test
// holds them to each other).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace tolvaran::check {

// Bytes sorted at a time: enough for the tool's longest lines ("-32768 4
// 32766 32766 32766 32766" CR LF). 48 bytes from any line start must be
// readable.
inline constexpr std::size_t scan_width = 48;

// Bit i stands for byte i from the start.
struct byte_kinds {
    std::uint64_t digit = 0;  // 0 to 9
    std::uint64_t blank = 0;  // space or TAB
    std::uint64_t minus = 0;
    std::uint64_t lf = 0;
};

// Eight bytes from p, the first in the lowest byte whatever the machine.
inline std::uint64_t load_le8(const char* p) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

namespace scan_detail {

inline constexpr std::uint64_t ones = 0x0101010101010101ULL;
inline constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7FULL;
inline constexpr std::uint64_t highs = 0x8080808080808080ULL;

// The top bit of each byte of w equal to c; exact for every byte, since the
// low seven bits plus 0x7F never carry into the next byte.
inline std::uint64_t equal_bytes(std::uint64_t w, unsigned char c) {
    const std::uint64_t x = w ^ (ones * c);
    return ~(((x & lows) + lows) | x) & highs;
}

// The top bits of a word's bytes as eight bits, the first byte lowest.
inline std::uint64_t gather_tops(std::uint64_t tops) {
    return ((tops >> 7U) * 0x0102040810204080ULL) >> 56U;
}

}  // namespace scan_detail

// Most lines end in their first 32 bytes: the bytes after those are sorted
// only when no LF is among them (else their bits are 0).
inline constexpr std::size_t short_line_width = 32;

// The kinds of the scan_width bytes from p, a 64-bit word at a time.
inline byte_kinds scan_kinds_portable(const char* p) {
    using namespace scan_detail;
    byte_kinds k;
    for (std::size_t i = 0; i < scan_width / 8; ++i) {
        if (i == short_line_width / 8 && k.lf != 0) {
            break;
        }
        const std::uint64_t w = load_le8(p + 8 * i);
        const std::uint64_t low = w & lows;
        // 0x30 to 0x39, with the top bit clear.
        const std::uint64_t digit =
            (low + 0x5050505050505050ULL) & ~(low + 0x4646464646464646ULL) & ~w & highs;
        const std::uint64_t blank = equal_bytes(w, ' ') | equal_bytes(w, '\t');
        const unsigned shift = 8U * static_cast<unsigned>(i);
        k.digit |= gather_tops(digit) << shift;
        k.blank |= gather_tops(blank) << shift;
        k.minus |= gather_tops(equal_bytes(w, '-')) << shift;
        k.lf |= gather_tops(equal_bytes(w, '\n')) << shift;
    }
    return k;
}

#if defined(__SSE2__) || defined(__wasm_simd128__)
namespace scan_detail {

// The kinds of the 16 bytes from p, put in k at bit `shift`.
inline void add_kinds_vector(byte_kinds& k, const char* p, unsigned shift) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i digit = _mm_cmplt_epi8(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(0xB0))),
                                         _mm_set1_epi8(static_cast<char>(0x8A)));
    const __m128i blank =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    const auto bits = [](__m128i m) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
    };
    k.digit |= bits(digit) << shift;
    k.blank |= bits(blank) << shift;
    k.minus |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('-'))) << shift;
    k.lf |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))) << shift;
#else
    const v128_t v = wasm_v128_load(p);
    const v128_t digit =
        wasm_u8x16_le(wasm_i8x16_sub(v, wasm_i8x16_splat('0')), wasm_i8x16_splat(9));
    const v128_t blank = wasm_v128_or(wasm_i8x16_eq(v, wasm_i8x16_splat(' ')),
                                      wasm_i8x16_eq(v, wasm_i8x16_splat('\t')));
    const auto bits = [](v128_t m) { return static_cast<std::uint64_t>(wasm_i8x16_bitmask(m)); };
    k.digit |= bits(digit) << shift;
    k.blank |= bits(blank) << shift;
    k.minus |= bits(wasm_i8x16_eq(v, wasm_i8x16_splat('-'))) << shift;
    k.lf |= bits(wasm_i8x16_eq(v, wasm_i8x16_splat('\n'))) << shift;
#endif
}

}  // namespace scan_detail

// The same with the machine's vectors.
inline byte_kinds scan_kinds_vector(const char* p) {
    static_assert(scan_width == 48 && short_line_width == 32);
    byte_kinds k;
    scan_detail::add_kinds_vector(k, p, 0);
    scan_detail::add_kinds_vector(k, p + 16, 16);
    if (k.lf == 0) {
        scan_detail::add_kinds_vector(k, p + 32, 32);
    }
    return k;
}
#endif

inline byte_kinds scan_kinds(const char* p) {
#if defined(__SSE2__) || defined(__wasm_simd128__)
    return scan_kinds_vector(p);
#else
    return scan_kinds_portable(p);
#endif
}

// The splitter's view of 64 bytes, a bit a byte: where lines end, and the
// bytes a line it counts without reading may begin with (a digit or a '-',
// as vertex and polygon lines do; a blank, a comment's mark or a line
// ending are none of them).
struct line_ends {
    std::uint64_t lf = 0;
    std::uint64_t cr = 0;
    std::uint64_t plain_start = 0;
};

inline line_ends scan_line_ends_portable(const char* p) {
    using namespace scan_detail;
    line_ends k;
    for (std::size_t i = 0; i < 8; ++i) {
        const std::uint64_t w = load_le8(p + 8 * i);
        const std::uint64_t low = w & lows;
        const std::uint64_t digit =
            (low + 0x5050505050505050ULL) & ~(low + 0x4646464646464646ULL) & ~w & highs;
        const unsigned shift = 8U * static_cast<unsigned>(i);
        k.lf |= gather_tops(equal_bytes(w, '\n')) << shift;
        k.cr |= gather_tops(equal_bytes(w, '\r')) << shift;
        k.plain_start |= gather_tops(digit | equal_bytes(w, '-')) << shift;
    }
    return k;
}

#if defined(__SSE2__) || defined(__wasm_simd128__)
inline line_ends scan_line_ends_vector(const char* p) {
    line_ends k;
    for (std::size_t i = 0; i < 4; ++i) {
        const unsigned shift = 16U * static_cast<unsigned>(i);
#if defined(__SSE2__)
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const auto bits = [](__m128i m) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
        };
        const __m128i digit =
            _mm_cmplt_epi8(_mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(0xB0))),
                           _mm_set1_epi8(static_cast<char>(0x8A)));
        k.lf |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))) << shift;
        k.cr |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))) << shift;
        k.plain_start |= bits(_mm_or_si128(digit, _mm_cmpeq_epi8(v, _mm_set1_epi8('-')))) << shift;
#else
        const v128_t v = wasm_v128_load(p + 16 * i);
        const auto bits = [](v128_t m) {
            return static_cast<std::uint64_t>(wasm_i8x16_bitmask(m));
        };
        const v128_t digit =
            wasm_u8x16_le(wasm_i8x16_sub(v, wasm_i8x16_splat('0')), wasm_i8x16_splat(9));
        k.lf |= bits(wasm_i8x16_eq(v, wasm_i8x16_splat('\n'))) << shift;
        k.cr |= bits(wasm_i8x16_eq(v, wasm_i8x16_splat('\r'))) << shift;
        k.plain_start |= bits(wasm_v128_or(digit, wasm_i8x16_eq(v, wasm_i8x16_splat('-'))))
                         << shift;
#endif
    }
    return k;
}
#endif

inline line_ends scan_line_ends(const char* p) {
#if defined(__SSE2__) || defined(__wasm_simd128__)
    return scan_line_ends_vector(p);
#else
    return scan_line_ends_portable(p);
#endif
}

}  // namespace tolvaran::check
