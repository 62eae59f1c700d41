// End-to-end runs of the built executable: console text, exit status and the
// file it leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/run.hpp"
#include "helpers/child.hpp"
#include "helpers/helpers.hpp"
#include "table_row.hpp"

namespace {

using tolvaran::testing::crlf_lines;
using tolvaran::testing::fixture;
using tolvaran::testing::read_file;
using tolvaran::testing::run_tool;
using tolvaran::testing::scratch_dir;
using tolvaran::testing::table_row;
using tolvaran::testing::write_file;

const std::string usage =
    "Command line should be ... \n"
    "tolvaran <filename> objname radius lng lat color\n"
    "for example...\n"
    "tolvaran  ball.plg     ball    300  30  15    10\n";
const std::string banner = "Tolvaran 1.0 by Dremmick\n";
#if defined(TOLVARAN_SANITIZED)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

const std::string zero_stop = "Floating point error: Divide by 0.\nAbnormal program termination\n";

TEST(Cli, TooFewArgumentsShowTheUsageAndTouchNothing) {
    scratch_dir dir;
    const std::string path = dir.file("ball.plg");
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
                      write_file(path, std::string(5000, 'x'));  // an existing file is truncated
                      std::vector<std::string> args{path};
                      args.insert(args.end(), c.args.begin(), c.args.end());
                      const auto result = run_tool(args);
                      EXPECT_EQ(result.status, 0) << c.fixture;
                      EXPECT_EQ(result.out, banner);
                      EXPECT_EQ(result.err, "");
                      EXPECT_TRUE(read_file(path) == fixture(c.fixture)) << c.fixture << " differs";
                  });
    }
}

TEST(Cli, UsageExampleCarriesTheKnownValues) {
    // Values of the usage example known independently of the fixture.
    const std::string text = fixture("ball.plg");
    const auto all_lines = crlf_lines(text);
    ASSERT_TRUE(all_lines);
    const auto& lines = *all_lines;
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
    const std::string text = read_file(path).value_or("");
    const auto all_lines = crlf_lines(text);
    ASSERT_TRUE(all_lines);
    const auto& lines = *all_lines;
    ASSERT_EQ(lines.size(), 7U + 17U + 3U + 20U);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(lines[7 + static_cast<std::size_t>(i)], "0 0 0 \t #" + std::to_string(i));
    }
    EXPECT_EQ(lines[7 + 15], "0 0 0 \t #15");
    EXPECT_EQ(lines[7 + 16], "0 0 0     \t #16");
}

// What the output file must be after a run.
struct expected_file {
    std::optional<std::string> content{};  // these bytes; nothing: not checked
    bool absent = false;                   // no file at all
    int mode = -1;                         // its permission bits; -1: not checked
};

void check_file_after(const std::string& path, const expected_file& after) {
    if (after.content) {
        EXPECT_TRUE(read_file(path) == *after.content) << "the file differs";
    }
    if (after.absent) {
        EXPECT_FALSE(std::filesystem::exists(path)) << "a failed run left a file";
    }
    if (after.mode >= 0) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777U, static_cast<unsigned>(after.mode));
    }
}

// The zero stop writes nothing: an absent file is created empty, and an
// existing one, or the file a link names, keeps every byte and its mode.
TEST(Cli, ZeroCountStopsAndKeepsAnExistingFile) {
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
                scratch_dir dir;
                const std::string path = dir.file("ball.plg");
                const std::string target = dir.file("target.plg");
                if (state == before::file || state == before::link_to_file) {
                    const std::string& real = state == before::file ? path : target;
                    write_file(real, "old content");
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
                    check_file_after(path, {"old content", false, 0604});
                    break;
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
    const auto result = run_tool({path, "ball", "300", "30", "0", "10"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, banner);
    EXPECT_EQ(result.err, "tolvaran: cannot create '" + path + "': No such file or directory\n");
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
            for (const char* lat : {"3", "181"}) {  // the smallest error surfaces only at close
                const auto result = run_tool({c.path, "ball", "300", "181", lat, "7"});
                EXPECT_EQ(result.status, 1) << c.path;
                EXPECT_EQ(result.out, banner);
                EXPECT_EQ(result.err, c.message);
            }
        });
    }
}

