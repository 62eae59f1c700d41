#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "cli/run.hpp"
#include "helpers/helpers.hpp"
#include "helpers/plg_reader.hpp"
#include "sphere/numerics.hpp"
#include "sphere/sphere.hpp"

namespace {

using tolvaran::sphere_params;
using tolvaran::testing::plg_object;
using tolvaran::testing::read_plg;
using tolvaran::testing::sphere_text;
using tolvaran::testing::test_shape;

struct xyz {
    int x, y, z;
    bool operator==(const xyz&) const = default;
};

std::vector<xyz> vertices_of(const plg_object& object) {
    std::vector<xyz> out;
    for (const auto& v : object.vertices) {
        out.push_back({v.x, v.y, v.z});
    }
    return out;
}

// The object of a row's shape read back; a shape with no object fails the
// row by name instead of ending the test with an exception.
plg_object written(const sphere_params& params) {
    plg_object object;
    const test_shape shape{params.radius, params.lng, params.lat};
    try {
        const std::string fault = read_plg(sphere_text(params), object);
        EXPECT_EQ(fault, "") << shape;
    } catch (const std::exception& e) {
        ADD_FAILURE() << shape << ": " << e.what();
    }
    return object;
}

std::string show(const std::vector<xyz>& vs) {
    std::string s;
    for (const auto& v : vs) {
        s.append("(").append(std::to_string(v.x)).append(",").append(std::to_string(v.y));
        s.append(",").append(std::to_string(v.z)).append(") ");
    }
    return s;
}

TEST(VertexRings, TruncatedCoordinatesOfTheWorkedShapes) {
    struct vertex_case {
        test_shape shape;
        std::vector<xyz> vertices;  // ring points, then the opposite and the origin pole
    };
    // clang-format off
    const vertex_case cases[] = {
        {{100, 4, 3},
         {{86, 49, 0}, {0, 49, 85}, {-85, 49, 0}, {0, 49, -85},
          {86, 149, 0}, {0, 149, 85}, {-85, 149, 0}, {0, 149, -85},
          {0, 200, 0}, {0, 0, 0}}},
        {{100, 4, 2}, {{99, 99, 0}, {0, 99, 98}, {-98, 99, 0}, {0, 99, -98}, {0, 200, 0}, {0, 0, 0}}},
        // One point per ring, always at azimuth 0.
        {{100, 1, 3}, {{86, 49, 0}, {86, 149, 0}, {0, 200, 0}, {0, 0, 0}}},
        {{0, 3, 3}, std::vector<xyz>(8, xyz{0, 0, 0})},
    };
    // clang-format on
    for (const auto& c : cases) {
        const plg_object object = written(c.shape.params());
        EXPECT_EQ(vertices_of(object), c.vertices) << c.shape << ": " << show(vertices_of(object));
    }
}

TEST(VertexRings, IndexCommentsCountOnThroughLongRings) {
    // Rings of hundreds to thousands of points, whose index comments carry
    // past 99, 999 and 9999 inside a ring and at its start; the reader checks
    // that every vertex line carries its own position.
    const test_shape shapes[] = {
        {100, 1777, 18}, {100, 99, 330},  {100, 101, 324}, {100, 999, 32},  {100, 1000, 32},
        {100, 1001, 32}, {100, 3276, 10}, {100, 9999, 3},  {100, 10001, 3}, {-5, 16383, 2},
    };
    for (const auto& shape : shapes) {
        const plg_object object = written(shape.params());
        EXPECT_EQ(object.vertices.size(), static_cast<std::size_t>((shape.lat - 1) * shape.lng + 2))
            << shape;
    }
}

TEST(VertexRings, NegativeRadiusReflectsThroughTheOrigin) {
    for (const std::int16_t radius : std::initializer_list<std::int16_t>{1, 7, 100, 300, 16383}) {
        const auto positive = vertices_of(written({"s", radius, 30, 15, 1}));
        const auto negative =
            vertices_of(written({"s", static_cast<std::int16_t>(-radius), 30, 15, 1}));
        ASSERT_EQ(positive.size(), negative.size());
        for (std::size_t i = 0; i < positive.size(); ++i) {
            EXPECT_EQ(negative[i], (xyz{-positive[i].x, -positive[i].y, -positive[i].z}))
                << "radius " << radius << " vertex " << i;
        }
    }
}

TEST(VertexRings, AsymmetryOfTruncationAtTheQuarterTurns) {
    // ring_radius r at theta = 0, 90, 180, 270: (r, 0), (0, r - 1), (-(r - 1), 0), (0, -(r - 1)).
    const auto v = vertices_of(written({"s", 1000, 4, 2, 1}));
    const int r = v[0].x;
    EXPECT_EQ(r, 999);
    EXPECT_EQ(v[1], (xyz{0, v[0].y, r - 1}));
    EXPECT_EQ(v[2], (xyz{-(r - 1), v[0].y, 0}));
    EXPECT_EQ(v[3], (xyz{0, v[0].y, -(r - 1)}));
}

TEST(SphereCounts, FollowFromTheClosedFormulas) {
    const auto counts = tolvaran::count_sphere({"ball", 300, 30, 15, 10});
    EXPECT_EQ(counts.vertex_count, 422);
    EXPECT_EQ(counts.polygon_count, 450);
    EXPECT_EQ(counts.lat_step, 12.0);
    EXPECT_EQ(counts.lng_step, 12.0);
}

TEST(Trunc16, TruncatesTowardZeroThenWraps) {
    struct trunc_case {
        long double value;
        std::int16_t expected;
    };
    // clang-format off
    const trunc_case cases[] = {
        {0.0L, 0},        {0.999L, 0},       {-0.999L, 0},     {1.0L, 1},
        {1.999L, 1},      {-1.999L, -1},     {32767.9L, 32767}, {32768.0L, -32768},
        {-32768.5L, -32768}, {-32769.0L, 32767}, {65536.0L, 0}, {65537.25L, 1},
        {4294967296.0L + 5.0L, 5}, {-4294967296.0L - 5.0L, -5},
        {std::numeric_limits<long double>::infinity(), 0},
        {std::numeric_limits<long double>::quiet_NaN(), 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        EXPECT_EQ(tolvaran::trunc16(c.value), c.expected) << static_cast<double>(c.value);
    }
}

TEST(Rad, DividesByTheFixedConstantNotPi) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(tolvaran::degrees_per_radian), 0x404CA5DCC63F1412U);
    // 90 degrees comes out just short of pi / 2, so its cosine is small and positive.
    EXPECT_LT(tolvaran::rad(90.0), std::numbers::pi / 2);
    EXPECT_GT(std::cos(tolvaran::rad(90.0)), 5e-7);
}

