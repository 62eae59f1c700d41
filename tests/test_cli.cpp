// End-to-end runs of the built executable: console text, exit status and the
// file it leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/run.hpp"
#include "support.hpp"

namespace {

using tolvaran::testing::crlf_lines;
using tolvaran::testing::read_file;
using tolvaran::testing::run_tool;
using tolvaran::testing::scratch_dir;
using tolvaran::testing::write_file;

const std::string usage =
    "Command line should be ... \n"
    "tolvaran <filename> objname radius lng lat color\n"
    "for example...\n"
    "tolvaran  ball.plg     ball    300  30  15    10\n";
const std::string banner = "Tolvaran 1.0 by Dremmick\n";
const std::string zero_stop = "Floating point error: Divide by 0.\nAbnormal program termination\n";

std::string fixture(const std::string& name) {
    return read_file(std::string(TOLVARAN_FIXTURES) + "/" + name);
}

TEST(Cli, TooFewArgumentsShowTheUsageAndTouchNothing) {
    scratch_dir dir;
    const std::string path = dir.file("ball.plg");
    const std::vector<std::vector<std::string>> argument_sets = {
        {}, {path}, {path, "ball", "300", "30", "15"}};
    for (const auto& args : argument_sets) {
        const auto result = run_tool(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, usage);
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(Cli, GoldenObjects) {
    struct golden_case {
        std::vector<std::string> args;  // after the file name
        const char* fixture;
    };
    const golden_case cases[] = {
        {{"cap", "100", "4", "3", "7"}, "cap.plg"},
        {{"ball", "300", "30", "15", "10"}, "ball.plg"},
        // Arguments past the sixth are ignored.
        {{"ball", "300", "30", "15", "10", "extra", "-v"}, "ball.plg"},
        // Conversion stops at the first non-digit.
        {{"ball", "300abc", " 30", "+15", "10.9"}, "ball.plg"},
    };
    for (const auto& c : cases) {
        scratch_dir dir;
        const std::string path = dir.file("out.plg");
        write_file(path, std::string(5000, 'x'));  // an existing file is truncated
        std::vector<std::string> args{path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = run_tool(args);
        EXPECT_EQ(result.status, 0) << c.fixture;
        EXPECT_EQ(result.out, banner);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(read_file(path) == fixture(c.fixture)) << c.fixture << " differs";
    }
}

TEST(Cli, UsageExampleCarriesTheKnownValues) {
    // Values of the usage example known independently of the fixture.
    const auto lines = crlf_lines(fixture("ball.plg"));
    ASSERT_EQ(lines.size(), 882U);
    EXPECT_EQ(lines[3], "ball 422 450");
    EXPECT_EQ(lines[7], "62 6 0 \t #0");
    EXPECT_EQ(lines[7 + 420], "0 600 0 \t #420");
    EXPECT_EQ(lines[7 + 421], "0 0 0     \t #421");
    EXPECT_EQ(lines[881 - 30], "10 4 360 390 419 389");
    EXPECT_EQ(lines[881], "10 3 420 419 390");
}

TEST(Cli, RadiusThatReadsAsZeroPutsEveryVertexAtTheOrigin) {
    scratch_dir dir;
    const std::string path = dir.file("dot.plg");
    const auto result = run_tool({path, "dot", "abc", "5", "4", "1"});
    EXPECT_EQ(result.status, 0);
    const auto lines = crlf_lines(read_file(path));
    ASSERT_EQ(lines.size(), 7U + 17U + 3U + 20U);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(lines[7 + static_cast<std::size_t>(i)], "0 0 0 \t #" + std::to_string(i));
    }
    EXPECT_EQ(lines[7 + 15], "0 0 0 \t #15");
    EXPECT_EQ(lines[7 + 16], "0 0 0     \t #16");
}

TEST(Cli, ZeroCountStopsWithAnEmptyFile) {
    const std::vector<std::vector<std::string>> argument_sets = {
        {"ball", "300", "30", "0", "10"},
        {"ball", "300", "30", "x", "10"},
        {"ball", "300", "30", "65536", "10"},
        {"ball", "300", "0", "15", "10"},
        {"ball", "300", "", "", "10"},
        // The zero stop comes first whatever the other arguments are.
        {"#bad name", "20000", "0", "-1", "10"},
    };
    for (const auto& args : argument_sets) {
        scratch_dir dir;
        const std::string path = dir.file("ball.plg");
        write_file(path, "old content");
        std::vector<std::string> full{path};
        full.insert(full.end(), args.begin(), args.end());
        const auto result = run_tool(full);
        EXPECT_EQ(result.status, 3) << args[2] << " " << args[3];
        EXPECT_EQ(result.out, banner);
        EXPECT_EQ(result.err, zero_stop);
        EXPECT_EQ(read_file(path), "");
    }
}

TEST(Cli, InconsistentArgumentsAreRefusedBeforeTheFileIsTouched) {
    struct refusal {
        std::vector<std::string> args;  // after the file name
        std::string message;
    };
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
        {{"", "300", "30", "15", "7"}, "tolvaran: objname must not be empty\n"},
        {{"my ball", "300", "30", "15", "7"},
         "tolvaran: objname must not contain blanks or control characters\n"},
        {{"ball\r", "300", "30", "15", "7"},
         "tolvaran: objname must not contain blanks or control characters\n"},
        {{"#ball", "300", "30", "15", "7"}, "tolvaran: objname must not begin with '#'\n"},
    };
    for (const auto& c : cases) {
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
    }
}

TEST(Cli, OutputFileFailuresNameTheFileAndTheReason) {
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
        for (const char* lat : {"3", "181"}) {  // the smallest error surfaces only at close
            const auto result = run_tool({c.path, "ball", "300", "181", lat, "7"});
            EXPECT_EQ(result.status, 1) << c.path;
            EXPECT_EQ(result.out, banner);
            EXPECT_EQ(result.err, c.message);
        }
    }
}

TEST(Cli, AReaderThatGoesAwayIsAFailedWrite) {
    // The output file is this process's standard output, a pipe nobody reads.
    for (const char* lat : {"3", "181"}) {
        const auto result = run_tool({"/dev/stdout", "ball", "300", "181", lat, "7"},
                                     tolvaran::testing::stdout_kind::broken_pipe);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "tolvaran: cannot write '/dev/stdout': Broken pipe\n");
    }
}

TEST(Cli, LostStandardOutputIsReportedAfterTheObjectIsWritten) {
    scratch_dir dir;
    const std::string path = dir.file("ball.plg");
    const auto result =
        run_tool({path, "ball", "300", "30", "15", "10"}, tolvaran::testing::stdout_kind::closed);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tolvaran: cannot write standard output: Bad file descriptor\n");
    EXPECT_TRUE(read_file(path) == fixture("ball.plg"));
}

TEST(Cli, LostStandardOutputIsReported) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    const char* argv[] = {"tolvaran"};
    EXPECT_EQ(tolvaran::run(1, argv, full, err), 1);
    std::rewind(err);
    char line[200] = {};
    ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
    EXPECT_STREQ(line, "tolvaran: cannot write standard output: No space left on device\n");
    std::fclose(err);
    std::fclose(full);
}

}  // namespace
