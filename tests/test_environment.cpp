// The built executable in the environments a caller may hand it: closed,
// failing or shared standard streams, low limits, a umask, links, injected
// failures of its system calls; and lost standard output in-process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/run.hpp"
#include "cli_expectations.hpp"
#include "helpers/child.hpp"
#include "helpers/helpers.hpp"
#include "table_row.hpp"

namespace {

// The helpers and expectations every table here uses.
using namespace tolvaran::testing;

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
         {.out = stdout_kind::captured},
         0,
         cap,
         "",
         {},
         {}},
        {"/dev/stdout as the file, standard output a pipe: banner, then object",
         "/dev/stdout",
         cap_args,
         {.out = stdout_kind::pipe},
         0,
         banner + cap,
         "",
         {},
         {}},
        {"the zero stop after the banner when both streams share a log",
         "",
         {"ball", "300", "30", "0", "10"},
         {.out = stdout_kind::captured, .err_to_out = true},
         3,
         banner + zero_stop,
         "",
         {},
         {""}},
        {"a pipe nobody reads as the file, small object",
         "/dev/stdout",
         {"ball", "300", "181", "3", "7"},
         {.out = stdout_kind::broken_pipe},
         1,
         {},
         "tolvaran: cannot write '/dev/stdout': Broken pipe\n",
         {},
         {}},
        {"a pipe nobody reads as the file, large object",
         "/dev/stdout",
         {"ball", "300", "181", "181", "7"},
         {.out = stdout_kind::broken_pipe},
         1,
         {},
         "tolvaran: cannot write '/dev/stdout': Broken pipe\n",
         {},
         {}},
        {"banner into a pipe nobody reads: the object is still written whole",
         "",
         ball_args,
         {.out = stdout_kind::broken_pipe},
         1,
         {},
         "tolvaran: cannot write standard output: Broken pipe\n",
         {},
         {ball}},
        {"banner onto a full disk: the object is still written whole",
         "",
         ball_args,
         {.out = stdout_kind::full},
         1,
         {},
         "tolvaran: cannot write standard output: No space left on device\n",
         {},
         {ball}},
        {"standard output closed: the object is written whole, then reported",
         "",
         ball_args,
         {.out = stdout_kind::closed},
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
         {.out = stdout_kind::closed, .max_files = 3},
         1,
         {},
         "tolvaran: cannot create @: Too many open files\n",
         "old content",
         {"old content"}},
        {sanitized ? nullptr : "standard output closed and no descriptor free: no new file is left",
         "",
         cap_args,
         {.out = stdout_kind::closed, .max_files = 3},
         1,
         {},
         "tolvaran: cannot create @: Too many open files\n",
         {},
         {.absent = true}},
        {sanitized ? nullptr : "a descriptor limit of 4 and standard input closed: written",
         "",
         cap_args,
         {.out = stdout_kind::captured, .max_files = 4, .stdin_closed = true},
         0,
         banner,
         "",
         {},
         {cap}},
        {"standard input closed: the object keeps off descriptor 0",
         "",
         cap_args,
         {.out = stdout_kind::captured, .stdin_closed = true},
         0,
         banner,
         "",
         "old content",
         {cap}},
        {"standard error closed on the zero stop: the stop lines go nowhere, the file is kept",
         "",
         {"ball", "300", "30", "0", "10"},
         {.out = stdout_kind::captured, .stderr_closed = true},
         3,
         banner,
         "",
         "old content",
         {"old content"}},
        {"a created file's mode is 0666 less the umask",
         "",
         cap_args,
         {.out = stdout_kind::captured, .umask = 027},
         0,
         banner,
         "",
         {},
         {.content = cap, .mode = 0640}},
        {"a file made through a link to no file: the link's file, 0666 less the umask",
         "",
         cap_args,
         {.out = stdout_kind::captured, .umask = 022},
         0,
         banner,
         "",
         {},
         {.content = cap, .mode = 0644},
         true},
        {"a file-size limit: the bytes below it, then a report",
         "",
         ball_args,
         {.out = stdout_kind::captured, .max_file_size = 4096},
         1,
         banner,
         "tolvaran: cannot write @: File too large\n",
         {},
         {ball.substr(0, 4096)}},
        {"a 64 KiB stack: the largest object written exactly",
         "",
         big_args,
         {.out = stdout_kind::captured, .max_stack = 64UL * 1024},
         0,
         banner,
         "",
         {},
         {big}},
        {"control bytes in a file name are shown escaped, on one line",
         bad_name,
         cap_args,
         {.out = stdout_kind::captured},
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
                    check_file_after(path, {.absent = true});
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

}  // namespace
