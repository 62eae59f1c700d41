// Each reader and writer on small fixtures (tests/fixtures/convert): the
// objects, counts and facing read from every format, the PLG written for
// them, the bad inputs each refused with its place and reason, and the
// steps between (rounding, splitting, colours, triangles).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "convert/colour.hpp"
#include "convert/convert_test_helpers.hpp"
#include "convert/text.hpp"
#include "convert/triangles.hpp"
#include "helpers/check_text.hpp"
#include "helpers/helpers.hpp"
#include "table_row.hpp"

namespace {

using namespace tolvaran::testing;
using tolvaran::convert::convert_error;
using tolvaran::convert::facing;
using tolvaran::convert::object_summary;

struct expected_object {
    std::string name;
    std::size_t vertices;
    std::size_t polygons;
    facing faces;
};

struct fixture_case {
    std::string file;
    std::vector<expected_object> objects;
};

std::string extension(const std::string& file) { return file.substr(file.rfind('.') + 1); }

TEST(ConvertReaders, EachFixtureGivesItsObjects) {
    const std::vector<fixture_case> cases{
        {"cube_outward.obj", {{"cube", 8, 6, facing::outward}}},
        {"cube_inward.obj", {{"cube", 8, 6, facing::inward}}},
        {"open_box.obj", {{"box", 8, 5, facing::open}}},
        {"two_objects.obj", {{"first", 8, 6, facing::outward}, {"second", 8, 6, facing::outward}}},
        {"hexagon.obj", {{"hexagon", 6, 1, facing::open}}},
        {"concave.obj", {{"ell", 6, 1, facing::open}}},
        // The vertices-only object before the groups is left out.
        {"groups_after_vertices.obj",
         {{"left", 4, 1, facing::open}, {"right", 3, 1, facing::open}}},
        // STL gives triangles apart: their corners are merged.
        {"cube_ascii.stl", {{"cube", 8, 12, facing::outward}}},
        {"cube_binary.stl", {{"input", 8, 12, facing::outward}}},
        {"cube_ascii.ply", {{"input", 8, 6, facing::outward}}},
        {"cube_le.ply", {{"input", 8, 6, facing::outward}}},
        {"cube_be.ply", {{"input", 8, 6, facing::outward}}},
        {"two.plg", {{"cube", 8, 6, facing::outward}, {"tri", 3, 1, facing::open}}},
    };
    for (const fixture_case& c : cases) {
        table_row(c.file, [&] {
            const conversion got = convert_bytes(convert_fixture(c.file), extension(c.file), "plg");
            ASSERT_EQ(got.summary.size(), c.objects.size());
            for (std::size_t k = 0; k < c.objects.size(); ++k) {
                const object_summary& s = got.summary[k];
                EXPECT_EQ(s.name, c.objects[k].name);
                EXPECT_EQ(s.vertices, c.objects[k].vertices);
                EXPECT_EQ(s.polygons, c.objects[k].polygons);
                EXPECT_EQ(s.faces, c.objects[k].faces) << "object " << s.name;
            }
        });
    }
}

// The PLG written for a fixture, byte for byte.
TEST(ConvertWriters, PlgOfEachFixtureIsItsGoldenFile) {
    for (const std::string file : {"cube_outward.obj", "two_objects.obj", "cube_be.ply"}) {
        table_row(file, [&] {
            const conversion got =
                convert_bytes(convert_fixture(file), extension(file), "plg", {}, file);
            EXPECT_EQ(got.output.bytes, convert_fixture("golden/" + file + ".plg"));
        });
    }
}

TEST(ConvertWriters, ObjAndPlyOfTwoObjectsAreTheirGoldenFiles) {
    const std::string plg = convert_fixture("two.plg");
    const conversion obj = convert_bytes(plg, "plg", "obj");
    EXPECT_EQ(obj.output.bytes, convert_fixture("golden/two.plg.obj"));
    ASSERT_EQ(obj.output.beside.size(), 1U);
    EXPECT_EQ(obj.output.beside[0].name, "output.mtl");
    EXPECT_EQ(obj.output.beside[0].bytes, convert_fixture("golden/two.plg.mtl"));
    const conversion ply = convert_bytes(plg, "plg", "ply", {}, "input", true);
    EXPECT_EQ(ply.output.bytes, convert_fixture("golden/two.plg.ply"));
}

struct bad_case {
    std::string file;
    std::string message;  // what the error says, the file named as "input"
};

TEST(ConvertReaders, EachBadInputIsRefusedWithItsPlaceAndReason) {
    const std::vector<bad_case> cases{
        {"stl_count_past_end.stl",
         "input: byte 80: the count of 100 triangles needs 5084 bytes, the file has 134"},
        {"stl_count_4e9.stl",
         "input: byte 80: the count of 4000000000 triangles needs 200000000084 bytes, the file has "
         "134"},
        {"stl_nan.stl", "input: triangle 1: a coordinate is not a finite number"},
        {"stl_short.stl", "input: line 6: a facet needs at least 3 vertices, this one has 2"},
        {"obj_index_out_of_range.obj",
         "input: line 4: vertex index 4 is out of range: 3 vertices are given before it"},
        {"obj_negative_out_of_range.obj",
         "input: line 4: vertex index -4 is out of range: 3 vertices are given before it"},
        {"obj_one_vertex_face.obj",
         "input: line 4: a face needs at least 3 vertices, this one has 1"},
        {"obj_nan.obj", "input: line 2: a coordinate is not a finite number: 'nan'"},
        {"obj_infinite.obj", "input: line 2: a coordinate is not a finite number: '1e999'"},
        {"ply_fewer_rows.ply",
         "input: line 3: the header's 8 vertex rows need at least 48 bytes, the body has 12"},
        {"ply_more_rows.ply", "input: line 9: the body goes on past the rows its header gives"},
        {"ply_count_4e9.ply",
         "input: line 3: the header's 4000000000 vertex rows need at least 48000000000 bytes, the "
         "body has 12"},
        {"ply_index_out_of_range.ply",
         "input: line 13: vertex index 3 of face 0 is out of range: there are 3 vertices"},
        {"ply_no_end_header.ply", "input: line 4: the header has no 'end_header' line"},
        {"plg_bad_index.plg",
         "input: line 5, column 9: index 7 is out of range: the object has 3 vertices (0 to 2) "
         "[bad-index]"},
        {"plg_not_a_number.plg", "input: line 3, column 4: y is not a number: 'x' [not-a-number]"},
    };
    for (const bad_case& c : cases) {
        table_row(c.file, [&] {
            try {
                (void)convert_bytes(convert_fixture("bad/" + c.file), extension(c.file), "obj");
                ADD_FAILURE() << "converted";
            } catch (const convert_error& e) {
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        });
    }
}

// Two objects, the second with a bad index: --force converts the first.
TEST(ConvertReaders, ForceConvertsThePlgObjectsThatReadWhole) {
    const std::string plg = convert_fixture("two.plg");
    std::string bad = plg;
    bad.replace(bad.rfind("0 1 2"), 5, "0 1 9");
    EXPECT_THROW((void)convert_bytes(bad, "plg", "plg"), convert_error);
    tolvaran::convert::step_options force;
    force.force = true;
    const conversion got = convert_bytes(bad, "plg", "plg", force);
    ASSERT_EQ(got.summary.size(), 1U);
    EXPECT_EQ(got.summary[0].name, "cube");
    ASSERT_FALSE(got.notes.warnings.empty());
    EXPECT_NE(got.notes.warnings[0].find("object 'tri' left out"), std::string::npos)
        << got.notes.warnings[0];
}

// A cube of side 0.1 rounds to whole numbers as a point: refused, saying
// how small it is and what to do; --force leaves the polygons out; --fit
// and --decimals keep them.
TEST(ConvertSteps, RoundingThatCollapsesPolygonsIsRefused) {
    const std::string cube = convert_fixture("cube_outward.obj");
    tolvaran::convert::step_options small;
    small.scale = 0.01;
    try {
        (void)convert_bytes(cube, "obj", "plg", small);
        ADD_FAILURE() << "converted";
    } catch (const convert_error& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "input: object 'cube': rounding to whole numbers collapses 6 of its 6 polygons: "
            "the model is 0.1 across; scale it with --fit N or keep reals with --decimals D (or "
            "drop them with --force)");
    }
    small.force = true;
    const conversion forced = convert_bytes(cube, "obj", "plg", small);
    EXPECT_EQ(forced.summary[0].polygons, 0U);
    EXPECT_EQ(forced.summary[0].dropped_polygons, 6U);
    small.force = false;
    small.decimals = 2;
    const conversion reals = convert_bytes(cube, "obj", "plg", small);
    EXPECT_EQ(reals.summary[0].polygons, 6U);
    EXPECT_NE(reals.output.bytes.find("\r\n0.1 0.1 -0.1\r\n"), std::string::npos)
        << reals.output.bytes;
    tolvaran::convert::step_options fit;
    fit.scale = 0.01;
    fit.fit = 1000;
    const conversion fitted = convert_bytes(cube, "obj", "plg", fit);
    EXPECT_NE(fitted.output.bytes.find("\r\n1000 1000 -1000\r\n"), std::string::npos);
}

// An object of 40,000 vertices (a strip of quads) is split into objects
// within PLG's limits, named NAME.1, NAME.2; --no-split refuses it.
TEST(ConvertSteps, AnObjectOverTheLimitsIsSplit) {
    std::string obj = "o strip\n";
    constexpr int columns = 20000;
    for (int row = 0; row < 2; ++row) {
        for (int c = 0; c < columns; ++c) {
            obj += "v " + std::to_string(c) + " " + std::to_string(row) + " 0\n";
        }
    }
    for (int c = 1; c < columns; ++c) {
        obj += "f " + std::to_string(c) + " " + std::to_string(c + 1) + " " +
               std::to_string(columns + c + 1) + " " + std::to_string(columns + c) + "\n";
    }
    const conversion got = convert_bytes(obj, "obj", "plg");
    ASSERT_EQ(got.summary.size(), 2U);
    EXPECT_EQ(got.summary[0].name, "strip.1");
    EXPECT_EQ(got.summary[1].name, "strip.2");
    std::size_t polygons = 0;
    for (const object_summary& s : got.summary) {
        EXPECT_LE(s.vertices, tolvaran::convert::plg_limit);
        polygons += s.polygons;
    }
    EXPECT_EQ(polygons, std::size_t{columns - 1});
    tolvaran::convert::step_options whole;
    whole.no_split = true;
    EXPECT_THROW((void)convert_bytes(obj, "obj", "plg", whole), convert_error);
    // Other formats have no such limit.
    EXPECT_EQ(convert_bytes(obj, "obj", "ply").summary.size(), 1U);
}

// OBJ text of `count` closed unit cubes in a row from x = `x`, faces
// outward, whose vertices are numbered from `first`.
std::string obj_cubes(int count, int first, int x = 0) {
    constexpr std::array<std::array<int, 3>, 8> corners{
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};
    std::string obj;
    for (int c = 0; c < count; ++c) {
        for (const std::array<int, 3>& corner : corners) {
            obj += "v " + std::to_string(x + (c * 3) + corner[0]) + " " +
                   std::to_string(corner[1]) + " " + std::to_string(corner[2]) + "\n";
        }
    }
    for (int c = 0; c < count; ++c) {
        const int b = first + c * 8;
        for (const std::array<int, 4>& face :
             {std::array{1, 4, 3, 2}, std::array{5, 6, 7, 8}, std::array{1, 2, 6, 5},
              std::array{4, 8, 7, 3}, std::array{1, 5, 8, 4}, std::array{2, 3, 7, 6}}) {
            obj += "f";
            for (const int corner : face) {
                obj += " " + std::to_string(b + corner - 1);
            }
            obj += "\n";
        }
    }
    return obj;
}

// OBJ text of a closed torus of rows x columns quads, numbered from `first`.
std::string obj_torus(int rows, int columns, int first) {
    std::string obj;
    const double pi = std::acos(-1.0);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            const double u = 2 * pi * i / rows;
            const double v = 2 * pi * j / columns;
            const double ring = 20000 + 6000 * std::cos(v);
            obj += "v " + std::to_string(std::lround(ring * std::cos(u))) + " " +
                   std::to_string(std::lround(6000 * std::sin(v))) + " " +
                   std::to_string(std::lround(ring * std::sin(u))) + "\n";
        }
    }
    const auto at = [&](int i, int j) {
        return std::to_string(first + ((i % rows) * columns) + (j % columns));
    };
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            obj += "f " + at(i, j) + " " + at(i, j + 1) + " " + at(i + 1, j + 1) + " " +
                   at(i + 1, j) + "\n";
        }
    }
    return obj;
}

