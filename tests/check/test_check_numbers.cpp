// The numbers' grammar, field by field: what is a number, what is out of
// range, what is too long, and the place value of a coordinate's last digit;
// and the fields of short lines, read from the kinds of their bytes, as the
// general reading reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "check/line_scan.hpp"
#include "check/numbers.hpp"
#include "check/reader.hpp"
#include "table_row.hpp"

namespace {

using tolvaran::check::number_status;
using tolvaran::check::parse_coordinate;
using tolvaran::check::parse_surface;
using tolvaran::check::parse_whole;
using tolvaran::testing::table_row;

// Turns a status into words, so that a failed EXPECT_STREQ shows "out of range" against "ok" and
// not two bare numbers. The switch has no default, which lets a compiler that warns about
// unhandled enumerators point here when one is added; until then such a value comes out as "?".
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
    return "?";
}

// Each row gives the bytes, the status they must get and, for those that read, the value and the
// place value of the last digit. Rows stand in near pairs around a limit: 1e308 reads and 1e999
// does not, 64 digits read and 65 are too long. The range is judged on the whole number, not on
// the exponent alone: 123456789e301 is about 1.23e309, and 0.000123e313 is 1.23e309, so both are
// out of range.
TEST(CheckNumbers, Coordinates) {
    const struct {
        std::string text;
        number_status status;
        double value;
        // The place value of the last digit written, or 0 for a number with neither a point nor an
        // exponent. The exponent scales it: 1.5e3 ends in tenths, times 1000, so 100; 1.25E-2 ends
        // in hundredths, times 0.01, so 1e-4. "5." has a point, so it gets 1 where "5" would get
        // 0. Tiny ones stop at 1e-320: the last digit of 0.000123e-330 stands at 1e-336, yet
        // 1e-320 is expected.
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
    for (const auto& c : cases) {
        // No row expects -1 for the value or for the quantum, so a parser that says ok without
        // setting one of them fails the comparison below.
        double value = -1;
        double quantum = -1;
        const number_status status =
            parse_coordinate(c.text.data(), c.text.data() + c.text.size(), value, quantum);
        EXPECT_STREQ(status_name(status), status_name(c.status)) << c.text;
        // The numbers are compared when both sides say ok. Where the statuses differ, the line
        // above has already failed, and the numbers would add nothing.
        if (status == number_status::ok && c.status == number_status::ok) {
            // The tolerance is relative, so it shrinks to nothing where 0 is expected: 1e-400 and
            // -0.0 must give exactly zero, of either sign.
            EXPECT_NEAR(value, c.value, std::fabs(c.value) * 1e-15) << c.text;
            // A quantum of 0 must match exactly, and so must 1e-320, since 1e-320 times 1e-12 is
            // below the smallest double and becomes 0.
            EXPECT_NEAR(quantum, c.quantum, c.quantum * 1e-12) << c.text;
        }
    }
}

// The same bytes go through both parsers, whose grammars differ: hexadecimal is a surface value
// but not a whole number. A whole number is held to 64 bits, and 40 nines come out as 2^62, still
// ok, not as an overflow; a surface value must fit 16 bits.
TEST(CheckNumbers, WholeNumbersAndSurfaceValues) {
    const struct {
        std::string text;
        number_status whole_status;
        std::int64_t whole;
        number_status surface_status;
        // The value as 16 unsigned bits. Decimal input may run from -32768 to 65535, and a
        // negative number wraps by 65536: -1 gives 65535 and -32768 gives 32768. So -1 and 65535
        // read the same, while -32769 and 65536 are out of range.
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
        // No row expects -7, nor 7 for the surface bits below, so an ok that leaves its output
        // unset is caught.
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

// The kinds of a line's bytes, and the splitter's line ends, found with the
// machine's vectors where it has them, are those the portable reading
// finds, for every byte value at every place.
TEST(CheckNumbers, ByteKindsAreTheSameOnEveryMachine) {
    using tolvaran::check::byte_kinds;
    using tolvaran::check::scan_width;
    // The eight bytes past scan_width are '5' in every round, and the masks expected below have no
    // bit for them.
    char bytes[scan_width + 8] = {};
    for (int value = 0; value < 256; ++value) {
        for (std::size_t at = 0; at < scan_width; ++at) {
            // The whole buffer is refilled each time, so exactly one place can differ from '5' and
            // each expected mask follows from that one byte.
            std::memset(bytes, '5', sizeof bytes);
            bytes[at] = static_cast<char>(value);
            const byte_kinds k = tolvaran::check::scan_kinds_portable(bytes);
            const std::uint64_t bit = std::uint64_t{1} << at;
            // From 128 up the char may be negative or not, depending on the machine. Neither falls
            // between '0' and '9', so the expectations below hold for both.
            const auto c = static_cast<char>(value);
            // Past 32 bytes that hold an LF, nothing is sorted.
            const std::size_t sorted =
                c == '\n' && at < tolvaran::check::short_line_width ? 32 : scan_width;
            // One bit for each sorted byte, the lowest for the first. The shift needs sorted below
            // 64, so scan_width must stay below 64 too; the 64-byte block further down cannot be
            // written this way.
            const std::uint64_t everywhere = (std::uint64_t{1} << sorted) - 1;
            // With 'x' at place 3, digit has every sorted bit but the one worth 8, and the other
            // three masks are 0. With '-' there, digit is the same and minus is 8.
            EXPECT_EQ(k.digit, c >= '0' && c <= '9' ? everywhere : everywhere & ~bit) << value;
            EXPECT_EQ(k.blank, c == ' ' || c == '\t' ? bit : 0) << value;
            EXPECT_EQ(k.minus, c == '-' ? bit : 0) << value;
            EXPECT_EQ(k.lf, c == '\n' ? bit : 0) << value;
#if defined(__SSE2__) || defined(__wasm_simd128__)
            // The vector reading is compared with the portable one, which has just been checked
            // against the expected masks, so a failure here alone points at the vector code.
            const byte_kinds v = tolvaran::check::scan_kinds_vector(bytes);
            EXPECT_EQ(v.digit, k.digit) << value;
            EXPECT_EQ(v.blank, k.blank) << value;
            EXPECT_EQ(v.minus, k.minus) << value;
            EXPECT_EQ(v.lf, k.lf) << value;
#endif
        }
    }
    char block[64];
    for (int value = 0; value < 256; ++value) {
        for (std::size_t at = 0; at < 64; ++at) {
            std::memset(block, '5', sizeof block);
            block[at] = static_cast<char>(value);
            const auto e = tolvaran::check::scan_line_ends_portable(block);
            const std::uint64_t bit = std::uint64_t{1} << at;
            const auto c = static_cast<char>(value);
            // All 64 bits are set by inverting zero, since shifting a 64-bit one by 64 places is
            // undefined.
            const std::uint64_t all = ~std::uint64_t{0};
            const bool plain = (c >= '0' && c <= '9') || c == '-';
            EXPECT_EQ(e.lf, c == '\n' ? bit : 0) << value;
            EXPECT_EQ(e.cr, c == '\r' ? bit : 0) << value;
            // The bit is set for each byte that is a digit or '-', wherever it stands in the
            // block, not just after a line end. An LF at place 0 therefore clears bit 0 here and
            // sets bit 0 of lf.
            EXPECT_EQ(e.plain_start, plain ? all : all & ~bit) << value;
#if defined(__SSE2__) || defined(__wasm_simd128__)
            const auto v = tolvaran::check::scan_line_ends_vector(block);
            EXPECT_EQ(v.lf, e.lf) << value;
            EXPECT_EQ(v.cr, e.cr) << value;
            EXPECT_EQ(v.plain_start, e.plain_start) << value;
#endif
        }
    }
}

// The pieces one after another.
std::string cat(std::initializer_list<std::string_view> pieces) {
    // The pieces are views, read during the call and not kept. A temporary such as the result of
    // std::to_string lives until the end of the calling expression, so it may be passed directly.
    std::string text;
    for (const std::string_view piece : pieces) {
        text.append(piece);
    }
    return text;
}

// What a parse leaves behind, copied out of the parser's object so that two readings can be held
// side by side.
struct object_read {
    std::vector<double> xyz;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint16_t> surface;
    std::vector<std::uint32_t> vertex_column;
    std::vector<std::uint32_t> polygon_column;
    std::vector<std::string> findings;  // "LINE:COL code"
};

// The object "t" of one vertex and polygon line each (or of `vertices`
// and `polygons` lines), as the object parser reads it from these bytes.
object_read parse_lines(const std::string& lines, std::uint32_t vertices = 1,
                        std::uint32_t polygons = 1) {
    const tolvaran::check::code_policy policy;
    tolvaran::check::parsed_object o(policy);
    o.reset_geometry();
    // The header line is built from the same counts that go into declared_vertices and
    // declared_polygons below; the two must be changed together.
    o.bytes = "t " + std::to_string(vertices) + " " + std::to_string(polygons) + "\n" + lines;
    // The count is taken before the zero bytes are appended, so they can be read past the end but
    // are not part of the object. Appending first would make them text of its last line.
    o.byte_count = o.bytes.size();
    o.bytes.append(tolvaran::check::readable_past_end, '\0');
    o.line = 1;
    o.declared_vertices = vertices;
    o.declared_polygons = polygons;
    o.has_strays = true;  // looked for, whatever the bytes
    tolvaran::check::parse_object(o);
    object_read r{o.xyz, o.indices, o.surface, o.vertex_column, o.polygon_column, {}};
    // The findings become text such as "3:5 12", so that whole lists compare with one EXPECT_EQ
    // and a failure prints place and code.
    for (const auto& f : o.findings.sorted()) {
        r.findings.push_back(std::to_string(f.line) + ":" + std::to_string(f.column) + " " +
                             std::to_string(static_cast<int>(f.code)));
    }
    return r;
}

void expect_same_reading(const object_read& a, const object_read& b) {
    // A difference in size ends this function here, since the loop would otherwise index past the
    // end of b.xyz. The caller goes on.
    ASSERT_EQ(a.xyz.size(), b.xyz.size());
    for (std::size_t i = 0; i < a.xyz.size(); ++i) {
        // NaN where unread, on both sides.
        EXPECT_TRUE(a.xyz[i] == b.xyz[i] || (std::isnan(a.xyz[i]) && std::isnan(b.xyz[i])))
            << i << ": " << a.xyz[i] << " against " << b.xyz[i];
    }
    EXPECT_EQ(a.indices, b.indices);
    EXPECT_EQ(a.surface, b.surface);
    EXPECT_EQ(a.vertex_column, b.vertex_column);
    EXPECT_EQ(a.polygon_column, b.polygon_column);
    EXPECT_EQ(a.findings, b.findings);
}

// A line shorter than the bytes sorted at once is read from their kinds;
// the same line with blanks after it up to a longer one takes the general
// reading. The two must agree for every field, in every place, ended by LF,
// CR LF or the end of the bytes, and a coordinate that reads must be the
// number the grammar gives.
TEST(CheckNumbers, ShortLinesReadAsLongOnes) {
    // The values sit around limits where a quick reading could part from the general one: eight
    // digits and nine, the ends of the signed 64-bit range, 2^64, 32 digits that are mostly zeros,
    // and the ends of the 16-bit ranges. Then come fractions and exponents, lone signs, comment
    // characters, and blanks or control bytes glued to a digit.
    const std::string fields[] = {
        "0",
        "7",
        "-0",
        "+0",
        "-7",
        "+7",
        "12345678",
        "-12345678",
        "123456789",
        "-123456789",
        "9223372036854775807",
        "-9223372036854775808",
        "18446744073709551616",
        "99999999999999999999",
        "00000000000000000000000000000001",
        "32767",
        "32768",
        "65535",
        "65536",
        "-32768",
        "-32769",
        "1e3",
        "1E-3",
        "-2e+2",
        "1.5",
        "-.5",
        "5.",
        "0x1F",
        "--1",
        "-",
        "1-2",
        "1#c",
        "#",
        "*",
        ";",
        "1\t",
        "\t1",
        "1\x1A",
        "\x1A",
        "1\r",
        "x",
        "0.30000000000000004",
        "4.9e-324",
        "1e-400",
    };
    const std::string endings[] = {"\n", "\r\n", ""};
    // The blanks go after the last field, so the fields keep their columns and the columns and
    // findings of both readings can be compared as they are.
    const std::string pad(60, ' ');
    for (const std::string& f : fields) {
        for (const std::string& ending : endings) {
            const std::string label = cat({"'", f, "' ended by ", std::to_string(ending.size())});
            // The field takes the place of each coordinate in turn, then stands as a fourth field
            // after a complete vertex.
            const std::vector<std::string> vertex_lines = {cat({f, " 2 3"}), cat({"1 ", f, " 3"}),
                                                           cat({"1 2 ", f}), cat({"1 2 3 ", f})};
            for (const std::string& v : vertex_lines) {
                table_row(cat({label, " in '", v, "'"}), [&] {
                    // The vertex line last, so that its ending is the bytes'.
                    const auto short_line = parse_lines(cat({v, ending}), 1, 0);
                    const auto long_line = parse_lines(cat({v, pad, ending}), 1, 0);
                    expect_same_reading(short_line, long_line);
                    double value = 0;
                    double quantum = 0;
                    const char* text = f.data();
                    // Agreement alone would let both readings be wrong in the same way, so the
                    // third coordinate is also held to parse_coordinate, exactly and without a
                    // tolerance. Fields that it refuses, such as "1#c", are covered by the
                    // comparison above.
                    if (v == cat({"1 2 ", f}) && parse_coordinate(text, text + f.size(), value,
                                                                  quantum) == number_status::ok) {
                        ASSERT_EQ(short_line.xyz.size(), 3U);
                        EXPECT_EQ(short_line.xyz[2], value);
                    }
                });
            }
            // The field stands as the surface, the count, the first index and the last index of
            // three, then as a further field after the single index that a count of 1 asks for.
            const std::vector<std::string> polygon_lines = {
                cat({f, " 3 0 0 0"}), cat({"5 ", f, " 0 0 0"}), cat({"5 3 ", f, " 0 0"}),
                cat({"5 3 0 0 ", f}), cat({"5 1 0 ", f})};
            for (const std::string& p : polygon_lines) {
                table_row(cat({label, " in '", p, "'"}), [&] {
                    // The polygon line comes last so that the ending under test closes the bytes.
                    // There is one vertex, so 0 is the one index in range.
                    expect_same_reading(parse_lines(cat({"0 0 0\n", p, ending})),
                                        parse_lines(cat({"0 0 0\n", p, pad, ending})));
                });
            }
        }
    }
}

// The tool's longest lines, and lines of many short fields, read as long
// ones; a polygon of more indices than fit the bytes sorted at once too.
TEST(CheckNumbers, FullLinesReadAsLongOnes) {
    const std::string pad(60, ' ');
    const struct {
        std::string label;
        std::string lines;  // after one vertex line of 100 vertices
    } cases[] = {
        {"the tool's longest polygon line", "-32768 4 32766 32766 32766 32766"},
        {"surface and count at their bounds", "65535 4 99 98 97 96"},
        {"many small indices", "1 20 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19"},
        {"indices past the sorted bytes", "1 8 10 11 12 13 14 15 16 17"},
        {"an index past the vertices", "1 3 0 1 100"},
        {"fewer indices than the count", "1 5 0 1 2"},
        {"a tab between fields", "1\t3 0\t1 2"},
        {"a comment glued to the count", "1 3#c 0 1 2"},
        {"a comment glued to the last index", "1 3 0 1 2#c"},
        {"fields past the indices", "1 3 0 1 2 rest of it"},
    };
    std::string vertices;
    for (int i = 0; i < 100; ++i) {
        // Makes lines such as "-16383 -32766 7 \t #7" with CR LF, so blanks and a comment follow
        // the coordinates. Indices count from 0: with 100 vertices 99 is the last good one, and
        // the rows with 100 or 32766 go past it.
        vertices += "-16383 -32766 " + std::to_string(i) + " \t #" + std::to_string(i) + "\r\n";
    }
    for (const auto& c : cases) {
        table_row(c.label, [&] {
            for (const char* ending : {"\r\n", "\n", ""}) {
                // Both sides have the same vertex lines; the padding lengthens the polygon line
                // alone.
                expect_same_reading(parse_lines(cat({vertices, c.lines, ending}), 100, 1),
                                    parse_lines(cat({vertices, c.lines, pad, ending}), 100, 1));
            }
        });
    }
}

}  // namespace
