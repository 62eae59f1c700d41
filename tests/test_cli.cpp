// End-to-end runs of the built executable: console text, exit status and the
// file it leaves behind, for the golden objects, the stops and the refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli_expectations.hpp"
#include "helpers/child.hpp"
#include "helpers/helpers.hpp"
#include "helpers/plain_model.hpp"
#include "table_row.hpp"

namespace {

// The helpers and expectations every table here uses.
using namespace tolvaran::testing;

// Six arguments make a full call, the file name and the five that the golden rows add, so anything
// less must end with the usage text on standard output, status 0 and no file.
TEST(Cli, TooFewArgumentsShowTheUsageAndTouchNothing) {
    scratch_dir dir;
    const std::string path = dir.file("ball.plg");
    // The sets hold 0, 1 and 5 arguments. The last is one short of a full call, so it pins the
    // boundary.
    const std::vector<std::vector<std::string>> argument_sets = {
        {}, {path}, {path, "ball", "300", "30", "15"}};
    for (const auto& args : argument_sets) {
        table_row(std::to_string(args.size()) + " arguments", [&] {
            const auto result = run_tool(args);
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.out, usage);
            EXPECT_EQ(result.err, "");
            EXPECT_FALSE(std::filesystem::exists(path));
        });
    }
}

TEST(Cli, GoldenObjects) {
    struct golden_case {
        std::vector<std::string> args;  // after the file name
        const char* fixture;
    };
    // Three rows share ball.plg, so the odd spellings must give the very bytes of the plain one:
    // "300abc" reads as 300, " 30" as 30, "+15" as 15 and "10.9" as 10.
    const golden_case cases[] = {
        {{"cap", "100", "4", "3", "7"}, "cap.plg"},
        {{"ball", "300", "30", "15", "10"}, "ball.plg"},
        // Arguments past the sixth are ignored.
        {{"ball", "300", "30", "15", "10", "extra", "-v"}, "ball.plg"},
        // Conversion stops at the first non-digit.
        {{"ball", "300abc", " 30", "+15", "10.9"}, "ball.plg"},
    };
    for (const auto& c : cases) {
        table_row(std::string(c.fixture) + " from " + std::to_string(c.args.size()) + " arguments",
                  [&] {
                      scratch_dir dir;
                      const std::string path = dir.file("out.plg");
                      // Without truncation, an object shorter than 5000 bytes would keep a tail of
                      // x and differ from its fixture.
                      write_file(path, std::string(5000, 'x'));  // an existing file is truncated
                      std::vector<std::string> args{path};
                      args.insert(args.end(), c.args.begin(), c.args.end());
                      const auto result = run_tool(args);
                      EXPECT_EQ(result.status, 0) << c.fixture;
                      EXPECT_EQ(result.out, banner);
                      EXPECT_EQ(result.err, "");
                      // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files
                      // whole. A file that could not be read holds no value and so compares
                      // unequal.
                      EXPECT_TRUE(read_file(path) == fixture(c.fixture)) << c.fixture << " differs";
                  });
    }
}

TEST(Cli, UsageExampleCarriesTheKnownValues) {
    // Values of the usage example known independently of the fixture.
    const std::string text = fixture("ball.plg");
    const auto all_lines = crlf_lines(text);
    // The lines are dereferenced next, so the test has to end here if there are none.
    ASSERT_TRUE(all_lines);
    const auto& lines = *all_lines;
    // With lng 30 and lat 15 there are 14 rings of 30 vertices plus two poles, 30 * 14 + 2 = 422,
    // and 30 * 15 = 450 polygons.
    const plg_layout at = plain_plg_layout(422, 450);
    ASSERT_EQ(lines.size(), at.line_count);
    EXPECT_EQ(lines[at.object_line], "ball 422 450");
    EXPECT_EQ(lines[at.first_vertex_line], "62 6 0 \t #0");
    // Vertices 0 to 419 are the rings, 420 is the pole at twice the radius (600) and 421 is the
    // pole at the origin. The last vertex line has wider padding before its tab, and the
    // comparison is exact about it.
    EXPECT_EQ(lines[at.first_vertex_line + 420], "0 600 0 \t #420");
    EXPECT_EQ(lines[at.first_vertex_line + 421], "0 0 0     \t #421");
    EXPECT_EQ(lines[at.first_polygon_line], "10 3 421 1 0");
    // The last 30 polygons are the triangles around pole 420, so this is the last four-sided one.
    // It closes the band between the rings starting at 360 and 390 by joining their last vertices,
    // 389 and 419, back to their first.
    EXPECT_EQ(lines[at.line_count - 1 - 30], "10 4 360 390 419 389");
    EXPECT_EQ(lines[at.line_count - 1], "10 3 420 419 390");
}

