// The double fast path against the long double definition it stands in for:
// the same bytes for every ring of the largest shapes and a sweep of small
// ones, and the same values per ring and per point over swept radii. Built
// with -DTOLVARAN_EXHAUSTIVE=ON, the sweeps take every radius instead of a
// sample (ctest -L exhaustive).
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>

#include "helpers/helpers.hpp"
#include "plg/plg_writer.hpp"
#include "sphere/numerics.hpp"
#include "sphere/sphere.hpp"

namespace {

using tolvaran::sphere_params;
using tolvaran::testing::test_shape;
using values16 = std::initializer_list<std::int16_t>;

// Every radius in the exhaustive build, a sample of them otherwise.
#if defined(TOLVARAN_EXHAUSTIVE)
constexpr int radius_stride = 1;
#else
constexpr int radius_stride = 13;
#endif

// The vertex section of a row's shape; one that cannot be had fails the row
// by name, and gives a text that matches no other.
std::string rings_text(const sphere_params& params, bool reference) {
    const auto counts = tolvaran::count_sphere(params);
    try {
        return tolvaran::testing::captured([&](tolvaran::plg_writer& writer) {
            if (reference) {
                tolvaran::write_vertex_rings_reference(writer, params, counts);
            } else {
                tolvaran::write_vertex_rings(writer, params, counts);
            }
        });
    } catch (const std::exception& e) {
        ADD_FAILURE() << test_shape{params.radius, params.lng, params.lat} << ": " << e.what();
        return reference ? "(no reference text)" : "(no fast text)";
    }
}

TEST(FastPath, SameVertexSectionForTheLargestShapes) {
    const test_shape shapes[] = {
        {16000, 181, 181}, {16383, 181, 181}, {-16383, 181, 181}, {12345, 181, 181},
        {300, 181, 181},   {16383, 3, 10922}, {16383, 10922, 3},  {16383, 16383, 2},
        {16383, 2, 16383}, {9999, 1, 32766},  {16383, 32765, 2},
    };
    for (const auto& shape : shapes) {
        EXPECT_TRUE(rings_text(shape.params(), false) == rings_text(shape.params(), true)) << shape;
    }
}

TEST(FastPath, SameVertexSectionForASweepOfShapes) {
    for (const std::int16_t radius : values16{7, 100, 1000, 16383, -300}) {
        for (std::int16_t lat = 2; lat <= 32; ++lat) {
            for (std::int16_t lng = 1; lng <= 32; ++lng) {
                const sphere_params params{"s", radius, lng, lat, 1};
                ASSERT_TRUE(rings_text(params, false) == rings_text(params, true))
                    << "radius " << radius << " lng " << lng << " lat " << lat;
            }
        }
    }
}

// The angles make_sphere visits for `parts` steps of `full` degrees.
template <typename visit>
void each_angle(double full, std::int16_t parts, bool skip_first, visit&& f) {
    const double step = tolvaran::step_degrees(full, parts);
    double angle = skip_first ? step : 0.0;
    for (int i = skip_first ? 1 : 0; i < parts; ++i) {
        f(angle);
        angle = tolvaran::add_degrees(angle, step);
    }
}

TEST(FastPath, SameRingValuesForEveryRadius) {
    const int stride = radius_stride;
    for (const std::int16_t lat : values16{3, 7, 12, 15, 90, 181}) {
        for (int radius = -16383; radius <= 16383; radius += stride) {
            const auto r = static_cast<std::int16_t>(radius);
            each_angle(180.0, lat, true, [&](double phi) {
                const auto fast = tolvaran::ring_at(r, phi);
                const auto reference = tolvaran::ring_at_reference(r, phi);
                ASSERT_EQ(fast.ring_radius, reference.ring_radius)
                    << "radius " << r << " phi " << phi;
                ASSERT_EQ(fast.y, reference.y) << "radius " << r << " phi " << phi;
            });
        }
    }
}

TEST(FastPath, SamePointValuesForEveryRingRadius) {
    const int stride = radius_stride;
    for (const std::int16_t lng : values16{3, 4, 7, 12, 30, 181, 360}) {
        for (int ring_radius = -16383; ring_radius <= 16383; ring_radius += stride) {
            const auto r = static_cast<std::int16_t>(ring_radius);
            each_angle(360.0, lng, false, [&](double theta) {
                const auto fast = tolvaran::point_at(r, theta);
                const auto reference = tolvaran::point_at_reference(r, theta);
                ASSERT_EQ(fast.x, reference.x) << "ring radius " << r << " theta " << theta;
                ASSERT_EQ(fast.z, reference.z) << "ring radius " << r << " theta " << theta;
            });
        }
    }
}

TEST(FastPath, FallsBackNearEveryInteger) {
    struct margin_case {
        double value;
        bool clear;
    };
    const margin_case cases[] = {
        {0.5, true},           {0.0, false},         {1.0, false},         {-1.0, false},
        {1.0 + 2e-9, true},    {1.0 + 5e-10, false}, {2.0 - 5e-10, false}, {2.0 - 2e-9, true},
        {-3.0 - 5e-10, false}, {-3.0 - 2e-9, true},  {5e-10, false},       {-5e-10, false},
        {16382.9999999, true}, {16383.0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tolvaran::clear_of_integers(c.value), c.clear) << c.value;
    }
}

}  // namespace
