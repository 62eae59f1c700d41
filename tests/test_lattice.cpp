// The lattice for shapes nobody wrote down: every object of a sweep is read
// back and must be a closed, consistently oriented surface of genus 0 whose
// polygons run clockwise seen from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "helpers/helpers.hpp"
#include "helpers/plg_reader.hpp"
#include "sphere/sphere.hpp"

namespace {

using tolvaran::testing::plg_object;
using tolvaran::testing::test_shape;

// A directed edge as one number, for counting how often each is used.
constexpr std::uint32_t edge_key(int from, int to) {
    return static_cast<std::uint32_t>(from) << 16 | static_cast<std::uint32_t>(to);
}

struct vec3 {
    double x = 0, y = 0, z = 0;
};

std::string check_lattice(std::int16_t radius, std::int16_t lng, std::int16_t lat,
                          bool proper_surface) {
    plg_object object;
    std::string text;
    try {
        text = tolvaran::testing::sphere_text({"s", radius, lng, lat, 1});
    } catch (const std::exception& e) {
        return e.what();
    }
    if (std::string fault = tolvaran::testing::read_plg(text, object); !fault.empty()) {
        return fault;
    }
    const int expected_vertices = (lat - 1) * lng + 2;
    if (object.vertex_count != expected_vertices || object.polygon_count != lat * lng) {
        return "counts differ from (lat - 1) * lng + 2 and lat * lng";
    }

    // Every directed edge as (from << 16 | to), sorted below to count them.
    std::vector<std::uint32_t> edges;
    double signed_volume6 = 0;  // six times the enclosed volume
    const vec3 centre{0, static_cast<double>(radius), 0};
    for (std::size_t p = 0; p < object.polygons.size(); ++p) {
        const auto& idx = object.polygons[p].indices;
        // Newell's normal of the polygon, which is robust for thin or
        // slightly non-planar polygons.
        vec3 normal;
        vec3 centroid;
        for (std::size_t k = 0; k < idx.size(); ++k) {
            const int a = idx[k];
            const int b = idx[(k + 1) % idx.size()];
            edges.push_back(edge_key(a, b));
            const auto& va = object.vertices[static_cast<std::size_t>(a)];
            const auto& vb = object.vertices[static_cast<std::size_t>(b)];
            normal.x += static_cast<double>((va.y - vb.y) * (va.z + vb.z));
            normal.y += static_cast<double>((va.z - vb.z) * (va.x + vb.x));
            normal.z += static_cast<double>((va.x - vb.x) * (va.y + vb.y));
            centroid.x += va.x;
            centroid.y += va.y;
            centroid.z += va.z;
        }
        const double n = static_cast<double>(idx.size());
        const vec3 outward{centroid.x / n - centre.x, centroid.y / n - centre.y,
                           centroid.z / n - centre.z};
        // The Newell normal points toward the side from which the polygon
        // runs counter-clockwise; clockwise from outside means it points in.
        const double facing = normal.x * outward.x + normal.y * outward.y + normal.z * outward.z;
        if (proper_surface && radius > 0 && !(facing < 0)) {
            return "polygon " + std::to_string(p) + " does not run clockwise seen from outside";
        }
        // Each polygon's contribution as a fan from its first vertex.
        const auto& v0 = object.vertices[static_cast<std::size_t>(idx[0])];
        for (std::size_t k = 1; k + 1 < idx.size(); ++k) {
            const auto& v1 = object.vertices[static_cast<std::size_t>(idx[k])];
            const auto& v2 = object.vertices[static_cast<std::size_t>(idx[k + 1])];
            signed_volume6 +=
                static_cast<double>(v0.x) *
                    (static_cast<double>(v1.y) * v2.z - static_cast<double>(v1.z) * v2.y) -
                static_cast<double>(v0.y) *
                    (static_cast<double>(v1.x) * v2.z - static_cast<double>(v1.z) * v2.x) +
                static_cast<double>(v0.z) *
                    (static_cast<double>(v1.x) * v2.y - static_cast<double>(v1.y) * v2.x);
        }
    }

    std::sort(edges.begin(), edges.end());
    const auto occurrences = [&](std::uint32_t key) {
        const auto [first, last] = std::equal_range(edges.begin(), edges.end(), key);
        return static_cast<int>(last - first);
    };
    for (auto it = edges.begin(); it != edges.end();) {
        const std::uint32_t key = *it;
        const int count = occurrences(key);
        const int from = static_cast<int>(key >> 16);
        const int to = static_cast<int>(key & 0xFFFF);
        const int reverse_count = occurrences(edge_key(to, from));
        if (proper_surface ? (count != 1 || reverse_count != 1) : count != reverse_count) {
            return "edge " + std::to_string(from) + "->" + std::to_string(to) + " occurs " +
                   std::to_string(count) + " times, its reverse " + std::to_string(reverse_count);
        }
        it += count;
    }
    const std::size_t directed = edges.size();
    if (!proper_surface) {
        return {};
    }
    const long euler = static_cast<long>(object.vertex_count) - static_cast<long>(directed / 2) +
                       static_cast<long>(object.polygon_count);
    if (euler != 2) {
        return "V - E + F is " + std::to_string(euler);
    }
    // Clockwise from outside in a right-handed frame: negative signed volume.
    if (radius > 0 && !(signed_volume6 < 0)) {
        return "the signed volume is not negative";
    }
    return {};
}

TEST(Lattice, EverySmallShapeIsAClosedClockwiseSphere) {
    for (std::int16_t lat = 2; lat <= 40; ++lat) {
        for (std::int16_t lng = 3; lng <= 40; ++lng) {
            EXPECT_EQ(check_lattice(1000, lng, lat, true), "") << "lng " << lng << " lat " << lat;
        }
    }
}

TEST(Lattice, LargestShapesAreClosedClockwiseSpheres) {
    const test_shape shapes[] = {
        {16383, 181, 181}, {16000, 181, 181}, {16383, 3, 10922},
        {16383, 10922, 3}, {16383, 16383, 2}, {-16383, 181, 181},
    };
    for (const auto& shape : shapes) {
        EXPECT_EQ(check_lattice(shape.radius, shape.lng, shape.lat, true), "") << shape;
    }
}

TEST(Lattice, DegenerateRingsStillCloseUp) {
    // With one or two points per ring, polygons repeat vertices or edges, and
    // a radius of 1 puts every point on the axis: such objects are flat, but
    // every edge is still matched by its reverse.
    const test_shape shapes[] = {{16383, 2, 16383}, {100, 2, 2},  {100, 1, 2},
                                 {100, 1, 40},      {100, 2, 40}, {1, 3, 2}};
    for (const auto& shape : shapes) {
        EXPECT_EQ(check_lattice(shape.radius, shape.lng, shape.lat, false), "") << shape;
    }
}

}  // namespace