struct polygon_case {
    std::int16_t lng, lat;
    std::vector<std::vector<int>> polygons;
};

TEST(PolygonLattice, FansAndBandsInFileOrder) {
    // clang-format off
    const polygon_case cases[] = {
        {4, 3, {{9, 1, 0}, {9, 2, 1}, {9, 3, 2}, {9, 0, 3},
                {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {0, 4, 7, 3},
                {8, 4, 5}, {8, 5, 6}, {8, 6, 7}, {8, 7, 4}}},
        // No band: the two fans meet on the single ring.
        {4, 2, {{5, 1, 0}, {5, 2, 1}, {5, 3, 2}, {5, 0, 3},
                {4, 0, 1}, {4, 1, 2}, {4, 2, 3}, {4, 3, 0}}},
        // One point per ring: every polygon repeats an index.
        {1, 4, {{4, 0, 0}, {0, 1, 1, 0}, {1, 2, 2, 1}, {3, 2, 2}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        const plg_object object = written({"s", 100, c.lng, c.lat, 7});
        std::vector<std::vector<int>> polygons;
        for (const auto& p : object.polygons) {
            EXPECT_EQ(p.color, 7);
            polygons.push_back(p.indices);
        }
        EXPECT_EQ(polygons, c.polygons) << "lng " << c.lng << " lat " << c.lat;
    }
}

// Each rule refuses exactly the arguments that break it, and is worded
// with the argument and its value.
TEST(JudgeShape, RefusesExactlyTheShapesThatBreakTheObject) {
    struct consistency_case {
        test_shape shape;
        const char* problem;  // the refusal in words, "" for a consistent shape
    };
    const consistency_case cases[] = {
        {{300, 30, 15}, ""},
        {{100, 1, 2}, ""},
        {{16383, 3, 3}, ""},
        {{-16383, 3, 3}, ""},
        {{0, 181, 181}, ""},    // 32582 vertices, 32761 polygons
        {{100, 16383, 2}, ""},  // 16385 vertices, 32766 polygons
        {{100, 2, 16383}, ""},  // 32766 vertices, 32766 polygons
        {{100, 1, 32766}, ""},  // exactly 32767 vertices
        {{100, 217, 151}, ""},  // exactly 32767 polygons
        {{16384, 3, 3}, "radius must be between -16383 and 16383 (got 16384)"},
        {{-16384, 3, 3}, "radius must be between -16383 and 16383 (got -16384)"},
        {{-32768, 3, 3}, "radius must be between -16383 and 16383 (got -32768)"},
        {{20000, 4, 3}, "radius must be between -16383 and 16383 (got 20000)"},
        {{100, -1, 3}, "lng must be at least 1 (got -1)"},
        {{100, -4, 3}, "lng must be at least 1 (got -4)"},
        {{100, -2, -32768}, "lng must be at least 1 (got -2)"},
        {{100, 3, 1}, "lat must be at least 2 (got 1)"},
        {{100, 4, 1}, "lat must be at least 2 (got 1)"},
        {{100, 3, -5}, "lat must be at least 2 (got -5)"},
        {{100, 1, 32767}, "lat 32767 and lng 1 give 32768 vertices, more than 32767"},
        {{100, 2, 16384}, "lat 16384 and lng 2 give 32768 vertices, more than 32767"},
        {{100, 16384, 2}, "lat 2 and lng 16384 give 32768 polygons, more than 32767"},
        {{100, 182, 181}, "lat 181 and lng 182 give 32942 polygons, more than 32767"},
        {{100, 32767, 32767}, "lat 32767 and lng 32767 give 1073643524 vertices, more than 32767"},
    };
    for (const auto& c : cases) {
        const tolvaran::shape_judgement judgement = tolvaran::judge_shape(c.shape.params());
        EXPECT_EQ(tolvaran::refusal_text(judgement.refused, c.shape.params()), c.problem)
            << c.shape;
        EXPECT_EQ(judgement.shape.has_value(), std::string(c.problem).empty()) << c.shape;
        if (judgement.shape) {
            EXPECT_EQ(judgement.shape->counts().vertex_count, (c.shape.lat - 1) * c.shape.lng + 2);
        }
    }
}

// The name stands on the object line as its first field: judged before the
// shape, every byte above 0x7f and every printable one but a leading '#'
// kept.
TEST(JudgeShape, RefusesNamesThatWouldBreakTheObjectLine) {
    using rule = tolvaran::refusal_rule;
    struct name_case {
        const char* name;
        rule expected;
    };
    const name_case cases[] = {
        {"", rule::objname_empty},
        {"#comment", rule::objname_begins_with_hash},
        {"#", rule::objname_begins_with_hash},
        {"# two words", rule::objname_begins_with_hash},  // the first rule broken
        {"two words", rule::objname_blank_or_control},
        {"tab\tname", rule::objname_blank_or_control},
        {"cr\r", rule::objname_blank_or_control},
        {"lf\nname", rule::objname_blank_or_control},
        {"bell\a", rule::objname_blank_or_control},
        {"del\x7f", rule::objname_blank_or_control},
        {"\x1f", rule::objname_blank_or_control},
        {"ball", rule::none},
        {"a#b", rule::none},
        {"x", rule::none},
        {"kugel-\xc3\xa9t\xc3\xa9", rule::none},
        {"\xff\x80", rule::none},  // bytes above 0x7f are written as they are
        {"1", rule::none},
        {"-", rule::none},
        {"!~", rule::none},  // the printable ASCII edges
        {"name.with/odd:chars", rule::none},
    };
    for (const auto& c : cases) {
        // A shape that is refused on its own too: the name comes first.
        const tolvaran::sphere_params refused_shape{c.name, 20000, 4, 1, 1};
        const rule want = c.expected == rule::none ? rule::radius_out_of_range : c.expected;
        EXPECT_EQ(tolvaran::judge_shape(refused_shape).refused, want) << '"' << c.name << '"';
        const tolvaran::sphere_params good_shape{c.name, 100, 4, 3, 1};
        EXPECT_EQ(tolvaran::judge_shape(good_shape).refused, c.expected) << '"' << c.name << '"';
    }
}

}  // namespace