// A split puts whole connected parts into each piece, so that each closed
// part stays closed; only a part over the limits alone is cut. The checker
// finds an open object in the PLG only where a part was cut.
TEST(ConvertSteps, ASplitKeepsEachPartThatFitsWhole) {
    struct split_case {
        std::string label;
        std::string obj;
        std::size_t pieces;
        std::size_t open_pieces;  // the cut part's
        std::size_t polygons;
    };
    const std::vector<split_case> cases{
        // 40,000 vertices: a cut at 32,767 would go through a cube.
        {"5000 cubes", obj_cubes(5000, 1), 2, 0, 30000},
        // The torus alone is over the limits: its two pieces are open, the
        // cubes on each side of it are whole.
        {"cubes, a torus of 40000 quads, cubes",
         obj_cubes(100, 1) + obj_torus(200, 200, 801) + obj_cubes(100, 40801, 300), 4, 2, 41200},
    };
    for (const split_case& c : cases) {
        table_row(c.label, [&] {
            const conversion got = convert_bytes("o many\n" + c.obj, "obj", "plg");
            ASSERT_EQ(got.summary.size(), c.pieces);
            std::size_t open = 0;
            std::size_t polygons = 0;
            for (std::size_t k = 0; k < got.summary.size(); ++k) {
                const object_summary& s = got.summary[k];
                EXPECT_EQ(s.name, "many." + std::to_string(k + 1));
                EXPECT_LE(s.vertices, tolvaran::convert::plg_limit);
                EXPECT_LE(s.polygons, tolvaran::convert::plg_limit);
                open += s.faces == facing::open ? 1U : 0U;
                EXPECT_NE(s.faces, facing::inward) << s.name;
                polygons += s.polygons;
            }
            EXPECT_EQ(open, c.open_pieces);
            EXPECT_EQ(polygons, c.polygons);
            const check_outcome checked = check_text(got.output.bytes, "many.plg");
            std::size_t not_closed = 0;
            for (std::size_t at = checked.report.find("not-closed"); at != std::string::npos;
                 at = checked.report.find("not-closed", at + 1)) {
                ++not_closed;
            }
            EXPECT_EQ(not_closed, c.open_pieces) << checked.report;
        });
    }
}

