// Facing and closedness, judged on shapes at every position and size a file
// can hold: cubes, tetrahedra and thin slivers from 1e-300 to 1e150 across,
// at offsets up to 1e15, in whole numbers and decimals, open and closed,
// and the tool's sphere with 100,000,000 added to every coordinate. Each
// row's verdict is held to an exact computation made here from the decimal
// text itself (every coordinate an integer over one power of ten, the
// signed volume in big integers), and to the sign the row meant. Then
// objects of several parts, cavities, open objects, the definition of
// closed and planarity over repeated vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "helpers/check_text.hpp"
#include "helpers/helpers.hpp"
#include "helpers/plg_reader.hpp"
#include "table_row.hpp"

namespace {

using tolvaran::testing::check_text;
using tolvaran::testing::finding_codes;
using tolvaran::testing::summary_of;
using tolvaran::testing::table_row;

// A signed integer in base 10^9 digits, lowest first: enough to compute a
// volume exactly, and nothing like the checker's own arithmetic.
struct decimal_int {
    bool negative = false;
    std::vector<std::uint32_t> digits;  // each below 10^9; no high zero digit
};

constexpr std::uint32_t base = 1000000000;

void trim(decimal_int& a) {
    while (!a.digits.empty() && a.digits.back() == 0) {
        a.digits.pop_back();
    }
    if (a.digits.empty()) {
        a.negative = false;
    }
}

decimal_int from_digits(const std::string& text, bool negative) {
    decimal_int out;
    out.negative = negative;
    for (std::size_t end = text.size(); end > 0; end = end >= 9 ? end - 9 : 0) {
        const std::size_t begin = end >= 9 ? end - 9 : 0;
        out.digits.push_back(
            static_cast<std::uint32_t>(std::stoul(text.substr(begin, end - begin))));
        if (begin == 0) {
            break;
        }
    }
    trim(out);
    return out;
}

int compare_size(const decimal_int& a, const decimal_int& b) {
    if (a.digits.size() != b.digits.size()) {
        return a.digits.size() < b.digits.size() ? -1 : 1;
    }
    for (std::size_t i = a.digits.size(); i-- > 0;) {
        if (a.digits[i] != b.digits[i]) {
            return a.digits[i] < b.digits[i] ? -1 : 1;
        }
    }
    return 0;
}

decimal_int plus(const decimal_int& a, const decimal_int& b) {
    decimal_int out;
    if (a.negative == b.negative) {
        out.negative = a.negative;
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < std::max(a.digits.size(), b.digits.size()) || carry != 0; ++i) {
            carry +=
                (i < a.digits.size() ? a.digits[i] : 0) + (i < b.digits.size() ? b.digits[i] : 0);
            out.digits.push_back(static_cast<std::uint32_t>(carry % base));
            carry /= base;
        }
    } else {
        const bool a_first = compare_size(a, b) >= 0;
        const decimal_int& big = a_first ? a : b;
        const decimal_int& small = a_first ? b : a;
        out.negative = big.negative;
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < big.digits.size(); ++i) {
            std::int64_t d = std::int64_t{big.digits[i]} - borrow -
                             (i < small.digits.size() ? std::int64_t{small.digits[i]} : 0);
            borrow = d < 0 ? 1 : 0;
            out.digits.push_back(static_cast<std::uint32_t>(d + borrow * base));
        }
    }
    trim(out);
    return out;
}

decimal_int minus(const decimal_int& a, decimal_int b) {
    b.negative = !b.negative && !b.digits.empty();
    return plus(a, b);
}

decimal_int times(const decimal_int& a, const decimal_int& b) {
    decimal_int out;
    out.negative = a.negative != b.negative;
    std::vector<std::uint64_t> sums(a.digits.size() + b.digits.size() + 1, 0);
    for (std::size_t i = 0; i < a.digits.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.digits.size() || carry != 0; ++j) {
            const std::uint64_t d = j < b.digits.size() ? b.digits[j] : 0;
            carry += sums[i + j] + std::uint64_t{a.digits[i]} * d;
            sums[i + j] = carry % base;
            carry /= base;
        }
    }
    for (const std::uint64_t s : sums) {
        out.digits.push_back(static_cast<std::uint32_t>(s));
    }
    trim(out);
    return out;
}

int sign(const decimal_int& a) { return a.digits.empty() ? 0 : (a.negative ? -1 : 1); }

// A number's decimal text as sign, digits and power of ten.
struct decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

