/*
 * Reads the text of one field, [first, last), as a whole number, a 16-bit surface value or a
 * coordinate. Each parser turns away an overlong field first, then checks the grammar by hand up
 * to the last byte, and writes its outputs only when it returns ok. Surface values in decimal go
 * through the whole-number parser; coordinates are converted by the library once their grammar is
 * known to be good, and a failed conversion is then sorted into overflow or underflow from the
 * digits alone.
 */
#include "check/numbers.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace tolvaran::check {
namespace {

// Stands for any whole number too large to hold; far enough below the int64 limit that it can be
// negated and compared without overflow.
constexpr std::int64_t saturation = std::int64_t{1} << 62;

// A character below '0' wraps to a huge unsigned value, so one comparison covers both ends of the
// range.
bool is_digit(char c) { return static_cast<unsigned>(c - '0') < 10U; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_lower(const char* first, const char* last, const char* word) {
    const std::size_t length = std::strlen(word);
    if (static_cast<std::size_t>(last - first) != length) {
        return false;
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (lower(first[i]) != word[i]) {
            return false;
        }
    }
    return true;
}

int hex_digit(char c) {
    if (is_digit(c)) {
        return c - '0';
    }
    const char l = lower(c);
    return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// The nearest double to the decimal text [first, last), which the grammar
// has already checked; false when it is too large for a double.
bool decimal_value(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
    // from_chars accepts no leading '+', so the text must start past the sign.
    const std::from_chars_result result = std::from_chars(first, last, value);
    // Out of range is either too large or too small; the caller tells
    // which (a value too small for a double is 0 for every purpose here).
    return result.ec == std::errc() && result.ptr == last;
#else
    // A C library without from_chars for doubles (WebAssembly's): strtod,
    // which in the C locale every program starts in reads the same grammar.
    char text[max_number + 1];
    // The copy fits only because parse_coordinate has turned away fields longer than max_number;
    // strtod needs the terminating zero.
    const auto length = static_cast<std::size_t>(last - first);
    std::memcpy(text, first, length);
    text[length] = '\0';
    char* end = nullptr;
    value = std::strtod(text, &end);
    // Only overflow gives an infinity here. An underflow comes back as zero or a tiny value and
    // counts as success, unlike in the branch above.
    return std::isfinite(value);
#endif
}

// Whether the decimal text [first, last), of the coordinate grammar without
// a sign, is at least 1 in magnitude, judged from its digits and exponent
// alone: for telling an overflow from an underflow.
bool at_least_one(const char* first, const char* last) {
    std::ptrdiff_t leading = 0;  // digits before the point, from the first non-zero one
    std::ptrdiff_t zeros_after_point = 0;
    bool seen_nonzero = false;
    bool after_point = false;
    const char* p = first;
    for (; p < last && (is_digit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            after_point = true;
        } else if (!seen_nonzero && *p == '0') {
            zeros_after_point += after_point ? 1 : 0;
        } else {
            seen_nonzero = true;
            leading += after_point ? 0 : 1;
        }
    }
    // Zero stays zero whatever its exponent.
    if (!seen_nonzero) {
        return false;
    }
    std::ptrdiff_t exponent = 0;
    if (p < last) {
        ++p;  // e or E
        const bool negative = *p == '-';
        p += (*p == '-' || *p == '+') ? 1 : 0;
        for (; p < last; ++p) {
            // The cap keeps a long run of exponent digits from overflowing.
            exponent = std::min(exponent * 10 + (*p - '0'), std::ptrdiff_t{100000});
        }
        exponent = negative ? -exponent : exponent;
    }
    // The decimal point's place relative to the first non-zero digit. "0.05e2" has one zero after
    // the point, so -1 + 2 = 1 and it is at least 1 (it is 5); "0.05e1" gives 0 and is below 1.
    const std::ptrdiff_t magnitude = (leading > 0 ? leading : -zeros_after_point) + exponent;
    return magnitude > 0;
}

bool too_long(const char* first, const char* last) {
    return static_cast<std::size_t>(last - first) > max_number;
}

// Where a field's digits start, past one optional sign; `negative` says
// whether the sign was '-'.
const char* past_sign(const char* first, bool& negative) {
    negative = *first == '-';
    return *first == '-' || *first == '+' ? first + 1 : first;
}

}  // namespace

number_status parse_whole(const char* first, const char* last, std::int64_t& value) {
    if (too_long(first, last)) {
        return number_status::too_long;
    }
    bool negative = false;
    const char* p = past_sign(first, negative);
    if (p == last) {
        return number_status::not_a_number;
    }
    std::int64_t v = 0;
    for (; p < last; ++p) {
        if (!is_digit(*p)) {
            return number_status::not_a_number;
        }
        // Below a tenth of the limit, another digit cannot pass it; from there on the value sticks
        // at saturation, so an endless number still parses as ok and is left for the caller's
        // range check.
        v = v >= saturation / 10 ? saturation : v * 10 + (*p - '0');
    }
    value = negative ? -v : v;
    return number_status::ok;
}

number_status parse_surface(const char* first, const char* last, std::uint16_t& bits) {
    if (too_long(first, last)) {
        return number_status::too_long;
    }
    // The prefix counts only without a sign: "-0x10" falls through to the decimal parser, which
    // refuses the 'x'.
    if (last - first >= 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X')) {
        if (last - first == 2) {
            return number_status::not_a_number;
        }
        std::int64_t v = 0;
        for (const char* p = first + 2; p < last; ++p) {
            const int digit = hex_digit(*p);
            if (digit < 0) {
                return number_status::not_a_number;
            }
            // Held at one past the largest 16-bit value, where further digits keep it, so leading
            // zeros do no harm and overflow is still seen.
            v = std::min<std::int64_t>(v * 16 + digit, 0x10000);
        }
        if (v > 0xFFFF) {
            return number_status::out_of_range;
        }
        bits = static_cast<std::uint16_t>(v);
        return number_status::ok;
    }
    std::int64_t v = 0;
    const number_status status = parse_whole(first, last, v);
    if (status != number_status::ok) {
        return status;
    }
    if (v < -32768 || v > 65535) {
        return number_status::out_of_range;
    }
    // Signed and unsigned spellings share one bit pattern: -1 and 65535 both give 0xFFFF.
    bits = static_cast<std::uint16_t>(v < 0 ? v + 65536 : v);
    return number_status::ok;
}

// Gives the value and, in quantum, the worth of the last digit written, or 0 for a plain whole
// number.
number_status parse_coordinate(const char* first, const char* last, double& value,
                               double& quantum) {
    if (too_long(first, last)) {
        return number_status::too_long;
    }
    bool negative = false;
    const char* p = past_sign(first, negative);
    const char* unsigned_first = p;
    const char* digits_first = p;
    for (; p < last && is_digit(*p); ++p) {
    }
    const std::ptrdiff_t whole_digits = p - digits_first;
    std::ptrdiff_t fraction_digits = 0;
    const bool has_point = p < last && *p == '.';
    if (has_point) {
        ++p;
        const char* fraction_first = p;
        for (; p < last && is_digit(*p); ++p) {
        }
        fraction_digits = p - fraction_first;
    }
    // Spelled-out infinities and NaN are reported as out of range; anything else without a digit,
    // such as a lone ".", is no number.
    if (whole_digits + fraction_digits == 0) {
        for (const char* word : {"inf", "infinity", "nan"}) {
            if (equals_lower(unsigned_first, last, word)) {
                return number_status::out_of_range;
            }
        }
        return number_status::not_a_number;
    }
    std::ptrdiff_t exponent = 0;
    // Taken before the exponent is read, so "5e0" and "5." are not whole and get a quantum of 1.
    const bool whole = !has_point && p == last;
    if (p < last && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool exponent_negative = p < last && *p == '-';
        if (p < last && (*p == '-' || *p == '+')) {
            ++p;
        }
        const char* exponent_first = p;
        for (; p < last && is_digit(*p); ++p) {
            exponent = std::min(exponent * 10 + (*p - '0'), std::ptrdiff_t{100000});
        }
        // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused.
        if (p == exponent_first) {
            return number_status::not_a_number;
        }
        exponent = exponent_negative ? -exponent : exponent;
    }
    if (p != last) {
        return number_status::not_a_number;
    }
    double magnitude = 0;
    if (!decimal_value(unsigned_first, last, magnitude)) {
        // "1e400" ends as out of range, while "1e-400" carries on as 0.
        if (at_least_one(unsigned_first, last)) {
            return number_status::out_of_range;
        }
        magnitude = 0;
    }
    value = negative ? -magnitude : magnitude;
    if (whole) {
        quantum = 0;
        return number_status::ok;
    }
    // "1.25e1" has exponent 1 and two fraction digits, so place is -1 and the quantum 0.1, the
    // last digit's step in 12.5. The clamp keeps the power finite and above zero, since 0 is what
    // marks a whole number.
    const std::ptrdiff_t place =
        std::clamp(exponent - fraction_digits, std::ptrdiff_t{-320}, std::ptrdiff_t{308});
    quantum = place == 0 ? 1.0 : std::pow(10.0, static_cast<double>(place));
    if (!std::isfinite(quantum)) {
        quantum = std::numeric_limits<double>::max();
    }
    return number_status::ok;
}

}  // namespace tolvaran::check
