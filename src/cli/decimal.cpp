#include "cli/decimal.hpp"

namespace tolvaran {

std::int16_t decimal_to_int16(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Only the value modulo 65536 matters, so any number of digits is fine.
    std::uint32_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = (value * 10U + static_cast<std::uint32_t>(*p - '0')) & 0xFFFFU;
        ++p;
    }
    if (negative) {
        value = (0x10000U - value) & 0xFFFFU;
    }
    return static_cast<std::int16_t>(value);
}

}  // namespace tolvaran
