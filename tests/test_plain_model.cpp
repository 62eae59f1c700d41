// make_sphere, with its runs, kept text and fast numerics, against the plain
// model of the whole file (helpers/plain_model.hpp): the same bytes on the
// edge shapes and on 300 seeded random consistent shapes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "helpers/helpers.hpp"
#include "helpers/plain_model.hpp"
#include "table_row.hpp"

namespace {

using tolvaran::sphere_params;

std::string label_of(const sphere_params& p) {
    return std::string(p.objname) + " " + std::to_string(p.radius) + " " + std::to_string(p.lng) +
           " " + std::to_string(p.lat) + " " + std::to_string(p.color);
}

TEST(PlainModel, MakeSphereWritesTheModelsBytes) {
    std::vector<sphere_params> shapes = {
        {"ball", 300, 30, 15, 10},      {"cap", 100, 4, 3, 7},
        {"big", 16000, 181, 181, 5},    {"big", 16383, 181, 181, -32768},
        {"tall", 16383, 3, 10922, 1},   {"flat", 16383, 10922, 3, 2},
        {"wide", 16383, 16383, 2, 3},   {"thin", 16383, 2, 16383, 4},
        {"pin", 9999, 1, 32766, 5},     {"neg", -300, 30, 15, 10},
        {"neg", -16383, 181, 181, 6},   {"zero", 0, 12, 12, 8},
        {"most", 16383, 217, 151, 9},   {"most", 100, 1, 32766, -9},
        {"long", 100, 1777, 18, 32767}, {"one", 1, 3, 2, 0},
    };
    // Seeded, and the same on every system: a plain linear congruential
    // generator rather than a library distribution.
    std::uint32_t state = 20261224;
    const auto next = [&](int low, int high) {
        state = state * 1664525U + 1013904223U;
        return low + static_cast<int>((state >> 8) % static_cast<std::uint32_t>(high - low + 1));
    };
    for (int i = 0; i < 300; ++i) {
        const int lat = next(2, 60);
        const int lng = next(1, 60);
        shapes.push_back({"r", static_cast<std::int16_t>(next(-16383, 16383)),
                          static_cast<std::int16_t>(lng), static_cast<std::int16_t>(lat),
                          static_cast<std::int16_t>(next(-32768, 32767))});
    }
    for (const auto& shape : shapes) {
        tolvaran::testing::table_row(label_of(shape), [&] {
            const std::string written = tolvaran::testing::sphere_text(shape);
            const std::string model = tolvaran::testing::plain_plg_text(shape);
            ASSERT_EQ(written.size(), model.size());
            EXPECT_TRUE(written == model) << "the bytes differ";
        });
    }
}

}  // namespace
