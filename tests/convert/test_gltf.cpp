// The glTF and GLB reader and writer: the fixtures of
// tests/fixtures/convert/gltf read as their golden descriptions, every bad
// input refused with its place and reason, and the tool's outputs through
// glTF and GLB and back with the same vertices, polygons and values.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "convert/convert.hpp"
#include "convert/gltf_judge.hpp"
#include "convert/model.hpp"
#include "helpers/argument_sets.hpp"
#include "helpers/helpers.hpp"

namespace {

using tolvaran::convert::convert_error;
using tolvaran::convert::diagnostics;
using tolvaran::convert::object;
using tolvaran::convert::read_context;
using tolvaran::convert::scene;
using tolvaran::testing::fixture;

const std::string folder = "convert/gltf/";

std::string number(double v) {
    std::array<char, 32> text{};
    auto* const end = std::to_chars(text.data(), text.data() + text.size(), v).ptr;
    return {text.data(), end};
}

// What a reader gave, one line a vertex and a polygon, for the goldens.
std::string describe(const scene& model, const diagnostics& notes) {
    // Warnings come first, then materials, then objects, each in the reader's order. The goldens
    // are compared as whole texts, so a change of order or spacing here means changing every
    // golden.
    std::string out;
    for (const std::string& w : notes.warnings) {
        out += "warning " + w + "\n";
    }
    for (const auto& m : model.materials) {
        out += "material " + m.name;
        // A material without a surface value is written out as such, which keeps it apart from one
        // whose value is 0.
        out += m.surface ? " value " + std::to_string(*m.surface) : std::string(" no value");
        if (m.colour) {
            out += " colour " + number((*m.colour)[0]) + " " + number((*m.colour)[1]) + " " +
                   number((*m.colour)[2]);
        }
        out += "\n";
    }
    for (const object& o : model.objects) {
        out += "object " + o.name + "\n";
        for (std::size_t v = 0; v < o.vertex_count(); ++v) {
            // Coordinates lie in one flat array, three to a vertex: vertex 2 has its x, y and z at
            // places 6, 7 and 8.
            out += "  v " + number(o.xyz[3 * v]) + " " + number(o.xyz[3 * v + 1]) + " " +
                   number(o.xyz[3 * v + 2]) + "\n";
        }
        for (std::size_t p = 0; p < o.polygon_count(); ++p) {
            out += "  p material " + std::to_string(o.polygon_material[p]) + ":";
            // The starts hold one entry more than there are polygons, so the next start is the end
            // of this polygon, for the last one too. A square followed by a triangle has the
            // starts 0, 4 and 7.
            for (std::uint32_t i = o.polygon_start[p]; i < o.polygon_start[p + 1]; ++i) {
                out += " " + std::to_string(o.indices[i]);
            }
            out += "\n";
        }
    }
    return out;
}

read_context fixture_context(const std::string& name) {
    read_context context;
    context.file = name;
    // The reader asks this callback for a buffer file named by a relative URI, and gets the
    // fixture of that name from the same folder. The test of bad inputs puts a callback there that
    // fails instead.
    context.beside = [](std::string_view relative) {
        return fixture(folder + std::string(relative));
    };
    return context;
}

scene read_fixture(const std::string& name, diagnostics& notes) {
    const std::string bytes = fixture(folder + name);
    const read_context context = fixture_context(name);
    // The ending of the name picks the reader, so a GLB fixture has to be named .glb.
    return name.ends_with(".glb") ? tolvaran::convert::read_glb(bytes, context, notes)
                                  : tolvaran::convert::read_gltf(bytes, context, notes);
}

TEST(GltfReader, FixturesGiveTheirGoldenObjects) {
    // Each golden says, object by object, what the fixture must give; the
    // fixtures' maker (make-fixtures.py) says what each holds.
    const char* const fixtures[] = {
        "nested.gltf",     // nested transforms, an instanced mesh, a mirror, a chosen scene
        "strip-fan.gltf",  // a strip with joins, a fan, lines skipped
        "sparse.gltf",     // sparse and normalized accessors, a stride
        "cube.glb",        // GLB chunks, no scene, an unnamed material's colour
        "side.gltf",       // a buffer file beside the glTF
    };
    for (const char* name : fixtures) {
        SCOPED_TRACE(name);
        diagnostics notes;
        const scene model = read_fixture(name, notes);
        // The golden is named after the whole file, as in cube.glb.expected. Warnings are part of
        // the description, so a new or missing warning fails here as well.
        EXPECT_EQ(describe(model, notes), fixture(folder + name + ".expected"));
    }
}

TEST(GltfReader, RefusesBadInputNamingThePlaceAndTheReason) {
    struct bad_case {
        const char* file;
        const char* place;  // a JSON pointer, a byte's offset, or empty for the whole file
        const char* reason;
    };
    // The sizes in the reasons come from the fixtures: 4 elements of 12 bytes need 48, and the
    // view has 36. The huge offset is the largest 64-bit number; adding the 36 bytes of 3 elements
    // to it wraps to 35, which would seem to fit, so a reader's bounds check must not rest on that
    // sum.
    const bad_case cases[] = {
        {"absolute.gltf", "/buffers/0/uri", "the URI /etc/passwd is not a file beside the glTF"},
        {"network-path.gltf", "/buffers/0/uri",
         "the URI //example.com/buffer.bin is not a file beside the glTF"},
        {"network.gltf", "/buffers/0/uri",
         "the URI https://example.com/buffer.bin names a network address or another scheme; only "
         "data: and files beside the glTF are read"},
        {"file-scheme.gltf", "/buffers/0/uri",
         "the URI file:///etc/passwd names a network address or another scheme; only data: and "
         "files beside the glTF are read"},
        {"drive.gltf", "/buffers/0/uri",
         "the URI C:/buffer.bin names a network address or another scheme; only data: and files "
         "beside the glTF are read"},
        {"outside.gltf", "/buffers/0/uri", "the URI ../secret.bin leaves the glTF's folder"},
        {"escaped-outside.gltf", "/buffers/0/uri",
         "the URI a/%2E%2E/%2e%2e/b.bin leaves the glTF's folder"},
        {"accessor-past-view.gltf", "/accessors/0",
         "4 elements of 12 bytes, 12 apart from byte 0, are past the end of buffer view 0 (36 "
         "bytes)"},
        {"accessor-offset-huge.gltf", "/accessors/0",
         "3 elements of 12 bytes, 12 apart from byte 18446744073709551615, are past the end of "
         "buffer view 0 (36 bytes)"},
        {"view-past-buffer.gltf", "/bufferViews/0",
         "4096 bytes from byte 0 are past the end of buffer 0 (36 bytes)"},
        {"buffer-length-lies.gltf", "/buffers/0",
         "byteLength is 4096 but the buffer holds 36 bytes"},
        {"cycle.gltf", "/nodes/1", "the node graph has a cycle through node 1"},
        {"self-child.gltf", "/nodes/0", "the node graph has a cycle through node 0"},
        {"two-parents.gltf", "/nodes/1/children/0", "node 2 is already a child of node 0"},
        {"index-out-of-range.gltf", "/accessors/1",
         "index 3 at element 2 is past the 3 vertices of /meshes/0/primitives/0"},
        {"nan.gltf", "/accessors/0", "vertex 1 has a coordinate that is not a finite number"},
        {"infinite-after-transform.gltf", "/accessors/0",
         "vertex 1 is not finite once transformed by its node"},
        {"huge-count.gltf", "/accessors/1",
         "the file would make more values than its size can hold (12000000000 more)"},
        {"draco.gltf", "/extensionsRequired/0",
         "the meshes are compressed with KHR_draco_mesh_compression, which tolvaran-convert does "
         "not decode; export them uncompressed"},
        {"meshopt.gltf", "/extensionsRequired/0",
         "the meshes are compressed with EXT_meshopt_compression, which tolvaran-convert does not "
         "decode; export them uncompressed"},
        {"mode-7.gltf", "/meshes/0/primitives/0/mode", "not a mode of glTF 2.0"},
        {"version-1.gltf", "/asset/version", "not glTF 2.0"},
        {"not-json.gltf", "",
         "not JSON: parse error at line 3, column 1: syntax error while parsing value - unexpected "
         "end of input; expected '[', '{', or a literal"},
        {"deep.gltf", "", "JSON nested more than 64 deep"},
        {"chunk-past-end.glb", "byte 612",
         "a chunk of 304 bytes, past the GLB's end (240 bytes left)"},
        {"cut-short.glb", "byte 8", "the header's length 860 is past the file's end (820 bytes)"},
        {"json-chunk-huge.glb", "byte 12",
         "a chunk of 4294967280 bytes, past the GLB's end (840 bytes left)"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = fixture(folder + "bad/" + c.file);
        read_context context;
        // The reader must hand this name back in the error, which is compared below along with the
        // place and the reason.
        context.file = c.file;
        // A refused URI is never read.
        context.beside = [](std::string_view relative) -> std::string {
            // Records the failure and goes on, so the callback still has to return something; the
            // empty bytes let the reader finish and the remaining cases run.
            ADD_FAILURE() << "read " << relative;
            return {};
        };
        diagnostics notes;
        try {
            (void)tolvaran::convert::read_gltf(bytes, context, notes);
            // Reached only when the reader did not throw. The cases named .glb go through
            // read_gltf too and expect byte offsets as their places, so that function has to
            // recognise a GLB by its bytes.
            ADD_FAILURE() << "read without an error";
        } catch (const convert_error& e) {
            EXPECT_EQ(e.file, c.file);
            EXPECT_EQ(e.place, c.place);
            EXPECT_EQ(e.reason, c.reason);
        }
    }
}

// The tool's objects, one per row of the argument sets that writes one.
struct tool_output {
    std::string row;
    std::string bytes;
};
// Rows with a status other than 0 are those where the tool fails, so they have no object to
// convert. The row's name is kept beside the text for the trace of a failure.
std::vector<tool_output> tool_outputs() {
    std::vector<tool_output> out;
    for (const auto& row : tolvaran::testing::argument_sets()) {
        if (row.status != 0) {
            continue;
        }
        const tolvaran::sphere_params params = tolvaran::testing::params_of(row);
        out.push_back({row.name, tolvaran::testing::sphere_text(params)});
    }
    return out;
}

scene read_plg_text(const std::string& bytes) {
    read_context context;
    context.file = "tool.plg";
    diagnostics notes;
    scene model = tolvaran::convert::read_plg(bytes, context, notes);
    // Every scene that these tests hand to a writer has had its materials resolved first; here it
    // also settles the surface values that are compared after the round trip. Warnings of the PLG
    // reader are dropped, as only the glTF side is under test.
    tolvaran::convert::resolve_materials(model, std::nullopt);
    return model;
}

// The same objects: names, vertices, polygons in their order and the
// surface value of each.
void expect_same_objects(const scene& a, const scene& b) {
    // Stops before the second scene is indexed past its end. An ASSERT in a helper leaves only the
    // helper, so the calling test goes on.
    ASSERT_EQ(a.objects.size(), b.objects.size());
    for (std::size_t i = 0; i < a.objects.size(); ++i) {
        const object& x = a.objects[i];
        const object& y = b.objects[i];
        EXPECT_EQ(x.name, y.name);
        // Compared exactly, although glTF stores float32. A coordinate that float32 rounds, such
        // as 0.1, would fail here, so this check suits only models whose coordinates float32 can
        // hold.
        EXPECT_EQ(x.xyz, y.xyz);
        EXPECT_EQ(x.polygon_start, y.polygon_start);
        EXPECT_EQ(x.indices, y.indices);
        ASSERT_EQ(x.polygon_count(), y.polygon_count());
        for (std::size_t p = 0; p < x.polygon_count(); ++p) {
            // The surface values are compared and not the material indices, since a reader may
            // number the same materials in another order.
            ASSERT_EQ(a.materials[x.polygon_material[p]].surface,
                      b.materials[y.polygon_material[p]].surface)
                << "polygon " << p;
        }
    }
}

TEST(GltfRoundTrip, ToolOutputsGoThroughGltfAndGlbAndBackUnchanged) {
    for (const tool_output& output : tool_outputs()) {
        SCOPED_TRACE(output.row);
        const scene model = read_plg_text(output.bytes);
        for (const bool binary : {false, true}) {
            SCOPED_TRACE(binary ? "glb" : "gltf");
            const std::string written = (binary ? tolvaran::convert::write_glb(model, {})
                                                : tolvaran::convert::write_gltf(model, {}))
                                            .bytes;
            read_context context;
            context.file = binary ? "t.glb" : "t.gltf";
            diagnostics notes;
            scene back = binary ? tolvaran::convert::read_glb(written, context, notes)
                                : tolvaran::convert::read_gltf(written, context, notes);
            // Comparing with an empty list, rather than asking whether it is empty, prints the
            // warnings when there are some.
            EXPECT_EQ(notes.warnings, std::vector<std::string>{});
            expect_same_objects(model, back);
            // Written again, the same bytes: a fixed point.
            tolvaran::convert::resolve_materials(back, std::nullopt);
            // The scene that was read back is written in the same container. Names, order,
            // materials and number formatting must all settle on the first pass for the bytes to
            // agree.
            const std::string again = (binary ? tolvaran::convert::write_glb(back, {})
                                              : tolvaran::convert::write_gltf(back, {}))
                                          .bytes;
            // A plain truth check, so a failure does not print two whole files, one of which may
            // be binary.
            EXPECT_TRUE(again == written);
        }
    }
}

// An object of the polygons given, each over its own vertices, painted
// with value 7.
scene polygons_scene(const std::vector<std::vector<std::array<double, 3>>>& polygons) {
    scene model;
    object o;
    o.name = "shape";
    // Asks the scene for the index of a material with this surface value; polygons refer to
    // materials by index, not by value.
    const std::uint32_t paint = model.material_of_surface(7);
    for (const auto& polygon : polygons) {
        for (const auto& p : polygon) {
            // The index is taken before the vertex is added, when the count is just the place the
            // new vertex will get; in the other order it would point one too far. No vertex is
            // shared: two triangles use the indices 0 to 5.
            o.indices.push_back(static_cast<std::uint32_t>(o.vertex_count()));
            o.add_vertex(p[0], p[1], p[2]);
        }
        // Closes the polygon made of the indices added since the last call, so it has to come
        // after the inner loop.
        o.end_polygon(paint);
    }
    model.objects.push_back(std::move(o));
    tolvaran::convert::resolve_materials(model, std::nullopt);
    return model;
}

// The glTF's triangles as a reader without the extras sees them.
scene triangles_of(const std::string& gltf) {
    auto document = nlohmann::json::parse(gltf);
    for (auto& mesh : document["meshes"]) {
        // The writer keeps the original polygons in each mesh's extras, and the reader would
        // rebuild them from there. With the extras gone, only the triangles are left to read.
        mesh.erase("extras");
    }
    read_context context;
    context.file = "t.gltf";
    diagnostics notes;
    return tolvaran::convert::read_gltf(document.dump(), context, notes);
}

// Twice the area of a polygon's projection on z = 0, signed by its turn.
double twice_area(const object& o, std::size_t p) {
    double sum = 0;
    const std::uint32_t begin = o.polygon_start[p];
    const std::size_t n = o.polygon_size(p);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t a = o.indices[begin + k];
        // The remainder joins the last corner to the first, without which the sum would lack the
        // closing edge.
        const std::size_t b = o.indices[begin + (k + 1) % n];
        sum += o.xyz[3 * a] * o.xyz[3 * b + 1] - o.xyz[3 * b] * o.xyz[3 * a + 1];
    }
    return sum;
}

TEST(GltfWriter, PolygonsBecomeTrianglesInsideThemWoundAsThey) {
    struct shape_case {
        const char* name;
        std::vector<std::array<double, 3>> corners;  // in the plane z = 0
    };
    // Both turns and several concave outlines, among them one that starts at its reflex corner, so
    // that the result cannot hang on which corner comes first.
    const shape_case cases[] = {
        {"square", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}},
        {"square clockwise", {{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}}},
        {"hexagon", {{2, 0, 0}, {4, 1, 0}, {4, 3, 0}, {2, 4, 0}, {0, 3, 0}, {0, 1, 0}}},
        // A fan from the first corner would cover the notch.
        {"L", {{0, 0, 0}, {4, 0, 0}, {4, 1, 0}, {1, 1, 0}, {1, 4, 0}, {0, 4, 0}}},
        {"L from its reflex corner",
         {{1, 1, 0}, {1, 4, 0}, {0, 4, 0}, {0, 0, 0}, {4, 0, 0}, {4, 1, 0}}},
        {"arrow", {{0, 0, 0}, {3, 2, 0}, {0, 4, 0}, {1, 2, 0}}},
        {"comb",
         {{0, 0, 0},
          {5, 0, 0},
          {5, 3, 0},
          {4, 3, 0},
          {4, 1, 0},
          {3, 1, 0},
          {3, 3, 0},
          {2, 3, 0},
          {2, 1, 0},
          {1, 1, 0},
          {1, 3, 0},
          {0, 3, 0}}},
    };
    for (const shape_case& c : cases) {
        SCOPED_TRACE(c.name);
        const scene model = polygons_scene({c.corners});
        const scene triangles = triangles_of(tolvaran::convert::write_gltf(model, {}).bytes);
        ASSERT_EQ(triangles.objects.size(), 1U);
        const object& t = triangles.objects[0];
        // A simple polygon of n corners splits into n - 2 triangles: 2 for the square, 4 for the L
        // and 10 for the comb with its 12 corners.
        ASSERT_EQ(t.polygon_count(), c.corners.size() - 2);
        // The frame turned twice: the same coordinates, so the same areas.
        const double polygon = twice_area(model.objects[0], 0);
        double covered = 0;
        for (std::size_t p = 0; p < t.polygon_count(); ++p) {
            const double triangle = twice_area(t, p);
            // The product is positive only if both areas have the same sign and neither is zero,
            // which serves clockwise shapes too. The sum below cannot replace this: a fan from the
            // arrow's first corner gives 12 and -4, which add up to the right 8, and only the sign
            // shows the triangle that lies outside.
            EXPECT_GT(triangle * polygon, 0)
                << "triangle " << p << " turns the other way or is flat";
            covered += triangle;
        }
        // Triangles of one turn that add up to the polygon's area cover it
        // without overlap only if each lies inside it; the notch would add
        // area otherwise.
        EXPECT_EQ(covered, polygon);
    }
}

