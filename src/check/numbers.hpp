// The numbers of a PLG file, field by field. The grammar, decided once:
//   whole number (counts, a polygon's vertex count, indices):
//       [+-]?[0-9]+
//   surface value:  [+-]?[0-9]+ from -32768 to 65535, or 0[xX][0-9a-fA-F]+
//       up to 0xFFFF; kept as its 16 bits (-1 and 65535 are the same bits)
//   coordinate:     [+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?
//       read as the nearest double; a value too large for a double is out
//       of range, one too small for it is 0. "inf", "infinity" and "nan"
//       (any case, signed or not) are numbers that are out of range.
// No other text is a number: no blanks inside, no thousands separators, no
// hexadecimal coordinates, no locale. A number longer than max_number bytes
// is longer than any real file holds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvaran::check {

enum class number_status : std::uint8_t { ok, not_a_number, out_of_range, too_long };

inline constexpr std::size_t max_number = 64;

// [first, last) is one field: no blank or TAB inside, not empty.
// A whole number, saturated at +-2^62 (beyond every range it is judged by).
number_status parse_whole(const char* first, const char* last, std::int64_t& value);
number_status parse_surface(const char* first, const char* last, std::uint16_t& bits);
// `quantum` is the place value of the last digit written when the text has
// a point or an exponent (0.01 for "1.25", 100 for "1.5e3", 1 for "12."):
// how far the writer may have rounded the value; 0 for a whole number
// written as digits alone ("12", "-3").
number_status parse_coordinate(const char* first, const char* last, double& value, double& quantum);

}  // namespace tolvaran::check