decimal parse_decimal(const std::string& text) {
    decimal d;
    std::size_t i = 0;
    if (text[i] == '-' || text[i] == '+') {
        d.negative = text[i++] == '-';
    }
    for (; i < text.size() && text[i] != 'e'; ++i) {
        if (text[i] == '.') {
            d.exponent = -static_cast<int>(text.size() - i - 1);
            const std::size_t e = text.find('e', i);
            if (e != std::string::npos) {
                d.exponent = -static_cast<int>(e - i - 1);
            }
        } else {
            d.digits += text[i];
        }
    }
    if (i < text.size()) {
        d.exponent += std::stoi(text.substr(i + 1));
    }
    return d;
}

struct test_object {
    std::vector<std::array<std::string, 3>> vertices;  // as the file writes them
    std::vector<std::vector<int>> polygons;

    [[nodiscard]] std::string text(const std::string& name = "shape") const {
        // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict)
        // of a literal added to a temporary string.
        std::string out = name;
        const auto field = [&out](const std::string& text) {
            out += ' ';
            out += text;
        };
        field(std::to_string(vertices.size()));
        field(std::to_string(polygons.size()));
        out += '\n';
        for (const auto& v : vertices) {
            out += v[0];
            field(v[1]);
            field(v[2]);
            out += '\n';
        }
        for (const auto& p : polygons) {
            out += '1';
            field(std::to_string(p.size()));
            for (const int i : p) {
                field(std::to_string(i));
            }
            out += '\n';
        }
        return out;
    }
};

// The sign of the sum over the polygons' fans of det(v0, vk, vk+1), the
// coordinates taken as the exact values of their text.
int exact_volume_sign(const test_object& object) {
    std::vector<std::array<decimal, 3>> read;
    int lowest = 0;
    for (const auto& v : object.vertices) {
        std::array<decimal, 3> d;
        for (std::size_t c = 0; c < 3; ++c) {
            d[c] = parse_decimal(v[c]);
            lowest = std::min(lowest, d[c].exponent);
        }
        read.push_back(d);
    }
    std::vector<std::array<decimal_int, 3>> points;
    for (const auto& d : read) {
        std::array<decimal_int, 3> p;
        for (std::size_t c = 0; c < 3; ++c) {
            p[c] = from_digits(
                d[c].digits + std::string(static_cast<std::size_t>(d[c].exponent - lowest), '0'),
                d[c].negative);
        }
        points.push_back(p);
    }
    decimal_int sum;
    for (const auto& polygon : object.polygons) {
        const auto& a = points[static_cast<std::size_t>(polygon[0])];
        for (std::size_t k = 1; k + 1 < polygon.size(); ++k) {
            const auto& b = points[static_cast<std::size_t>(polygon[k])];
            const auto& c = points[static_cast<std::size_t>(polygon[k + 1])];
            sum = plus(sum, times(a[0], minus(times(b[1], c[2]), times(b[2], c[1]))));
            sum = plus(sum, times(a[1], minus(times(b[2], c[0]), times(b[0], c[2]))));
            sum = plus(sum, times(a[2], minus(times(b[0], c[1]), times(b[1], c[0]))));
        }
    }
    return sign(sum);
}

// offset + k size as decimal text, from the texts of offset and size
// (each digits with an exponent), exactly.
std::string shifted(const std::string& offset, const std::string& size, int k) {
    const decimal o = parse_decimal(offset);
    const decimal s = parse_decimal(size);
    const int lowest = std::min(o.exponent, s.exponent);
    const decimal_int value = plus(
        from_digits(o.digits + std::string(static_cast<std::size_t>(o.exponent - lowest), '0'),
                    o.negative),
        times(
            from_digits(s.digits + std::string(static_cast<std::size_t>(s.exponent - lowest), '0'),
                        s.negative),
            from_digits(std::to_string(std::abs(k)), k < 0)));
    std::string digits;
    for (std::size_t i = value.digits.size(); i-- > 0;) {
        std::string part = std::to_string(value.digits[i]);
        if (i + 1 != value.digits.size()) {
            part.insert(0, 9 - part.size(), '0');
        }
        digits += part;
    }
    if (digits.empty()) {
        return "0";
    }
    const std::string sign_text = value.negative ? "-" : "";
    int exponent = lowest;
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    if (exponent >= 0 && digits.size() + static_cast<std::size_t>(exponent) <= 20) {
        return sign_text + digits + std::string(static_cast<std::size_t>(exponent), '0');
    }
    if (exponent < 0 && exponent >= -20) {
        const auto point = static_cast<std::size_t>(-exponent);
        if (digits.size() <= point) {
            digits = std::string(point - digits.size() + 1, '0') + digits;
        }
        return sign_text + digits.substr(0, digits.size() - point) + "." +
               digits.substr(digits.size() - point);
    }
    return sign_text + digits + "e" + std::to_string(exponent);
}