TEST(Cli, RadiusThatReadsAsZeroPutsEveryVertexAtTheOrigin) {
    scratch_dir dir;
    const std::string path = dir.file("dot.plg");
    // "abc" has no leading digits, so the radius is 0. That is a valid radius, unlike a zero lng
    // or lat, and the run still writes a full object.
    const auto result = run_tool({path, "dot", "abc", "5", "4", "1"});
    EXPECT_EQ(result.status, 0);
    const std::string text = read_file(path).value_or("");
    const auto all_lines = crlf_lines(text);
    ASSERT_TRUE(all_lines);
    const auto& lines = *all_lines;
    // Lng 5 and lat 4 give 5 * 3 + 2 = 17 vertices and 5 * 4 = 20 polygons.
    const plg_layout at = plain_plg_layout(17, 20);
    ASSERT_EQ(lines.size(), at.line_count);
    EXPECT_EQ(lines[at.object_line], "dot 17 20");
    // Indices 0 to 14 are the three rings and 15 is the opposite pole. Index 16 is checked apart
    // because its padding differs. The exact text would also reject a coordinate printed as -0.
    for (std::size_t i = 0; i < 16; ++i) {  // the rings and the opposite pole
        EXPECT_EQ(lines[at.first_vertex_line + i], "0 0 0 \t #" + std::to_string(i));
    }
    EXPECT_EQ(lines[at.first_vertex_line + 16], "0 0 0     \t #16");
}