TEST(GltfWriter, AccessorBoundsAreTheFloat32ValuesWritten) {
    // Coordinates float32 cannot hold, on both sides of zero.
    const scene model =
        polygons_scene({{{0.1, -0.3, 1e-3}, {3.3, 1.0 / 3, -7.7}, {-2.2, 5, 1e7 + 0.5}}});
    const std::string gltf = tolvaran::convert::write_gltf(model, {}).bytes;
    const auto document = nlohmann::json::parse(gltf);
    // The first accessor is taken to be the one with the vertex positions, so a writer that put
    // another accessor in front would need a change here.
    const auto& accessor = document["accessors"][0];
    read_context context;
    context.file = "t.gltf";
    diagnostics notes;
    const scene back = tolvaran::convert::read_gltf(gltf, context, notes);
    const object& o = back.objects[0];
    for (std::size_t axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        double low = 0;
        double high = 0;
        for (std::size_t v = 0; v < o.vertex_count(); ++v) {
            // glTF's frame: z turned round.
            const double value = axis == 2 ? -o.xyz[3 * v + axis] : o.xyz[3 * v + axis];
            // The same index serves both scenes because each corner has its own vertex and the
            // writer keeps their order.
            const double written = model.objects[0].xyz[3 * v + axis];
            // For instance, 1e7 + 0.5 lies between two float32 values that are 1 apart and comes
            // back as 10000000. In glTF's frame that is -10000000, the lower bound for z.
            EXPECT_EQ(o.xyz[3 * v + axis], static_cast<double>(static_cast<float>(written)));
            // The first vertex sets both bounds, so that the zeros they start with never count as
            // a coordinate.
            low = v == 0 ? value : std::min(low, value);
            high = v == 0 ? value : std::max(high, value);
        }
        // The bounds in the JSON must be the rounded values: a bound written from the original
        // double could leave a stored coordinate just outside it.
        EXPECT_EQ(accessor["min"][axis].get<double>(), low);
        EXPECT_EQ(accessor["max"][axis].get<double>(), high);
    }
}