test_object turned(test_object o) {
    for (auto& p : o.polygons) {
        std::reverse(p.begin(), p.end());
    }
    return o;
}

// A box of corners offset + (0 or 1) size (z stretched 2, y 3, so that no
// symmetry hides a fault), each face clockwise seen from outside.
test_object box(const std::string& offset, const std::string& size) {
    test_object b;
    for (int i = 0; i < 8; ++i) {
        b.vertices.push_back({shifted(offset, size, (i & 1) != 0 ? 1 : 0),
                              shifted(offset, size, (i & 2) != 0 ? 3 : 0),
                              shifted(offset, size, (i & 4) != 0 ? 2 : 0)});
    }
    // Corner i has x = bit 0, y = bit 1, z = bit 2.
    b.polygons = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                  {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    return b;
}

// A tetrahedron whose apex lies `height` sizes above its base (0: flat).
test_object tetrahedron(const std::string& offset, const std::string& size, int height) {
    test_object t;
    t.vertices = {
        {shifted(offset, size, 0), shifted(offset, size, 0), shifted(offset, size, 0)},
        {shifted(offset, size, 5), shifted(offset, size, 0), shifted(offset, size, 0)},
        {shifted(offset, size, 0), shifted(offset, size, 0), shifted(offset, size, 7)},
        {shifted(offset, size, 1), shifted(offset, size, height), shifted(offset, size, 1)}};
    t.polygons = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}};
    return t;
}

test_object without_last_face(test_object o) {
    o.polygons.pop_back();
    return o;
}

std::string facing_words(int volume_sign) {
    return volume_sign < 0   ? "faces outward"
           : volume_sign > 0 ? "faces inward"
                             : "flat (no volume)";
}

struct facing_case {
    std::string label;
    test_object object;  // closed: the exact volume is its own
    int meant;           // the sign the shape was made with
    bool closed = true;  // else the file leaves out the object's last face
};

void expect_facing(const std::vector<facing_case>& cases) {
    for (const facing_case& c : cases) {
        table_row(c.label, [&] {
            const int exact = exact_volume_sign(c.object);
            ASSERT_EQ(exact, c.meant) << "the row's shape is not what it says";
            const std::string text =
                c.closed ? c.object.text() : without_last_face(c.object).text();
            const auto outcome = check_text(text, "t.plg");
            const std::string summary = summary_of(outcome.report, "t.plg");
            const std::string words =
                c.closed ? ", closed, " + facing_words(exact) + ":"
                         : std::string(", not closed") +
                               (exact == 0 ? ":" : ", " + facing_words(exact) + ":");
            EXPECT_NE(summary.find(words), std::string::npos) << text << outcome.report;
            EXPECT_EQ(outcome.status, 0) << outcome.report;
        });
    }
}

TEST(CheckFacing, AtEveryPositionAndSize) {
    const std::vector<std::string> sizes = {"1e-300", "1e-12", "0.01", "1", "3", "1e10", "1e150"};
    const std::vector<std::string> offsets = {"0",    "10000", "-10000", "100000000",
                                              "1e10", "1e15",  "-1e15"};
    std::vector<facing_case> cases;
    for (const std::string& size : sizes) {
        for (const std::string& offset : offsets) {
            const decimal s = parse_decimal(size);
            const decimal o = parse_decimal(offset);
            // A shape smaller than a double's last digits at its offset is
            // not one a double can hold (a file of it holds a point, not a
            // box), and one far larger has no exact text of 64 digits.
            const auto magnitude = [](const decimal& d) {
                const std::size_t first = d.digits.find_first_not_of('0');
                return static_cast<int>(d.digits.size() - first) - 1 + d.exponent;
            };
            if (o.digits != "0" &&
                (magnitude(o) - magnitude(s) > 15 || magnitude(s) - magnitude(o) > 9)) {
                continue;
            }
            const std::string at = " of " + size + " at " + std::string(offset);
            cases.push_back({"box" + at, box(offset, size), -1});
            cases.push_back({"inside-out box" + at, turned(box(offset, size)), 1});
            cases.push_back({"tetrahedron" + at, tetrahedron(offset, size, 4), -1});
            cases.push_back(
                {"inside-out tetrahedron" + at, turned(tetrahedron(offset, size, 4)), 1});
            cases.push_back({"open box" + at, box(offset, size), -1, false});
            cases.push_back({"open inside-out box" + at, turned(box(offset, size)), 1, false});
        }
    }
    // Whole numbers (exact in a double): a sliver of height 1 over a base
    // of 2e15 across, and a tetrahedron flattened exactly.
    for (const std::string offset : {"0", "100000000", "1000000000000000", "-1000000000000000"}) {
        cases.push_back({"sliver at " + offset, tetrahedron(offset, "400000000000000", 0), 0});
        test_object sliver = tetrahedron(offset, "400000000000000", 0);
        sliver.vertices[3][1] = shifted(offset, "1", 1);
        cases.push_back({"sliver of height 1 at " + offset, sliver, -1});
        cases.push_back({"inside-out sliver of height 1 at " + offset, turned(sliver), 1});
    }
    // The cube: 1 cm at (10000, 10000, 10000), in decimals.
    cases.push_back({"1 cm box at 10000", box("10000.00", "0.01"), -1});
    expect_facing(cases);
}