// The process environments a caller may hand the tool: each row sets one up
// in the child and checks the status, the console streams and the file.
TEST(Cli, EveryInheritedEnvironmentKeepsTheFileAndTheReportTrue) {
    using tolvaran::testing::child_env;
    using tolvaran::testing::stdout_kind;
    const std::string cap = fixture("cap.plg");
    const std::string ball = fixture("ball.plg");
    const std::string big = tolvaran::testing::sphere_text({"big", 16000, 181, 181, 5});
    const std::vector<std::string> cap_args{"cap", "100", "4", "3", "7"};
    const std::vector<std::string> ball_args{"ball", "300", "30", "15", "10"};
    const std::vector<std::string> big_args{"big", "16000", "181", "181", "5"};
    const std::string bad_name = "no/\x1b[31mRED\x1b[0m\nfake: line";

    struct environment_case {
        const char* what;
        std::string file;               // the output file; empty for one in the scratch folder
        std::vector<std::string> args;  // after the file name
        child_env env;
        int status;
        std::optional<std::string> out;          // standard output, when it can be read
        std::string err;                         // "@" stands for the quoted file name
        std::optional<std::string> old_content;  // the file before the run
        expected_file after;
        bool through_dangling_link = false;  // the name is a link to target.plg, not there yet
    };
    const environment_case cases[] = {
        {"/dev/stdout as the file, standard output a file: exactly the object",
         "/dev/stdout",
         cap_args,
         {stdout_kind::captured},
         0,
         cap,
         "",
         {},
         {}},
        {"/dev/stdout as the file, standard output a pipe: banner, then object",
         "/dev/stdout",
         cap_args,
         {stdout_kind::pipe},
         0,
         banner + cap,
         "",
         {},
         {}},
        {"the zero stop after the banner when both streams share a log",
         "",
         {"ball", "300", "30", "0", "10"},
         {stdout_kind::captured, true},
         3,
         banner + zero_stop,
         "",
         {},
         {""}},
        {"a pipe nobody reads as the file, small object",
         "/dev/stdout",
         {"ball", "300", "181", "3", "7"},
         {stdout_kind::broken_pipe},
         1,
         {},
         "tolvaran: cannot write '/dev/stdout': Broken pipe\n",
         {},
         {}},
        {"a pipe nobody reads as the file, large object",
         "/dev/stdout",
         {"ball", "300", "181", "181", "7"},
         {stdout_kind::broken_pipe},
         1,
         {},
         "tolvaran: cannot write '/dev/stdout': Broken pipe\n",
         {},
         {}},
        {"banner into a pipe nobody reads: the object is still written whole",
         "",
         ball_args,
         {stdout_kind::broken_pipe},
         1,
         {},
         "tolvaran: cannot write standard output: Broken pipe\n",
         {},
         {ball}},
        {"banner onto a full disk: the object is still written whole",
         "",
         ball_args,
         {stdout_kind::full},
         1,
         {},
         "tolvaran: cannot write standard output: No space left on device\n",
         {},
         {ball}},
        {"standard output closed: the object is written whole, then reported",
         "",
         ball_args,
         {stdout_kind::closed},
         1,
         {},
         "tolvaran: cannot write standard output: Bad file descriptor\n",
         {},
         {ball}},
        // The sanitizers' runtime needs descriptors of its own before main
        // and spins without them, so this row runs in the plain builds only.
        {sanitized ? nullptr
                   : "standard output closed and no descriptor free: the file is untouched",
         "",
         cap_args,
         {stdout_kind::closed, false, 3},
         1,
         {},
         "tolvaran: cannot create @: Too many open files\n",
         "old content",
         {"old content"}},
        {sanitized ? nullptr : "standard output closed and no descriptor free: no new file is left",
         "",
         cap_args,
         {stdout_kind::closed, false, 3},
         1,
         {},
         "tolvaran: cannot create @: Too many open files\n",
         {},
         {{}, true}},
        {sanitized ? nullptr : "a descriptor limit of 4 and standard input closed: written",
         "",
         cap_args,
         {stdout_kind::captured, false, 4, 0, 0, true},
         0,
         banner,
         "",
         {},
         {cap}},
        {"standard input closed: the object keeps off descriptor 0",
         "",
         cap_args,
         {stdout_kind::captured, false, 0, 0, 0, true},
         0,
         banner,
         "",
         "old content",
         {cap}},
        {"standard error closed on the zero stop: the stop lines go nowhere, the file is kept",
         "",
         {"ball", "300", "30", "0", "10"},
         {stdout_kind::captured, false, 0, 0, 0, false, true},
         3,
         banner,
         "",
         "old content",
         {"old content"}},
        {"a created file's mode is 0666 less the umask",
         "",
         cap_args,
         {stdout_kind::captured, false, 0, 0, 0, false, false, 027},
         0,
         banner,
         "",
         {},
         {cap, false, 0640}},
        {"a file made through a link to no file: the link's file, 0666 less the umask",
         "",
         cap_args,
         {stdout_kind::captured, false, 0, 0, 0, false, false, 022},
         0,
         banner,
         "",
         {},
         {cap, false, 0644},
         true},
        {"a file-size limit: the bytes below it, then a report",
         "",
         ball_args,
         {stdout_kind::captured, false, 0, 4096},
         1,
         banner,
         "tolvaran: cannot write @: File too large\n",
         {},
         {ball.substr(0, 4096)}},
        {"a 64 KiB stack: the largest object written exactly",
         "",
         big_args,
         {stdout_kind::captured, false, 0, 0, 64UL * 1024},
         0,
         banner,
         "",
         {},
         {big}},
        {"control bytes in a file name are shown escaped, on one line",
         bad_name,
         cap_args,
         {stdout_kind::captured},
         1,
         banner,
         "tolvaran: cannot create 'no/'$'\\033''[31mRED'$'\\033''[0m'$'\\n''fake: line': "
         "No such file or directory\n",
         {},
         {}},
    };
    for (const auto& c : cases) {
        if (c.what == nullptr) {
            continue;
        }
        table_row(c.what, [&] {
            scratch_dir dir;
            const std::string path = c.file.empty() ? dir.file("out.plg") : c.file;
            if (c.old_content) {
                write_file(path, *c.old_content);
            }
            if (c.through_dangling_link) {
                std::filesystem::create_symlink(dir.file("target.plg"), path);
            }
            std::vector<std::string> args{path};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const auto result = run_tool(args, c.env);
            EXPECT_EQ(result.status, c.status);
            if (c.out) {
                EXPECT_TRUE(result.out == *c.out)
                    << "standard output differs, " << result.out.size() << " bytes";
            }
            std::string err = c.err;
            if (const auto at = err.find('@'); at != std::string::npos) {
                err.replace(at, 1, "'" + path + "'");
            }
            EXPECT_EQ(result.err, err);
            check_file_after(path, c.after);
            if (c.through_dangling_link) {
                EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the link was replaced";
            }
        });
    }
}