TEST(GltfReader, ExtrasThatDisagreeWithTheTrianglesAreNotTrusted) {
    // A tool that moved the triangles but kept the extras: the triangles
    // are read, not the stale polygons.
    const scene model = polygons_scene({{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}});
    auto document = nlohmann::json::parse(tolvaran::convert::write_gltf(model, {}).bytes);
    // The lambdas capture nothing, so they convert to plain function pointers, and each edit works
    // only on the mesh it is given.
    const struct {
        const char* name;
        void (*edit)(nlohmann::json& mesh);
    } edits[] = {
        {"a corner of another polygon",
         [](nlohmann::json& mesh) { mesh["extras"]["plg_polygons"][0][3] = 1; }},
        {"a polygon more",
         [](nlohmann::json& mesh) {
             // Both lists grow together, so their lengths still agree and the one thing wrong is a
             // polygon that the triangles do not bear out.
             mesh["extras"]["plg_polygons"].push_back({0, 1, 2});
             mesh["extras"]["plg_materials"].push_back(0);
         }},
        {"a material out of range",
         [](nlohmann::json& mesh) { mesh["extras"]["plg_materials"][0] = 5; }},
        {"an index past the vertices",
         [](nlohmann::json& mesh) { mesh["extras"]["plg_polygons"][0][0] = 9; }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        // Each edit gets a fresh copy, so every case has exactly one fault in it.
        auto edited = document;
        e.edit(edited["meshes"][0]);
        read_context context;
        context.file = "t.gltf";
        diagnostics notes;
        const scene back = tolvaran::convert::read_gltf(edited.dump(), context, notes);
        // The square's 4 corners make 2 triangles, whereas its untouched extras describe a single
        // polygon. The edited extras must cost neither an error nor the geometry.
        EXPECT_EQ(back.objects[0].polygon_count(), 2U);
    }
}

TEST(GltfWriter, RefusesACoordinateBeyondFloat32) {
    // The largest float32 is about 3.4e38, so 1e39 is a finite double that would turn into
    // infinity when narrowed.
    const scene model = polygons_scene({{{0, 0, 0}, {1e39, 0, 0}, {0, 1, 0}}});
    for (const bool binary : {false, true}) {
        tolvaran::convert::write_options options;
        // A writer knows no file by itself; the name given here is the one its error has to carry.
        // It is the same for both containers, so the checks below serve both.
        options.file = "out.gltf";
        try {
            (void)(binary ? tolvaran::convert::write_glb(model, options)
                          : tolvaran::convert::write_gltf(model, options));
            // Reached only if the writer returned, which would mean the coordinate was written in
            // some form instead of being refused.
            ADD_FAILURE() << "written";
        } catch (const convert_error& e) {
            EXPECT_EQ(e.file, "out.gltf");
            EXPECT_EQ(e.reason,
                      "object \"shape\": the coordinate 1e+39 is beyond what a glTF's float32 "
                      "holds; scale the model down with --scale or --fit");
        }
    }
}

TEST(GltfFuzzInputs, EverySavedInputReadsOrIsRefusedSoundly) {
    // The fuzz target's seeds and every input it ever found, judged as it
    // judges them (tests/fuzz/fuzz_gltf.cpp).
    for (const char* saved : {"gltf-corpus", "gltf-regressions"}) {
        const auto path = std::filesystem::path(TOLVARAN_SOURCE_DIR) / "tests/fuzz" / saved;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            // The .keep entry is no saved input, and subfolders are not searched, so an input has
            // to lie directly in one of the two folders.
            if (!entry.is_regular_file() || entry.path().filename() == ".keep") {
                continue;
            }
            // Binary mode and the stream buffer iterators hand over each byte as it is; formatted
            // reading would skip whitespace, and the saved input would no longer be the one that
            // was found.
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                                  std::istreambuf_iterator<char>()};
            EXPECT_EQ(tolvaran::testing::judge_gltf_input(bytes.data(), bytes.size()), "")
                << entry.path();
        }
    }
}

}  // namespace