// The tool's own spheres, every coordinate moved by 100,000,000 (whole
// numbers, exact in a double): the same facing as at the origin.
TEST(CheckFacing, TheToolsSphereFarFromTheOrigin) {
    std::vector<facing_case> cases;
    using values16 = std::initializer_list<std::int16_t>;
    for (const std::int16_t radius : values16{3, 30, 300, 16383, -300}) {
        for (const std::int16_t lng : values16{3, 4, 7, 30, 64}) {
            for (const std::int16_t lat : values16{2, 3, 9, 30}) {
                const tolvaran::testing::test_shape shape{radius, lng, lat};
                tolvaran::testing::plg_object read;
                ASSERT_EQ(tolvaran::testing::read_plg(
                              tolvaran::testing::sphere_text(shape.params()), read),
                          "");
                test_object moved;
                for (const auto& v : read.vertices) {
                    moved.vertices.push_back({std::to_string(v.x + 100000000),
                                              std::to_string(v.y + 100000000),
                                              std::to_string(v.z + 100000000)});
                }
                for (const auto& p : read.polygons) {
                    moved.polygons.push_back(p.indices);
                }
                std::ostringstream label;
                label << shape << " moved by 100,000,000";
                cases.push_back({label.str(), moved, radius < 0 ? 1 : -1});
            }
        }
    }
    expect_facing(cases);
}

struct shape_case {
    std::string label;
    std::string bytes;
    std::vector<std::string> findings;  // "LINE:COL severity code", in report order
    std::string summary;
    int status = 0;
    std::vector<std::string> args{};
};

