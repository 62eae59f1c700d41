#include <gtest/gtest.h>

#include "cli/decimal.hpp"

namespace {

struct decimal_case {
    const char* text;
    std::int16_t value;
};

TEST(DecimalToInt16, ReadsLikeTheArgumentsAreRead) {
    const decimal_case cases[] = {
        {"300", 300},
        {"0", 0},
        {"", 0},
        {"abc", 0},
        {"300abc", 300},
        {"-5", -5},
        {"+5", 5},
        {"- 5", 0},  // the sign must stand directly before the digits
        {"+-5", 0},
        {"--5", 0},
        {"-", 0},
        {" \t\n\v\f\r42", 42},
        {"\x01"
         "15",
         0},  // a control byte that is not white space ends the reading
        {"\x1c"
         "15",
         0},
        {"(15", 0},  // nor is a bracket a sign
        {"*15", 0},
        {",15", 0},
        {".15", 0},
        {"42 7", 42},
        {"0x10", 0},
        {"007", 7},
        {"1.9", 1},
        {"32767", 32767},
        {"32768", -32768},  // wraps modulo 65536
        {"-32768", -32768},
        {"-32769", 32767},
        {"65535", -1},
        {"65536", 0},
        {"65537", 1},
        {"-65536", 0},
        {"4294967296", 0},  // 2^32: still exact modulo 65536
        {"4294967301", 5},
        {"99999999999999999999999999999999", -1},  // 10^32 - 1 is 65535 modulo 65536
        {"-123456789012345678901234567890123456789", 32491},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tolvaran::decimal_to_int16(c.text), c.value) << '"' << c.text << '"';
    }
}

}  // namespace
