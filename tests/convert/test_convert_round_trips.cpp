// The promises of a round trip, on every row of the argument-set table that
// the tool writes and on the fixtures: PLG to OBJ or PLY and back gives the
// same objects (so the same PLG bytes); converting an output again gives
// the same bytes; STL keeps the vertices and the facing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "convert/convert_test_helpers.hpp"
#include "helpers/argument_sets.hpp"
#include "helpers/child.hpp"
#include "helpers/helpers.hpp"
#include "table_row.hpp"

namespace {

using namespace tolvaran::testing;

void expect_round_trips(const std::string& plg_input) {
    const std::string plg = convert_bytes(plg_input, "plg", "plg").output.bytes;
    // A fixed point.
    EXPECT_EQ(convert_bytes(plg, "plg", "plg").output.bytes, plg) << "PLG again";
    struct via {
        std::string format;
        bool ascii;
    };
    for (const via& v : {via{"obj", false}, via{"ply", false}, via{"ply", true}}) {
        SCOPED_TRACE(v.format + (v.ascii ? " ascii" : ""));
        const conversion there = convert_bytes(plg, "plg", v.format, {}, "input", v.ascii);
        const auto& beside = there.output.beside;
        EXPECT_EQ(convert_bytes(there.output.bytes, v.format, "plg", {}, "input", false, beside)
                      .output.bytes,
                  plg)
            << "and back";
        EXPECT_EQ(
            convert_bytes(there.output.bytes, v.format, v.format, {}, "input", v.ascii, beside)
                .output.bytes,
            there.output.bytes)
            << "a fixed point";
    }
    const conversion first = convert_bytes(plg, "plg", "plg");
    // Read back into a format without PLG's limits, so that it stays one object.
    const conversion stl =
        convert_bytes(convert_bytes(plg, "plg", "stl").output.bytes, "stl", "ply");
    // STL keeps the vertices that polygons use.
    std::size_t vertices = 0;
    for (const tolvaran::convert::object& o : first.model.objects) {
        std::vector<bool> used(o.vertex_count(), false);
        for (const std::uint32_t i : o.indices) {
            used[i] = true;
        }
        vertices += static_cast<std::size_t>(std::count(used.begin(), used.end(), true));
    }
    ASSERT_EQ(stl.summary.size(), 1U);
    if (first.summary.size() == 1) {
        EXPECT_EQ(stl.summary[0].vertices, vertices) << "STL's vertices";
        EXPECT_EQ(stl.summary[0].faces, first.summary[0].faces) << "STL's facing";
    }
}

TEST(ConvertRoundTrips, EveryToolOutputOfTheArgumentSetsGoesThereAndBack) {
    for (const argument_set& row : argument_sets()) {
        if (row.status != 0) {
            continue;
        }
        table_row(row.name, [&] {
            const scratch_dir scratch;
            std::vector<std::string> args = row.args;
            args[0] = scratch.file("out.plg");
            const tool_result written = run_tool(args);
            ASSERT_EQ(written.status, 0) << written.err;
            const std::string plg = *read_file(args[0]);
            try {
                (void)convert_bytes(plg, "plg", "plg");
            } catch (const tolvaran::convert::convert_error& e) {
                // A tool output the checker refuses (a name that reads as a
                // comment) is refused with the checker's first error.
                const tool_result checked = run_check_tool({args[0]});
                EXPECT_EQ(checked.status, 1) << e.what();
                EXPECT_NE(checked.out.find(e.reason), std::string::npos)
                    << "the converter says " << e.what() << "; the checker:\n"
                    << checked.out;
                return;
            }
            expect_round_trips(plg);
            // The checker finds in the converted PLG what it finds in the
            // tool's, where nothing was merged or dropped.
            const conversion converted = convert_bytes(plg, "plg", "plg");
            bool unchanged = true;
            for (const auto& summary : converted.summary) {
                unchanged =
                    unchanged && summary.merged_vertices == 0 && summary.dropped_polygons == 0;
            }
            if (unchanged) {
                write_file(scratch.file("converted.plg"), converted.output.bytes);
                const tool_result original = run_check_tool({args[0]});
                const tool_result again = run_check_tool({scratch.file("converted.plg")});
                const auto verdict = [](const std::string& report) {
                    const std::size_t last = report.rfind(".plg: ", report.size() - 2);
                    return report.substr(last == std::string::npos ? 0 : last + 6);
                };
                EXPECT_EQ(again.status, original.status);
                EXPECT_EQ(verdict(again.out), verdict(original.out)) << again.out;
            }
        });
    }
}

TEST(ConvertRoundTrips, EveryFixtureGoesThereAndBack) {
    for (const std::string file :
         {"cube_outward.obj", "cube_inward.obj", "open_box.obj", "two_objects.obj", "hexagon.obj",
          "concave.obj", "cube_binary.stl", "cube_le.ply", "two.plg"}) {
        table_row(file, [&] {
            const std::string plg =
                convert_bytes(convert_fixture(file), file.substr(file.rfind('.') + 1), "plg")
                    .output.bytes;
            expect_round_trips(plg);
        });
    }
}

}  // namespace
