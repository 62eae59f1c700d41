// make_sphere, with its runs, kept text and fast numerics, against the plain
// model of the whole file (helpers/plain_model.hpp): the same bytes on the
// table's shapes (tests/argument-sets.tsv) and on 300 seeded random
// consistent shapes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/decimal.hpp"
#include "helpers/argument_sets.hpp"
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
    // Every row of the table that the tool writes, its numbers read as the
    // tool reads them, then seeded random shapes.
    struct labelled_shape {
        std::string label;
        sphere_params params;
    };
    const std::vector<tolvaran::testing::argument_set> rows = tolvaran::testing::argument_sets();
    std::vector<labelled_shape> shapes;
    for (const auto& row : rows) {
        if (row.status == 0) {
            const auto number = [&](std::size_t i) {
                return tolvaran::decimal_to_int16(row.args[i].c_str());
            };
            shapes.push_back({row.name, {row.args[1], number(2), number(3), number(4), number(5)}});
        }
    }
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
        const sphere_params params{"r", static_cast<std::int16_t>(next(-16383, 16383)),
                                   static_cast<std::int16_t>(lng), static_cast<std::int16_t>(lat),
                                   static_cast<std::int16_t>(next(-32768, 32767))};
        shapes.push_back({label_of(params), params});
    }
    for (const auto& shape : shapes) {
        tolvaran::testing::table_row(shape.label, [&] {
            const std::string written = tolvaran::testing::sphere_text(shape.params);
            const std::string model = tolvaran::testing::plain_plg_text(shape.params);
            ASSERT_EQ(written.size(), model.size());
            EXPECT_TRUE(written == model) << "the bytes differ";
        });
    }
}

}  // namespace
