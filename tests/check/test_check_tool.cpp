// The tool's own outputs through the checker, made in memory by the tool's
// make_sphere: a proper sphere (lng and lat of 3 or more) checks clean and
// is named as the tool's output when its vertices are distinct; tiny radii
// whose truncated ring points coincide warn of duplicate vertices alone; a
// negative radius warns that the object faces inward; lng 1 and 2 give
// warnings and no error. And the planarity bound over radii: every radius
// in the exhaustive build (TOLVARAN_EXHAUSTIVE), a sample otherwise.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "helpers/check_text.hpp"
#include "helpers/helpers.hpp"
#include "helpers/plg_reader.hpp"
#include "table_row.hpp"

namespace {

using tolvaran::testing::check_text;
using tolvaran::testing::finding_codes;
using tolvaran::testing::sphere_text;
using tolvaran::testing::table_row;
using tolvaran::testing::test_shape;
using values16 = std::initializer_list<std::int16_t>;

#if defined(TOLVARAN_EXHAUSTIVE)
constexpr bool exhaustive = true;
#else
constexpr bool exhaustive = false;
#endif
// Under an emulator (the cross builds' tests under qemu), a sample of the
// shapes and radii: the same code, a tenth of the objects.
#if defined(TOLVARAN_EMULATED)
constexpr int sample = 7;
#else
constexpr int sample = 1;
#endif

bool vertices_distinct(const std::string& text) {
    tolvaran::testing::plg_object object;
    if (!tolvaran::testing::read_plg(text, object).empty()) {
        return false;
    }
    std::set<std::tuple<int, int, int>> seen;
    for (const auto& v : object.vertices) {
        if (!seen.insert({v.x, v.y, v.z}).second) {
            return false;
        }
    }
    return true;
}

std::string label(const test_shape& shape) {
    std::ostringstream text;
    text << shape;
    return text.str();
}

std::string command(const test_shape& shape) {
    return "tolvaran t.plg s " + std::to_string(shape.radius) + " " + std::to_string(shape.lng) +
           " " + std::to_string(shape.lat) + " 1";
}

// Every finding of a tool output, by code alone.
std::set<std::string> codes_of(const std::string& report) {
    std::set<std::string> codes;
    for (const std::string& f : finding_codes(report, "t.plg")) {
        codes.insert(f.substr(f.rfind(' ') + 1));
    }
    return codes;
}

void expect_clean(const test_shape& shape) {
    table_row(label(shape), [&] {
        const std::string text = sphere_text(shape.params());
        const auto outcome = check_text(text, "t.plg", {"--max-findings", "5"}, 0);
        EXPECT_EQ(outcome.status, 0) << outcome.report;
        EXPECT_NE(outcome.report.find("t.plg: identical to the output of " + command(shape) + "\n"),
                  std::string::npos)
            << outcome.report;
        const std::set<std::string> codes = codes_of(outcome.report);
        const bool inward = shape.radius < 0;
        std::set<std::string> allowed;
        if (inward) {
            allowed.insert("faces-inward");
        }
        if (vertices_distinct(text)) {
            EXPECT_EQ(codes, allowed) << outcome.report;
            EXPECT_NE(outcome.report.find(inward ? "closed, faces inward: ok with 1 warning\n"
                                                 : "closed, faces outward: ok\n"),
                      std::string::npos)
                << outcome.report;
        } else {
            // Coinciding ring points may flatten the whole sphere.
            allowed.insert("duplicate-vertex");
            allowed.insert("no-volume");
            for (const std::string& code : codes) {
                EXPECT_EQ(allowed.count(code), 1U) << code << "\n" << outcome.report;
            }
        }
    });
}

TEST(CheckToolOutputs, EveryProperShapeChecksCleanAndIsNamed) {
    for (std::int16_t lat = 2; lat <= 40; lat = static_cast<std::int16_t>(lat + sample)) {
        for (std::int16_t lng = 3; lng <= 40; lng = static_cast<std::int16_t>(lng + sample)) {
            expect_clean({300, lng, lat});
        }
    }
    const test_shape largest[] = {
        {16000, 181, 181}, {16383, 181, 181}, {-16383, 181, 181}, {16383, 3, 10922},
        {16383, 10922, 3}, {16383, 16383, 2}, {300, 30, 15},      {100, 4, 3},
    };
    for (const test_shape& shape : largest) {
        expect_clean(shape);
    }
}

TEST(CheckToolOutputs, TinyAndNegativeRadiiWarnAsDocumented) {
    for (const std::int16_t radius : values16{0, 1, 2, 3, 5, 8, 13, -1, -2, -5, -300, -16383}) {
        for (const std::int16_t lng : values16{3, 4, 7, 30, 64}) {
            for (const std::int16_t lat : values16{2, 3, 9, 30}) {
                expect_clean({radius, lng, lat});
            }
        }
    }
}

// lng 1 repeats a vertex in every polygon; lng 2 is a flat figure whose
// every polygon appears twice: readable, with warnings.
TEST(CheckToolOutputs, LngOneAndTwoWarnWithoutErrors) {
    for (const std::int16_t lng : values16{1, 2}) {
        for (std::int16_t lat = 2; lat <= 30; lat = static_cast<std::int16_t>(lat + 7)) {
            for (const std::int16_t radius : values16{300, -300, 16383}) {
                const test_shape shape{radius, lng, lat};
                table_row(label(shape), [&] {
                    const auto outcome = check_text(sphere_text(shape.params()), "t.plg", {}, 0);
                    EXPECT_EQ(outcome.status, 0) << outcome.report;
                    EXPECT_NE(outcome.report.find(": ok with "), std::string::npos)
                        << outcome.report;
                    EXPECT_EQ(outcome.report.find(" error"), std::string::npos) << outcome.report;
                    EXPECT_NE(outcome.report.find("identical to the output of " + command(shape)),
                              std::string::npos)
                        << outcome.report;
                });
            }
        }
    }
}

// The tool's quadrilaterals are planar before truncation, and the checker's
// bound is what truncation can do, so no radius of any shape makes one
// not planar: the thin bands of many points a ring and few rings, the
// slivers near the poles of many rings, and shapes between. A negative
// radius mirrors every coordinate exactly (truncation toward zero is
// symmetric), so the positive radii stand for both.
TEST(CheckToolOutputs, NoQuadrilateralOfTheToolIsNotPlanarAtAnyRadius) {
    const struct {
        test_shape shape;
        int stride;  // of radii in the sampled sweep (every radius in the exhaustive one)
    } sweeps[] = {
        {{0, 4, 3}, 41},     {{0, 30, 15}, 41},     {{0, 7, 90}, 41},     {{0, 360, 3}, 41},
        {{0, 120, 60}, 287}, {{0, 181, 181}, 2501}, {{0, 2000, 3}, 1271},
    };
    for (const auto& sweep : sweeps) {
        const int stride = exhaustive ? 1 : sweep.stride * sample;
        for (int radius = 1; radius <= 16383; radius += stride) {
            const test_shape shape{static_cast<std::int16_t>(radius), sweep.shape.lng,
                                   sweep.shape.lat};
            const auto outcome =
                check_text(sphere_text(shape.params()), "t.plg",
                           {"--ignore", "duplicate-vertex", "--ignore", "no-volume"}, 0);
            ASSERT_EQ(codes_of(outcome.report), std::set<std::string>{}) << shape << "\n"
                                                                         << outcome.report;
        }
    }
}

}  // namespace