// The steps after the open made to fail by strace's fault injection on the
// output file's own system calls: a file this run created is removed again,
// an existing one is left exactly as it was.
TEST(Cli, AFailedCreateLeavesNoNewFileAndChangesNoOldOne) {
    if (std::system("strace -f -o /dev/null true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "strace cannot trace here (Debian package strace)";
    }
    const std::vector<std::string> cap_args{"cap", "100", "4", "3", "7"};
    for (const char* call : {"%fstat", "ftruncate"}) {
        for (const bool existing : {false, true}) {
            const std::string label =
                std::string(call) + (existing ? " on an existing file" : " on a new file");
            table_row(label, [&] {
                scratch_dir dir;
                const std::string path = dir.file("out.plg");
                if (existing) {
                    write_file(path, "old content");
                }
                tolvaran::testing::child_env env;
                // LeakSanitizer cannot work under ptrace; the other rows look
                // for leaks.
                env.through = {"strace", "-f",
                               "-o",     "/dev/null",
                               "-E",     "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                               "-P",     path,
                               "-e",     std::string("inject=") + call + ":error=EIO"};
                std::vector<std::string> args{path};
                args.insert(args.end(), cap_args.begin(), cap_args.end());
                const auto result = run_tool(args, env);
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.err,
                          "tolvaran: cannot create '" + path + "': Input/output error\n");
                if (existing) {
                    check_file_after(path, {"old content"});
                } else {
                    check_file_after(path, {{}, true});
                }
            });
        }
    }
}

