#pragma once

#include <cstdint>

namespace tolvaran {

// Reads a decimal integer the way the tool's arguments are read: leading
// white space skipped, one optional sign directly before the digits, digits
// up to the first non-digit, no digits giving 0, and the value reduced modulo
// 65536 to a signed 16-bit integer. Never fails: "300abc" is 300, "abc" is 0.
std::int16_t decimal_to_int16(const char* text);

}  // namespace tolvaran