// The L of six vertices gives four triangles inside it, each wound as the
// polygon is: their areas add up to the L's.
TEST(ConvertSteps, AConcavePolygonIsCutIntoTrianglesInsideIt) {
    const conversion got = convert_bytes(convert_fixture("concave.obj"), "obj", "obj");
    const tolvaran::convert::object& o = got.model.objects[0];
    std::vector<std::array<std::uint32_t, 3>> triangles;
    tolvaran::convert::triangulate(o, 0, triangles);
    ASSERT_EQ(triangles.size(), 4U);
    double area = 0;
    for (const auto& t : triangles) {
        const auto x = [&](std::size_t k) { return o.xyz[std::size_t{3} * t[k]]; };
        const auto y = [&](std::size_t k) { return o.xyz[(std::size_t{3} * t[k]) + 1]; };
        const double twice = (x(1) - x(0)) * (y(2) - y(0)) - (y(1) - y(0)) * (x(2) - x(0));
        EXPECT_GT(twice, 0) << "a triangle wound against the polygon, or outside it";
        area += twice / 2;
    }
    EXPECT_EQ(area, 300);
}

TEST(ConvertColours, EveryValueComesBackFromItsMaterialName) {
    for (unsigned v = 0; v < 65536; v += 97) {
        const auto bits = static_cast<std::uint16_t>(v);
        const std::string name = tolvaran::convert::surface_material_name(bits);
        EXPECT_EQ(tolvaran::convert::surface_of_material_name(name), bits) << name;
    }
    EXPECT_EQ(tolvaran::convert::surface_material_name(0x10FF), "plg_0x10FF");
    for (const char* other : {"plg_0x10F", "plg_0x10FFF", "plg_0xGGGG", "red", "PLG_0x0000"}) {
        EXPECT_FALSE(tolvaran::convert::surface_of_material_name(other)) << other;
    }
}