// The run in-process on a standard output that fails, buffered or not: an
// unbuffered stream on /dev/full fails while the text is written and then
// flushes cleanly, and the reason must still be the write's.
TEST(Cli, LostStandardOutputIsReportedWithTheReasonOfTheFailedWrite) {
    struct lost_case {
        const char* what;
        int buffering;  // _IOFBF or _IONBF
        bool usage;     // the usage text rather than the banner
    };
    const lost_case cases[] = {
        {"usage text, buffered", _IOFBF, true},
        {"usage text, unbuffered", _IONBF, true},
        {"banner, buffered", _IOFBF, false},
        {"banner, unbuffered", _IONBF, false},
    };
    for (const auto& c : cases) {
        table_row(c.what, [&] {
            scratch_dir dir;
            std::FILE* full = std::fopen("/dev/full", "w");
            ASSERT_NE(full, nullptr);
            ASSERT_EQ(std::setvbuf(full, nullptr, c.buffering, c.buffering == _IONBF ? 0 : 4096),
                      0);
            std::FILE* err = std::tmpfile();
            ASSERT_NE(err, nullptr);
            const std::string path = dir.file("ball.plg");
            const tolvaran::testing::arg_vector args(
                c.usage
                    ? std::vector<std::string>{"tolvaran"}
                    : std::vector<std::string>{"tolvaran", path, "ball", "300", "30", "15", "10"});
            errno = 0;
            EXPECT_EQ(tolvaran::run(args.argc(), args.argv(), full, err), 1);
            std::rewind(err);
            char line[200] = {};
            ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
            EXPECT_STREQ(line, "tolvaran: cannot write standard output: No space left on device\n");
            EXPECT_EQ(std::fgets(line, sizeof line, err), nullptr) << "a second line: " << line;
            if (!c.usage) {
                EXPECT_TRUE(read_file(path) == fixture("ball.plg"));
            }
            std::fclose(err);
            std::fclose(full);
        });
    }
}

// One judgement decides the kind of run before anything is printed or
// touched; the zero-count stop comes before every refusal.
TEST(PlanRun, DecidesTheKindOfRunOnce) {
    using kind = tolvaran::run_plan::kind;
    struct plan_case {
        std::vector<std::string> args;  // after the command name
        kind what;
        std::string refusal;
    };
    const plan_case cases[] = {
        {{}, kind::usage, ""},
        {{"x.plg", "s", "100", "4", "3"}, kind::usage, ""},
        {{"x.plg", "s", "100", "4", "3", "1"}, kind::sphere, ""},
        {{"x.plg", "s", "100", "4", "3", "1", "extra"}, kind::sphere, ""},
        {{"x.plg", "s", "100", "4", "0", "1"}, kind::zero_count, ""},
        {{"x.plg", "s", "100", "0", "3", "1"}, kind::zero_count, ""},
        {{"x.plg", "#s", "100", "0", "0", "1"}, kind::zero_count, ""},
        {{"x.plg", "s", "100", "4", "1", "1"}, kind::refused, "lat must be at least 2 (got 1)"},
        {{"x.plg", "s", "100", "-4", "3", "1"}, kind::refused, "lng must be at least 1 (got -4)"},
        {{"x.plg", "s", "20000", "4", "3", "1"},
         kind::refused,
         "radius must be between -16383 and 16383 (got 20000)"},
        {{"x.plg", "s", "100", "-2", "-32768", "1"},
         kind::refused,
         "lng must be at least 1 (got -2)"},
        {{"x.plg", "two words", "100", "4", "3", "1"},
         kind::refused,
         "objname must not contain blanks or control characters (got 'two words')"},
        // The name is judged before the shape.
        {{"x.plg", "", "20000", "4", "1", "1"},
         kind::refused,
         "objname must not be empty (got '')"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words{"tolvaran"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        const tolvaran::testing::arg_vector args(std::move(words));
        const tolvaran::run_plan plan = tolvaran::plan_run(args.argc(), args.argv());
        EXPECT_EQ(plan.what, c.what) << args.argc() << " words";
        EXPECT_EQ(plan.refusal, c.refusal);
        EXPECT_EQ(plan.shape.has_value(), c.what == kind::sphere);
        if (c.what != kind::usage) {
            EXPECT_EQ(plan.filename, "x.plg");
        }
    }
}

}  // namespace
