// The command in-process: its option table drawn into --help, its exit
// statuses by class, formats from the extensions or --from/--to, the
// summary and the JSON report, and no output left behind on an error.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "convert/convert_test_helpers.hpp"
#include "convert/run_convert.hpp"
#include "helpers/helpers.hpp"
#include "helpers/option_places.hpp"
#include "table_row.hpp"

namespace {

using namespace tolvaran::testing;

// Gives the path and not the bytes, unlike convert_fixture, because the command opens its input
// itself.
std::string fixture_path(const std::string& name) {
    return std::string(TOLVARAN_CONVERT_FIXTURES) + "/" + name;
}

TEST(ConvertCommand, HelpShowsEveryOptionOfTheTableAndEveryFormat) {
    const command_result got = run_convert_command({"--help"});
    EXPECT_EQ(got.status, 0);
    for (const tolvaran::convert::option_row& row : tolvaran::convert::convert_options()) {
        // An option that takes a value is looked for together with its placeholder, and a switch
        // by its name alone.
        std::string shown =
            std::string(row.name) + (row.value.empty() ? "" : " " + std::string(row.value));
        // The two spaces before and the one after pin the whole entry, so a longer option that
        // merely begins with the same name does not satisfy the search.
        EXPECT_NE(got.out.find("  " + shown + " "), std::string::npos) << row.name;
        EXPECT_NE(got.out.find(std::string(row.meaning)), std::string::npos) << row.name;
    }
    for (const tolvaran::convert::format& f : tolvaran::convert::formats()) {
        EXPECT_NE(got.out.find("  " + std::string(f.name) + " "), std::string::npos) << f.name;
    }
    EXPECT_EQ(run_convert_command({"--version"}).out, "tolvaran-convert " TOLVARAN_VERSION "\n");
}

// One wrong command line and the complete text expected on standard error, final newline included.
struct usage_case {
    std::vector<std::string> args;
    std::string err;
};

TEST(ConvertCommand, AWrongCommandLineExitsWithStatusTwo) {
    // The test creates none of the files named here. A wrong command line has to be found before a
    // file is opened, or a missing a.obj would end in convert_io instead. The numeric rows sit at
    // the edges of their ranges: 0 for a number that must be greater than 0, 10 where 9 is the
    // largest, and 0x10000, which is 65536, one past 65535. Adding a format changes the "known:"
    // list in four of the rows.
    const std::vector<usage_case> cases{
        {{}, "tolvaran-convert: needs INPUT and OUTPUT (tolvaran-convert --help says how)\n"},
        {{"a.obj"},
         "tolvaran-convert: needs INPUT and OUTPUT (tolvaran-convert --help says how)\n"},
        {{"--frob", "a.obj", "b.plg"},
         "tolvaran-convert: unknown option '--frob' (tolvaran-convert --help lists the "
         "options)\n"},
        {{"a.obj", "b.plg", "--fit"},
         "tolvaran-convert: --fit needs a value (tolvaran-convert --help lists the options)\n"},
        {{"--fit", "0", "a.obj", "b.plg"},
         "tolvaran-convert: --fit needs a finite number greater than 0 (got '0')\n"},
        {{"--scale=nan", "a.obj", "b.plg"},
         "tolvaran-convert: --scale needs a finite number greater than 0 (got 'nan')\n"},
        {{"--decimals", "10", "a.obj", "b.plg"},
         "tolvaran-convert: --decimals needs a whole number from 0 to 9 (got '10')\n"},
        {{"--surface", "0x10000", "a.obj", "b.plg"},
         "tolvaran-convert: --surface needs a value from -32768 to 65535 or 0x0000 to 0xFFFF (got "
         "'0x10000')\n"},
        {{"a.3ds", "b.plg"},
         "tolvaran-convert: cannot tell the format of 'a.3ds' from its extension: give --from "
         "FORMAT "
         "(known: plg, obj, stl, ply, gltf, glb)\n"},
        {{"-", "b.plg"},
         "tolvaran-convert: cannot tell the format of '-' from its extension: give --from FORMAT "
         "(known: plg, obj, stl, ply, gltf, glb)\n"},
        {{"--to", "fbx", "a.obj", "-"},
         "tolvaran-convert: unknown format 'fbx' (known: plg, obj, stl, ply, gltf, glb)\n"},
    };
    for (const usage_case& c : cases) {
        std::string label;
        for (const std::string& a : c.args) {
            label += a + " ";
        }
        table_row(label, [&] {
            const command_result got = run_convert_command(c.args);
            EXPECT_EQ(got.status, tolvaran::convert::convert_usage);
            // Compared whole, so a second message or a summary line after the first would fail
            // too.
            EXPECT_EQ(got.err, c.err);
            EXPECT_EQ(got.out, "");
        });
    }
}

TEST(ConvertCommand, ConvertsAndSummarisesEachObject) {
    const scratch_dir scratch;
    const command_result got =
        run_convert_command({fixture_path("two_objects.obj"), scratch.file("two.plg")});
    EXPECT_EQ(got.status, 0);
    // The summary goes to standard error, one line per object in the order of the input, which
    // leaves standard output free for a converted file.
    EXPECT_EQ(got.err,
              "tolvaran-convert: first: 8 vertices, 6 polygons, faces outward\n"
              "tolvaran-convert: second: 8 vertices, 6 polygons, faces outward\n");
    // The in-memory writer test compares with this same golden file, so the command and
    // convert_bytes must give the same bytes. read_file gives an optional: if no output was
    // written, the comparison fails without dereferencing it.
    EXPECT_EQ(read_file(scratch.file("two.plg")), convert_fixture("golden/two_objects.obj.plg"));
}

TEST(ConvertCommand, JsonReportsEachObject) {
    const scratch_dir scratch;
    const command_result got =
        run_convert_command({"--json", fixture_path("cube_ascii.stl"), scratch.file("cube.plg")});
    EXPECT_EQ(got.status, 0);
    // A path as a JSON string: Windows' separators escaped.
    const auto json_path = [](std::string path) {
        // Each backslash found gets a second one in front, and the search resumes two places on,
        // past both. For a\b the match is at 1, the text becomes a\\b, and the search goes on from
        // 3; resuming at 2 would find the backslash just moved and never end.
        for (std::size_t at = path.find('\\'); at != std::string::npos;
             at = path.find('\\', at + 2)) {
            path.insert(at, 1, '\\');
        }
        return path;
    };
    // The whole report is compared, so the order of its keys counts. The STL's 12 triangles have
    // 36 corners of their own; 8 distinct vertices remain, hence 28 merged.
    EXPECT_EQ(
        got.err,
        "{\"input\":\"" + json_path(fixture_path("cube_ascii.stl")) + "\",\"output\":\"" +
            json_path(scratch.file("cube.plg")) +
            "\",\"from\":\"stl\",\"to\":\"plg\",\"objects\":[{\"name\":\"cube\",\"vertices\":8,"
            "\"polygons\":12,\"faces\":\"outward\",\"mergedVertices\":28,\"droppedPolygons\":0}],"
            "\"warnings\":[]}\n");
}

TEST(ConvertCommand, StandardInputAndOutputNeedFromAndTo) {
    const scratch_dir scratch;
    write_file(scratch.file("in.plg"), convert_fixture("two.plg"));
    // The input's format comes from its .plg extension, but "-" has no extension to go by, so the
    // output's format has to be given with --to.
    const command_result got = run_convert_command({"--to", "obj", scratch.file("in.plg"), "-"});
    EXPECT_EQ(got.status, 0);
    // No MTL beside standard output: the material names keep the values.
    EXPECT_EQ(got.out.find("mtllib"), std::string::npos);
    EXPECT_NE(got.out.find("usemtl plg_0x110A\n"), std::string::npos);
}

// A refused input writes nothing: an existing output is kept, a new one is
// not left behind.
TEST(ConvertCommand, BadInputExitsWithStatusOneAndWritesNothing) {
    const scratch_dir scratch;
    write_file(scratch.file("kept.plg"), "before");
    const std::string bad = fixture_path("bad/obj_nan.obj");
    // The output exists before the run, so this half shows that a refusal comes before the file is
    // opened for writing: opening it first would have emptied it.
    const command_result kept = run_convert_command({bad, scratch.file("kept.plg")});
    EXPECT_EQ(kept.status, tolvaran::convert::convert_bad_input);
    EXPECT_EQ(kept.err, "tolvaran-convert: " + bad +
                            ": line 2: a coordinate is not a finite number: 'nan'\n");
    EXPECT_EQ(read_file(scratch.file("kept.plg")), "before");
    // OBJ as the output format, since it can put a second file, the MTL, beside the first; neither
    // may appear.
    const command_result fresh = run_convert_command({bad, scratch.file("new.obj")});
    EXPECT_EQ(fresh.status, tolvaran::convert::convert_bad_input);
    EXPECT_FALSE(read_file(scratch.file("new.obj")));
    EXPECT_FALSE(read_file(scratch.file("new.mtl")));
}

TEST(ConvertCommand, AFileThatCannotBeReadOrWrittenExitsWithStatusThree) {
    const scratch_dir scratch;
    const command_result missing =
        run_convert_command({scratch.file("none.obj"), scratch.file("a.plg")});
    EXPECT_EQ(missing.status, tolvaran::convert::convert_io);
    // The path is followed by the system's own reason, so the expected text rests on how the
    // platform words a missing file.
    EXPECT_EQ(missing.err, "tolvaran-convert: cannot read " + scratch.file("none.obj") +
                               ": No such file or directory\n");
    // The input is a good fixture, so the failure can only come from the output, whose folders do
    // not exist. The status alone is checked here.
    const command_result unwritable =
        run_convert_command({fixture_path("cube_outward.obj"), scratch.file("no/such/folder.plg")});
    EXPECT_EQ(unwritable.status, tolvaran::convert::convert_io);
}

// An MTL outside the input's folder is never read: the colours then come
// from the material names alone, with a warning.
TEST(ConvertCommand, AMaterialLibraryOutsideTheFolderIsNotRead) {
    const scratch_dir scratch;
    write_file(scratch.file("a.obj"),
               "mtllib ../secret.mtl\nv 0 0 0\nv 10 0 0\nv 0 10 0\nusemtl plg_0x1234\nf 1 2 3\n");
    // A refused library is no error: the conversion goes on and the status stays 0.
    const command_result got = run_convert_command({scratch.file("a.obj"), scratch.file("a.plg")});
    EXPECT_EQ(got.status, 0);
    // The message must say that the path was refused. The test makes no such file, so a mere "no
    // such file" would mean the converter had gone looking for it.
    EXPECT_NE(got.err.find(
                  "warning: ../secret.mtl: refused: '../secret.mtl' is outside the input's folder"),
              std::string::npos)
        << got.err;
    // The value comes from the material name plg_0x1234: 0x1234 is 4660 in decimal. The 3 is the
    // count of vertices, and the OBJ's indices 1 2 3, counted from one, become 0 1 2.
    EXPECT_NE(read_file(scratch.file("a.plg"))->find("4660 3 0 1 2\r\n"), std::string::npos);
}

}  // namespace