// The zero stop writes nothing: an absent file is created empty, and an
// existing one, or the file a link names, keeps every byte and its mode.
TEST(Cli, ZeroCountStopsAndKeepsAnExistingFile) {
    // Each set starts after the file name, so index 2 is lng and index 3 is lat. A count is zero
    // after conversion, not by spelling: "x" has no digits and "65536" wraps to 0. In the last set
    // the name, the radius 20000 and lat -1 would each be refused with status 2, so status 3
    // proves the order of the checks.
    const std::vector<std::vector<std::string>> argument_sets = {
        {"ball", "300", "30", "0", "10"},
        {"ball", "300", "30", "x", "10"},
        {"ball", "300", "30", "65536", "10"},
        {"ball", "300", "0", "15", "10"},
        {"ball", "300", "", "", "10"},
        // The zero stop comes first whatever the other arguments are.
        {"#bad name", "20000", "0", "-1", "10"},
    };
    enum class before { absent, file, link_to_file, dangling_link };
    const std::pair<before, const char*> file_states[] = {
        {before::absent, "no file"},
        {before::file, "an existing file"},
        {before::link_to_file, "a link to an existing file"},
        {before::dangling_link, "a link to no file"},
    };
    for (const auto& args : argument_sets) {
        for (const auto& file_state : file_states) {
            // Named copies: a lambda may not capture a structured binding
            // in every compiler this builds with.
            const before state = file_state.first;
            table_row("lng '" + args[2] + "' lat '" + args[3] + "', " + file_state.second, [&] {
                // Each pairing of arguments and file state gets its own folder, so a file or link
                // made for one row cannot alter the next.
                scratch_dir dir;
                const std::string path = dir.file("ball.plg");
                const std::string target = dir.file("target.plg");
                if (state == before::file || state == before::link_to_file) {
                    const std::string& real = state == before::file ? path : target;
                    write_file(real, "old content");
                    // Mode 0604 is one that a newly created file is unlikely to get, so replacing
                    // the file instead of leaving it alone would show. A failed assertion here
                    // leaves only the lambda, and the other rows still run.
                    ASSERT_EQ(::chmod(real.c_str(), 0604), 0);
                }
                if (state == before::link_to_file || state == before::dangling_link) {
                    std::filesystem::create_symlink(target, path);
                }
                std::vector<std::string> full{path};
                full.insert(full.end(), args.begin(), args.end());
                const auto result = run_tool(full);
                EXPECT_EQ(result.status, 3);
                EXPECT_EQ(result.out, banner);
                EXPECT_EQ(result.err, zero_stop);
                switch (state) {
                case before::absent:
                    check_file_after(path, {""});
                    break;
                case before::file:
                case before::link_to_file:
                    check_file_after(path, {.content = "old content", .mode = 0604});
                    break;
                // The check is on the target, not the link: had the run replaced the link with a
                // new file, the target would still be absent.
                case before::dangling_link:
                    // The link's file is made, as any run makes it.
                    check_file_after(target, {""});
                    break;
                }
            });
        }
    }
    // Where no file can be made, the run says so as any other run does.
    scratch_dir dir;
    const std::string path = dir.file("no/such/ball.plg");
    // Lat is 0 here too, yet the status is 1 and not 3, so failing to create the file takes
    // precedence over the zero stop.
    const auto result = run_tool({path, "ball", "300", "30", "0", "10"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, banner);
    EXPECT_EQ(result.err, "tolvaran: cannot create '" + path + "': No such file or directory\n");
}

// Unlike the zero stop, which leaves an absent file created and empty, a refusal must come before
// the file is opened at all.
TEST(Cli, InconsistentArgumentsAreRefusedBeforeTheFileIsTouched) {
    struct refusal {
        std::vector<std::string> args;  // after the file name
        std::string message;
    };
    // Several rows sit just past a limit: lat 1, radius 16384. Lng 200 with lat 200 gives 200 *
    // 199 + 2 = 39802 vertices. Lng 182 with lat 181 gives only 182 * 180 + 2 = 32762 vertices,
    // within 32767, so its 182 * 181 = 32942 polygons alone cause the refusal. Control characters
    // in a name must come back as shell-style escapes, not as raw bytes.
    const refusal cases[] = {
        {{"ball", "300", "4", "1", "7"}, "tolvaran: lat must be at least 2 (got 1)\n"},
        {{"ball", "300", "4", "-3", "7"}, "tolvaran: lat must be at least 2 (got -3)\n"},
        {{"ball", "300", "-4", "3", "7"}, "tolvaran: lng must be at least 1 (got -4)\n"},
        {{"ball", "16384", "4", "3", "7"},
         "tolvaran: radius must be between -16383 and 16383 (got 16384)\n"},
        {{"ball", "300", "200", "200", "7"},
         "tolvaran: lat 200 and lng 200 give 39802 vertices, more than 32767\n"},
        {{"ball", "300", "182", "181", "7"},
         "tolvaran: lat 181 and lng 182 give 32942 polygons, more than 32767\n"},
        {{"", "300", "30", "15", "7"}, "tolvaran: objname must not be empty (got '')\n"},
        {{"my ball", "300", "30", "15", "7"},
         "tolvaran: objname must not contain blanks or control characters (got 'my ball')\n"},
        {{"ball\r", "300", "30", "15", "7"},
         "tolvaran: objname must not contain blanks or control characters (got 'ball'$'\\r')\n"},
        {{"\x1b[2J", "300", "30", "15", "7"},
         "tolvaran: objname must not contain blanks or control characters (got $'\\033''[2J')\n"},
        {{"#ball", "300", "30", "15", "7"},
         "tolvaran: objname must not begin with '#' (got '#ball')\n"},
    };
    for (const auto& c : cases) {
        table_row(c.message, [&] {
            scratch_dir dir;
            const std::string path = dir.file("ball.plg");
            write_file(path, "old content");
            std::vector<std::string> args{path};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const auto result = run_tool(args);
            EXPECT_EQ(result.status, 2) << c.message;
            EXPECT_EQ(result.out, banner);
            EXPECT_EQ(result.err, c.message);
            EXPECT_EQ(read_file(path), "old content");
            // A refused run never creates the file either.
            const std::string fresh = dir.file("fresh.plg");
            args[0] = fresh;
            EXPECT_EQ(run_tool(args).status, 2);
            EXPECT_FALSE(std::filesystem::exists(fresh));
        });
    }
}

TEST(Cli, OutputFileFailuresNameTheFileAndTheReason) {
    // The rows can share one folder because none of them can leave a file in it.
    scratch_dir dir;
    struct failure_case {
        std::string path;
        std::string message;
    };
    const failure_case cases[] = {
        {dir.file("no/such/ball.plg"), "tolvaran: cannot create '" + dir.file("no/such/ball.plg") +
                                           "': No such file or directory\n"},
        {dir.path().string(),
         "tolvaran: cannot create '" + dir.path().string() + "': Is a directory\n"},
        {"/dev/full", "tolvaran: cannot write '/dev/full': No space left on device\n"},
    };
    for (const auto& c : cases) {
        table_row(c.path, [&] {
            // With lng 181, lat 181 gives 181 * 180 + 2 = 32582 vertices and 181 * 181 = 32761
            // polygons, just inside the limit of 32767. It is therefore not refused and has far
            // more text to write than lat 3, yet both must report the same message and status.
            for (const char* lat : {"3", "181"}) {  // the smallest error surfaces only at close
                const auto result = run_tool({c.path, "ball", "300", "181", lat, "7"});
                EXPECT_EQ(result.status, 1) << c.path;
                EXPECT_EQ(result.out, banner);
                EXPECT_EQ(result.err, c.message);
            }
        });
    }
}

}  // namespace
