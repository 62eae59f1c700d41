// The numbers' grammar, field by field: what is a number, what is out of
// range, what is too long, and the place value of a coordinate's last digit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "check/numbers.hpp"

namespace {

using tolvaran::check::number_status;
using tolvaran::check::parse_coordinate;
using tolvaran::check::parse_surface;
using tolvaran::check::parse_whole;

// Turns a status into words so that a failed comparison in the tests below prints, say, "ok"
// against "too long" instead of a raw value. The switch has no default, which lets a compiler warn
// when an enumerator is added without a name here.
const char* status_name(number_status status) {
    switch (status) {
    case number_status::ok:
        return "ok";
    case number_status::not_a_number:
        return "not a number";
    case number_status::out_of_range:
        return "out of range";
    case number_status::too_long:
        return "too long";
    }
    // Reached for a value outside the four enumerators; the function still returns a printable
    // string.
    return "?";
}

// Each row gives a text, the status expected and, for accepted texts, the value and the place
// value of the last written digit. The exponent shifts that place: in "1.5e3" the 5 stands for
// tenths, and 0.1 times 1000 gives 100.
TEST(CheckNumbers, Coordinates) {
    // Rows with a status other than ok carry zeros for value and quantum as fillers; the check
    // below does not compare them.
    const struct {
        std::string text;
        number_status status;
        double value;
        // 0 marks a plain whole number, with neither point nor exponent. A point alone is enough
        // to change that: "5" would have 0, but "5." has 1.
        double quantum;
    } cases[] = {
        {"12", number_status::ok, 12, 0},
        {"-3", number_status::ok, -3, 0},
        {"+4", number_status::ok, 4, 0},
        {"007", number_status::ok, 7, 0},
        {"1.5", number_status::ok, 1.5, 0.1},
        {"-2e3", number_status::ok, -2000, 1000},
        {"1.5e3", number_status::ok, 1500, 100},
        {"1.25E-2", number_status::ok, 0.0125, 1e-4},
        {".5", number_status::ok, 0.5, 0.1},
        {"5.", number_status::ok, 5, 1},
        {"-0.0", number_status::ok, 0, 0.1},
        {"1e-400", number_status::ok, 0, 1e-320},
        {"0.1", number_status::ok, 0.1, 0.1},
        {"1e308", number_status::ok, 1e308, 1e308},
        {"1e999", number_status::out_of_range, 0, 0},
        {"-1e309", number_status::out_of_range, 0, 0},
        {"123456789e301", number_status::out_of_range, 0, 0},
        {"0.000123e313", number_status::out_of_range, 0, 0},
        {"0.000123e-330", number_status::ok, 0, 1e-320},
        {"inf", number_status::out_of_range, 0, 0},
        {"-Infinity", number_status::out_of_range, 0, 0},
        {"NaN", number_status::out_of_range, 0, 0},
        {"nan(1)", number_status::not_a_number, 0, 0},
        {"abc", number_status::not_a_number, 0, 0},
        {"1,5", number_status::not_a_number, 0, 0},
        {"1.2.3", number_status::not_a_number, 0, 0},
        {"0x10", number_status::not_a_number, 0, 0},
        {"1e", number_status::not_a_number, 0, 0},
        {"1e+", number_status::not_a_number, 0, 0},
        {"-", number_status::not_a_number, 0, 0},
        {".", number_status::not_a_number, 0, 0},
        {"+-1", number_status::not_a_number, 0, 0},
        {"1_000", number_status::not_a_number, 0, 0},
        {std::string(64, '9'), number_status::ok, 1e64, 0},
        {std::string(65, '9'), number_status::too_long, 0, 0},
    };
    // The rows use EXPECT and not ASSERT, so one failing text does not hide the results of those
    // after it.
    for (const auto& c : cases) {
        // No row expects -1 for either number, so a parser that returns ok without writing its
        // results is caught.
        double value = -1;
        double quantum = -1;
        const number_status status =
            parse_coordinate(c.text.data(), c.text.data() + c.text.size(), value, quantum);
        EXPECT_STREQ(status_name(status), status_name(c.status)) << c.text;
        // Both sides must be ok: a mismatch has already been reported above, and comparing numbers
        // with a row's fillers would add noise.
        if (status == number_status::ok && c.status == number_status::ok) {
            // The tolerance is relative, so 1e64 and 0.0125 are held to the same precision. For an
            // expected 0 it is 0, and the match must be exact, though -0.0 still equals 0.
            EXPECT_NEAR(value, c.value, std::fabs(c.value) * 1e-15) << c.text;
            // For the rows with quantum 1e-320 the product underflows to 0, so these must match
            // exactly. They also pin a floor: the last digit of "0.000123e-330" stands at 1e-336,
            // which a double cannot hold, yet 1e-320 is expected.
            EXPECT_NEAR(quantum, c.quantum, c.quantum * 1e-12) << c.text;
        }
    }
}

// Sends the same texts through both parsers, because they differ on purpose: hexadecimal is
// accepted for a surface but not for a whole number, and a surface must fit 16 bits, from -32768
// to 65535.
TEST(CheckNumbers, WholeNumbersAndSurfaceValues) {
    const struct {
        std::string text;
        number_status whole_status;
        // A text of 40 nines is still ok and is expected as 2 to the power 62, so a large whole
        // number saturates instead of being refused. Length is the limit that refuses: 65
        // characters are too long for both parsers.
        std::int64_t whole;
        number_status surface_status;
        // Negative surfaces are expected as their 16-bit two's complement pattern: -1 becomes
        // 65535, and -32768 becomes 65536 - 32768 = 32768. An int holds the whole unsigned range
        // without a sign.
        int surface_bits;
    } cases[] = {
        {"0", number_status::ok, 0, number_status::ok, 0},
        {"32767", number_status::ok, 32767, number_status::ok, 32767},
        {"-1", number_status::ok, -1, number_status::ok, 65535},
        {"65535", number_status::ok, 65535, number_status::ok, 65535},
        {"-32768", number_status::ok, -32768, number_status::ok, 32768},
        {"65536", number_status::ok, 65536, number_status::out_of_range, 0},
        {"-32769", number_status::ok, -32769, number_status::out_of_range, 0},
        {"+12", number_status::ok, 12, number_status::ok, 12},
        {"0x11FF", number_status::not_a_number, 0, number_status::ok, 0x11FF},
        {"0XffFF", number_status::not_a_number, 0, number_status::ok, 0xFFFF},
        {"0x10000", number_status::not_a_number, 0, number_status::out_of_range, 0},
        {"0x", number_status::not_a_number, 0, number_status::not_a_number, 0},
        {"0xg", number_status::not_a_number, 0, number_status::not_a_number, 0},
        {"-0x1", number_status::not_a_number, 0, number_status::not_a_number, 0},
        {"1.0", number_status::not_a_number, 0, number_status::not_a_number, 0},
        {"4000000000", number_status::ok, 4000000000, number_status::out_of_range, 0},
        {std::string(40, '9'), number_status::ok, std::int64_t{1} << 62,
         number_status::out_of_range, 0},
        {std::string(65, '1'), number_status::too_long, 0, number_status::too_long, 0},
    };
    for (const auto& c : cases) {
        // Like 7 for the bits below, a starting value that no row expects, so an ok without a
        // written result fails.
        std::int64_t whole = -7;
        const number_status w = parse_whole(c.text.data(), c.text.data() + c.text.size(), whole);
        EXPECT_STREQ(status_name(w), status_name(c.whole_status)) << c.text;
        if (w == number_status::ok) {
            EXPECT_EQ(whole, c.whole) << c.text;
        }
        std::uint16_t bits = 7;
        const number_status s = parse_surface(c.text.data(), c.text.data() + c.text.size(), bits);
        EXPECT_STREQ(status_name(s), status_name(c.surface_status)) << c.text;
        if (s == number_status::ok) {
            EXPECT_EQ(bits, c.surface_bits) << c.text;
        }
    }
}

}  // namespace