// A colour becomes the lit value whose drawn colour is nearest: a drawn
// colour gives a value drawn in the same colour, of the kind lit by angle.
TEST(ConvertColours, TheNearestValueOfADrawnColourIsDrawnTheSame) {
    for (const unsigned value : {0x0000U, 0x10FFU, 0x1180U, 0x2A40U, 0x3F00U, 0x0C7FU}) {
        const auto v = static_cast<std::uint16_t>(value);
        const std::uint16_t near =
            tolvaran::convert::nearest_surface(tolvaran::convert::surface_colour(v));
        EXPECT_EQ(near & 0xF000U, 0x1000U);
        EXPECT_EQ(tolvaran::convert::surface_bytes(near), tolvaran::convert::surface_bytes(v)) << v;
    }
}

}  // namespace

namespace {

// Coordinates in the text formats: the shortest text that reads back as
// the same double, never "-0".
// Names and fields in messages are quoted as the other programs quote them
// (quote_name), and a long one is cut at the start of a character.
TEST(ConvertText, AFieldIsQuotedAsTheOtherProgramsQuoteNames) {
    const std::string long_name(39, 'a');
    const std::vector<std::array<std::string, 2>> cases{
        {"leaf", "'leaf'"},
        {"it's", "'it'\\''s'"},
        {"a\nb", "'a'$'\\n''b'"},
        {std::string(41, 'x'), "'" + std::string(40, 'x') + "'..."},
        // The 40th byte is inside the two bytes of "\u00e9": cut before it.
        {long_name + "\u00e9\u00e9", "'" + long_name + "'..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tolvaran::convert::quoted(c[0]), c[1]) << c[0];
    }
}

TEST(ConvertText, EachCoordinateIsWrittenShortestAndReadsBackTheSame) {
    const std::vector<std::pair<double, std::string>> cases{
        {0.1, "0.1"},
        {-0.0, "0"},
        {12, "12"},
        {-3.5, "-3.5"},
        {1e-7, "1e-07"},
        {123.456, "123.456"},
        {0.3, "0.3"},
        {1e20, "1e+20"},
        {2.5e16, "25000000000000000"},
        {1e17, "1e+17"},
        {0.00001, "0.00001"},
        {1.0 / 3, "0.3333333333333333"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-9007199254740993.0, "-9007199254740992"},
    };
    for (const auto& row : cases) {
        const double value = row.first;
        const std::string& text = row.second;
        table_row(text, [&] {
            EXPECT_EQ(tolvaran::convert::shortest(value), text);
            double back = 0;
            EXPECT_TRUE(tolvaran::convert::read_real(text, back));
            EXPECT_EQ(back, value);
        });
    }
}

}  // namespace