namespace {

using namespace tolvaran::testing;

// The manual's SYNOPSIS and OPTIONS and --help agree with the option table,
// as the checker's do (helpers/option_places.hpp): a row left out of one,
// or an option one names that the table has not, fails naming both.
TEST(ConvertCommand, TheManualAndHelpAgreeWithTheOptionTable) {
    const std::optional<std::string> page =
        read_file(std::string(TOLVARAN_SOURCE_DIR) + "/man/tolvaran-convert.1");
    // Stops the test if the page cannot be read, as it is dereferenced just below.
    ASSERT_TRUE(page);
    std::vector<std::string> faults =
        manual_faults("man/tolvaran-convert.1", *page, tolvaran::convert::convert_options());
    const std::vector<std::string> help =
        help_faults("tolvaran-convert --help", run_convert_command({"--help"}).out,
                    tolvaran::convert::convert_options());
    // Faults of both places go into one list, so a single run shows all that has to be brought
    // into line after an option changes.
    faults.insert(faults.end(), help.begin(), help.end());
    std::string text;
    for (const std::string& fault : faults) {
        text += fault + "\n";
    }
    // Comparing the joined text with an empty string, and not just testing the list for emptiness,
    // makes a failure print each fault on its own line.
    EXPECT_EQ(text, "");
}

}  // namespace