void expect_shapes(const std::vector<shape_case>& cases) {
    for (const shape_case& c : cases) {
        table_row(c.label, [&] {
            // Hand-made objects whose counts may fit the tool's formulas.
            std::vector<std::string> args{"--ignore", "differs-from-tool"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const auto outcome = check_text(c.bytes, "t.plg", args);
            EXPECT_EQ(finding_codes(outcome.report, "t.plg"), c.findings) << outcome.report;
            EXPECT_EQ(summary_of(outcome.report, "t.plg"), c.summary) << outcome.report;
            EXPECT_EQ(outcome.status, c.status) << outcome.report;
        });
    }
}

// Two objects' vertices and polygons as one object's.
// The object moved by (x, y, z), exactly.
test_object moved_by(test_object o, int x, int y, int z) {
    for (auto& v : o.vertices) {
        v = {shifted(v[0], "1", x), shifted(v[1], "1", y), shifted(v[2], "1", z)};
    }
    return o;
}

test_object joined(const test_object& a, const test_object& b) {
    test_object out = a;
    const int first = static_cast<int>(a.vertices.size());
    out.vertices.insert(out.vertices.end(), b.vertices.begin(), b.vertices.end());
    for (auto p : b.polygons) {
        for (int& i : p) {
            i += first;
        }
        out.polygons.push_back(p);
    }
    return out;
}

TEST(CheckFacing, EachPartIsJudgedAlone) {
    const test_object small = tetrahedron("0", "1", 4);
    const test_object large = tetrahedron("100", "10", 4);
    const test_object outer = box("0", "10");
    const test_object inner = box("5", "1");
    expect_shapes({
        {"two tetrahedra, the small one inside out",
         joined(turned(small), large).text(),
         {"10:1 warning faces-inward"},
         "1 object, 8 vertices, 8 polygons, closed, faces inward: ok with 1 warning"},
        {"two tetrahedra, the large one inside out",
         joined(small, turned(large)).text(),
         {"14:1 warning faces-inward"},
         "1 object, 8 vertices, 8 polygons, closed, faces inward: ok with 1 warning"},
        {"the inside-out part made an error",
         joined(turned(small), large).text(),
         {"10:1 error faces-inward"},
         "1 object, 8 vertices, 8 polygons, closed, faces inward: 1 error",
         1,
         {"--error", "faces-inward"}},
        {"a hollow box: the inner wall faces inward, a cavity",
         joined(outer, turned(inner)).text(),
         {},
         "1 object, 16 vertices, 12 polygons, closed, faces outward: ok"},
        {"a box inside out around a box",
         joined(turned(outer), inner).text(),
         {"18:1 warning faces-inward"},
         "1 object, 16 vertices, 12 polygons, closed, faces inward: ok with 1 warning"},
        {"an inside-out box beside a box, not within it",
         joined(outer, turned(box("20", "1"))).text(),
         {"24:1 warning faces-inward"},
         "1 object, 16 vertices, 12 polygons, closed, faces inward: ok with 1 warning"},
        // The tetrahedron of 10 has corners (0,0,0), (50,0,0), (0,0,70)
        // and (10,40,10); the box of 10 spans (0,0,0) to (10,30,20).
        {"an inside-out box within a tetrahedron's box but outside it",
         joined(tetrahedron("0", "10", 4), turned(moved_by(box("0", "1"), 40, 30, 60))).text(),
         {"18:1 warning faces-inward"},
         "1 object, 12 vertices, 10 polygons, closed, faces inward: ok with 1 warning"},
        {"an inside-out box inside a tetrahedron, a cavity",
         joined(tetrahedron("0", "10", 4), turned(moved_by(box("0", "1"), 10, 5, 10))).text(),
         {},
         "1 object, 12 vertices, 10 polygons, closed, faces outward: ok"},
        {"the ray from the inner box through the outer's fan diagonal",
         joined(outer, turned(moved_by(box("0", "1"), 5, 15, 10))).text(),
         {},
         "1 object, 16 vertices, 12 polygons, closed, faces outward: ok"},
        {"the ray from the inner box through the outer's corner",
         joined(tetrahedron("0", "10", 4), turned(moved_by(box("0", "1"), 0, 40, 10))).text(),
         {"18:1 warning faces-inward"},
         "1 object, 12 vertices, 10 polygons, closed, faces inward: ok with 1 warning"},
        {"an inner box on the outer's wall, moved off it inward",
         joined(outer, turned(moved_by(box("0", "1"), 0, 5, 5))).text(),
         {},
         "1 object, 16 vertices, 12 polygons, closed, faces outward: ok"},
        {"a flat part beside a sound one",
         joined(small, test_object{{{"9", "0", "0"}, {"9", "1", "0"}, {"9", "0", "1"}},
                                   {{0, 1, 2}, {0, 2, 1}}})
             .text(),
         {"13:1 warning no-volume"},
         "1 object, 7 vertices, 6 polygons, closed, faces outward: ok with 1 warning"},
    });
}

TEST(CheckFacing, OpenObjectsSayWhichSideTheViewersShow) {
    // A tower without a floor: a box of side 10 and height 30 without its
    // bottom face.
    test_object tower = box("0", "10");
    tower.polygons.erase(tower.polygons.begin() + 4);
    expect_shapes({
        {"a tower without a floor",
         tower.text(),
         {"10:1 warning not-closed"},
         "1 object, 8 vertices, 5 polygons, not closed, faces outward: ok with 1 warning"},
        {"the tower wound inside out",
         turned(tower).text(),
         {"1:1 warning faces-inward", "10:1 warning not-closed"},
         "1 object, 8 vertices, 5 polygons, not closed, faces inward: ok with 2 warnings"},
        {"the inside shown made an error",
         turned(tower).text(),
         {"1:1 error faces-inward", "10:1 warning not-closed"},
         "1 object, 8 vertices, 5 polygons, not closed, faces inward: 1 error",
         1,
         {"--error", "faces-inward"}},
        {"a single triangle shows no side of its own",
         test_object{{{"0", "0", "0"}, {"0", "1", "0"}, {"1", "0", "0"}}, {{0, 1, 2}}}.text(),
         {"5:1 warning not-closed"},
         "1 object, 3 vertices, 1 polygon, not closed: ok with 1 warning"},
        {"winding not consistent: no side said",
         [&] {
             test_object mixed = tower;
             std::reverse(mixed.polygons[0].begin(), mixed.polygons[0].end());
             return mixed.text();
         }(),
         {"10:1 warning reversed-face", "10:1 warning not-closed"},
         "1 object, 8 vertices, 5 polygons, not closed: ok with 2 warnings"},
    });
}

TEST(CheckFacing, ClosedHasOneDefinition) {
    std::string many = "many 3 41\n0 0 0\n1 0 0\n0 1 0\n";
    for (int i = 0; i < 41; ++i) {
        many += "1 3 0 1 2\n";
    }
    const auto counted = check_text(many, "t.plg");
    EXPECT_NE(counted.report.find("object 'many' is not closed: the edge from vertex 0 to vertex 1 "
                                  "of polygon 0 belongs to 41 polygons [not-closed]"),
              std::string::npos)
        << counted.report;
    expect_shapes({
        {"no polygons",
         "none 3 0\n0 0 0\n1 0 0\n0 1 0\n",
         {"1:1 warning not-closed", "2:1 warning unused-vertex", "3:1 warning unused-vertex",
          "4:1 warning unused-vertex"},
         "1 object, 3 vertices, 0 polygons, not closed: ok with 4 warnings"},
        {"no polygons made an error",
         "none 0 0\n",
         {"1:1 error not-closed"},
         "1 object, 0 vertices, 0 polygons, not closed: 1 error",
         1,
         {"--error", "not-closed"}},
        {"a polygon of one vertex alone",
         "dot 1 1\n0 0 0\n1 1 0\n",
         {"1:1 warning not-closed", "3:1 warning degenerate-polygon"},
         "1 object, 1 vertex, 1 polygon, not closed: ok with 2 warnings"},
        {"a polygon of two vertices alone",
         "pair 2 1\n0 0 0\n1 0 0\n1 2 0 1\n",
         {"4:1 warning degenerate-polygon", "4:1 warning not-closed"},
         "1 object, 2 vertices, 1 polygon, not closed: ok with 2 warnings"},
        {"one polygon along an edge twice",
         "back 3 1\n0 0 0\n1 0 0\n0 1 0\n1 4 0 1 2 1\n",
         {"5:1 warning not-closed"},
         "1 object, 3 vertices, 1 polygon, not closed: ok with 1 warning"},
    });
    const auto twice = check_text("back 3 1\n0 0 0\n1 0 0\n0 1 0\n1 4 0 1 2 1\n", "t.plg");
    EXPECT_NE(twice.report.find("the edge from vertex 0 to vertex 1 of polygon 0 belongs to 1 "
                                "polygon, which runs along it 2 times [not-closed]"),
              std::string::npos)
        << twice.report;
}

// A square with a corner lifted by 10, its first vertex repeated at the end
// or one vertex twice in a row: its distinct vertices are judged.
TEST(CheckFacing, PlanarityOverDistinctVertices) {
    const std::string square = "sq 4 1\n0 0 0\n100 0 0\n100 100 10\n0 100 0\n";
    const std::vector<std::string> open{"--ignore", "not-closed"};
    expect_shapes({
        {"four vertices",
         square + "1 4 0 1 2 3\n",
         {"6:1 warning not-planar"},
         "1 object, 4 vertices, 1 polygon, not closed: ok with 1 warning",
         0,
         open},
        {"the first repeated at the end",
         square + "1 5 0 1 2 3 0\n",
         {"6:1 warning not-planar"},
         "1 object, 4 vertices, 1 polygon, not closed: ok with 1 warning",
         0,
         open},
        {"one vertex twice in a row",
         square + "1 5 0 1 2 2 3\n",
         {"6:1 warning not-planar"},
         "1 object, 4 vertices, 1 polygon, not closed: ok with 1 warning",
         0,
         open},
        {"a flat square with a repeat",
         "sq 4 1\n0 0 0\n100 0 0\n100 100 0\n0 100 0\n1 5 0 1 2 2 3\n",
         {},
         "1 object, 4 vertices, 1 polygon, not closed: ok",
         0,
         open},
    });
}

// A square with one corner lifted by 50 times the coarsest place value
// written is not planar at any size a double holds, and a flat one is
// planar: the bound's products neither overflow nor underflow.
TEST(CheckFacing, PlanarityAtEveryScale) {
    const auto square = [](const std::string& side, const std::string& lift) {
        return "sq 4 1\n0 0 0\n" + side + " 0 0\n" + side + " " + side + " " + lift + "\n0 " +
               side + " 0\n1 4 0 1 2 3\n";
    };
    const std::vector<std::string> open{"--ignore", "not-closed"};
    const std::string one = "1 object, 4 vertices, 1 polygon, not closed: ok";
    expect_shapes({
        {"lifted, side 1e200",
         square("1.00e200", "5.00e199"),
         {"6:1 warning not-planar"},
         one + " with 1 warning",
         0,
         open},
        {"flat, side 1e200", square("1.00e200", "0"), {}, one, 0, open},
        {"lifted, side 1e-200",
         square("1.00e-200", "5.00e-201"),
         {"6:1 warning not-planar"},
         one + " with 1 warning",
         0,
         open},
        {"flat, side 1e-200", square("1.00e-200", "0"), {}, one, 0, open},
        {"flat, side 1e300", square("1e300", "0"), {}, one, 0, open},
    });
    const auto moved = check_text(square("1.00e200", "5.00e199"), "t.plg", open);
    EXPECT_NE(moved.report.find("its vertices would have to move 8.33e+198 to lie in one plane, "
                                "more than rounding to 1e+198 explains"),
              std::string::npos)
        << moved.report;
}

}  // namespace

// The analysis's tables at their limits: the most polygons and vertices an
// object may have (a polygon's number packed beside a vertex in one word),
// a vertex whose four half-edges are one edge of four polygons or two
// edges of which one polygon runs along one twice (not the two shared
// edges most vertices have), a strip that cannot be wound one way (the
// edges are joined in the order of their vertices, so the polygon called
// reversed is always the same), many parts whose polygons come
// interleaved, and the duplicate search over 32,767 vertices, where 16 bits
// of hash beside each vertex meet often.
TEST(CheckFacing, TheAnalysisTablesAtTheirLimits) {
    // A cone of 32,767 vertices and polygons: the apex, a ring of 32,766
    // whole-number points at z = 0, a fan of triangles from the apex and a
    // base of all the ring, last.
    const int ring = 32766;
    const auto cone = [&](int turned_polygon) {
        std::string text = "cone 32767 32767\n0 0 1000000\n";
        for (int i = 0; i < ring; ++i) {
            // Whole numbers on a circle of 1,000,000, about 190 apart: a
            // platform's cosine a bit off changes no verdict.
            const double t = 6.283185307179586 * i / ring;
            text += std::to_string(std::lround(1000000 * std::cos(t))) + " " +
                    std::to_string(std::lround(1000000 * std::sin(t))) + " 0\n";
        }
        std::vector<std::vector<int>> polygons;
        for (int i = 1; i <= ring; ++i) {
            polygons.push_back({0, i, i < ring ? i + 1 : 1});
        }
        std::vector<int> bottom;
        for (int i = ring; i >= 1; --i) {
            bottom.push_back(i);
        }
        polygons.push_back(bottom);
        if (turned_polygon >= 0) {
            auto& p = polygons[static_cast<std::size_t>(turned_polygon)];
            std::reverse(p.begin(), p.end());
        }
        for (const auto& p : polygons) {
            text += "1 ";
            text += std::to_string(p.size());
            for (const int i : p) {
                text += ' ';
                text += std::to_string(i);
            }
            text += '\n';
        }
        return text;
    };
    const std::string cone_summary =
        "1 object, 32,767 vertices, 32,767 polygons, closed, faces inward: ok with ";
    // Two tetrahedra on the edge from vertex 4 to vertex 5, which is all
    // of vertex 4's bucket: four uses of one edge.
    test_object fin;
    fin.vertices = {{"0", "0", "0"},   {"0", "10", "0"}, {"0", "0", "10"},
                    {"0", "-10", "3"}, {"10", "0", "0"}, {"10", "5", "5"}};
    fin.polygons = {{4, 0, 5}, {4, 5, 1}, {5, 0, 1}, {0, 4, 1},
                    {4, 2, 5}, {4, 5, 3}, {5, 2, 3}, {2, 4, 3}};
    // A strip of six quadrilaterals joined end to end with a half twist.
    const std::string moebius =
        "mobius 12 6\n70 0 0\n130 0 0\n57 99 15\n43 74 -15\n-43 74 26\n-57 99 -26\n"
        "-100 0 30\n-100 0 -30\n-43 -74 26\n-57 -99 -26\n57 -99 15\n43 -74 -15\n"
        "1 4 0 1 3 2\n1 4 2 3 5 4\n1 4 4 5 7 6\n1 4 6 7 9 8\n1 4 8 9 11 10\n1 4 10 11 0 1\n";
    // 200 tetrahedra side by side, their polygons taken a face of each in
    // turn, every 50th inside out: each of those warns on the line of its
    // first polygon.
    test_object many;
    std::vector<std::string> many_findings;
    const int parts = 200;
    for (int k = 0; k < parts; ++k) {
        test_object t = tetrahedron(std::to_string(10 * k), "1", 4);
        many.vertices.insert(many.vertices.end(), t.vertices.begin(), t.vertices.end());
    }
    for (int face = 0; face < 4; ++face) {
        for (int k = 0; k < parts; ++k) {
            std::vector<int> p = tetrahedron("0", "1", 4).polygons[static_cast<std::size_t>(face)];
            for (int& i : p) {
                i += 4 * k;
            }
            if (k % 50 == 0) {
                std::reverse(p.begin(), p.end());
            }
            many.polygons.push_back(p);
        }
    }
    for (int k = 0; k < parts; k += 50) {
        many_findings.push_back(std::to_string(2 + 4 * parts + k) + ":1 warning faces-inward");
    }
    // 32,767 vertices on a grid, three of them at an earlier one's place
    // (one as -0), one an ulp away from one.
    std::string grid = "grid 32767 1\n";
    for (int i = 0; i < 32767; ++i) {
        if (i == 100) {
            grid += "-0 0 1\n";
        } else if (i == 5000) {
            grid += "7.000000000000001 0 1\n";
        } else if (i == 30000) {
            grid += "7 0 1\n";
        } else if (i == 32766) {
            grid += std::to_string(32765 % 200) + " " + std::to_string(32765 / 200) + " 1\n";
        } else {
            grid += std::to_string(i % 200) + " " + std::to_string(i / 200) + " 1\n";
        }
    }
    grid += "1 3 0 1 2\n";
    const std::vector<std::string> grid_args{"--ignore", "not-closed", "--ignore", "unused-vertex"};
    expect_shapes({
        {"a cone of 32,767 polygons",
         cone(-1),
         {"1:1 warning faces-inward"},
         cone_summary + "1 warning"},
        {"its base, polygon 32,766, turned",
         cone(32766),
         {"1:1 warning faces-inward", "65535:1 warning reversed-face"},
         cone_summary + "2 warnings"},
        {"its last triangle turned",
         cone(32765),
         {"1:1 warning faces-inward", "65534:1 warning reversed-face"},
         cone_summary + "2 warnings"},
        {"an edge of four polygons, all of its lower vertex's bucket",
         fin.text("fin"),
         {"8:1 warning not-closed"},
         "1 object, 6 vertices, 8 polygons, not closed: ok with 1 warning"},
        {"a vertex with an edge run along twice by one polygon",
         "twice 4 2\n0 0 0\n10 0 0\n0 10 0\n0 0 10\n1 4 0 1 3 1\n1 3 0 2 3\n",
         {"6:1 warning not-closed"},
         "1 object, 4 vertices, 2 polygons, not closed: ok with 1 warning"},
        {"a strip with a half twist",
         moebius,
         {"14:1 warning not-closed", "19:1 warning reversed-face"},
         "1 object, 12 vertices, 6 polygons, not closed: ok with 2 warnings",
         0,
         {"--ignore", "not-planar"}},
        {"200 parts interleaved, every 50th inside out", many.text(), many_findings,
         "1 object, 800 vertices, 800 polygons, closed, faces inward: ok with 4 warnings"},
        {"32,767 vertices, three at an earlier one's place",
         grid,
         {"102:1 warning duplicate-vertex", "30002:1 warning duplicate-vertex",
          "32768:1 warning duplicate-vertex"},
         "1 object, 32,767 vertices, 1 polygon, not closed: ok with 3 warnings",
         0,
         grid_args},
    });
    const auto fin_report = check_text(fin.text("fin"), "t.plg");
    EXPECT_NE(fin_report.report.find("the edge from vertex 4 to vertex 5 of polygon 0 belongs to 4 "
                                     "polygons [not-closed]"),
              std::string::npos)
        << fin_report.report;
    const auto grid_report = check_text(grid, "t.plg", grid_args);
    for (const char* said :
         {"vertex 100 has the same coordinates as vertex 0 (line 2)",
          "vertex 30,000 has the same coordinates as vertex 7 (line 9)",
          "vertex 32,766 has the same coordinates as vertex 32,765 (line 32,767)"}) {
        EXPECT_NE(grid_report.report.find(said), std::string::npos) << said;
    }
}
