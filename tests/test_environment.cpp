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

    // A row names what differs from a plain run: a file in the scratch
    // folder, no old file, nothing expected of it afterwards.
    struct environment_case {
        const char* what = "";
        std::string file{};               // the output file; empty for one in the scratch folder
        std::vector<std::string> args{};  // after the file name
        child_env env{};
        int status = 0;
        std::optional<std::string> out{};          // standard output, when it can be read
        std::string err{};                         // "@" stands for the quoted file name
        std::optional<std::string> old_content{};  // the file before the run
        expected_file after{};
        bool through_dangling_link = false;  // the name is a link to target.plg, not there yet
    };
    const environment_case cases[] = {
        {.what = "/dev/stdout as the file, standard output a file: exactly the object",
         .file = "/dev/stdout",
         .args = cap_args,
         .env = {.out = stdout_kind::captured},
         .status = 0,
         .out = cap,
         .err = ""},
        {.what = "/dev/stdout as the file, standard output a pipe: banner, then object",
         .file = "/dev/stdout",
         .args = cap_args,
         .env = {.out = stdout_kind::pipe},
         .status = 0,
         .out = banner + cap,
         .err = ""},
        {.what = "the zero stop after the banner when both streams share a log",
         .args = {"ball", "300", "30", "0", "10"},
         .env = {.out = stdout_kind::captured, .err_to_out = true},
         .status = 3,
         .out = banner + zero_stop,
         .err = "",
         .after = {""}},
        {.what = "a pipe nobody reads as the file, small object",
         .file = "/dev/stdout",
         .args = {"ball", "300", "181", "3", "7"},
         .env = {.out = stdout_kind::broken_pipe},
         .status = 1,
         .err = "tolvaran: cannot write '/dev/stdout': Broken pipe\n"},
        {.what = "a pipe nobody reads as the file, large object",
         .file = "/dev/stdout",
         .args = {"ball", "300", "181", "181", "7"},
         .env = {.out = stdout_kind::broken_pipe},
         .status = 1,
         .err = "tolvaran: cannot write '/dev/stdout': Broken pipe\n"},
        {.what = "banner into a pipe nobody reads: the object is still written whole",
         .args = ball_args,
         .env = {.out = stdout_kind::broken_pipe},
         .status = 1,
         .err = "tolvaran: cannot write standard output: Broken pipe\n",
         .after = {ball}},
        {.what = "banner onto a full disk: the object is still written whole",
         .args = ball_args,
         .env = {.out = stdout_kind::full},
         .status = 1,
         .err = "tolvaran: cannot write standard output: No space left on device\n",
         .after = {ball}},
        {.what = "standard output closed: the object is written whole, then reported",
         .args = ball_args,
         .env = {.out = stdout_kind::closed},
         .status = 1,
         .err = "tolvaran: cannot write standard output: Bad file descriptor\n",
         .after = {ball}},
        // The sanitizers' runtime needs descriptors of its own before main
        // and spins without them, so this row runs in the plain builds only.
        {.what = sanitized ? nullptr
                           : "standard output closed and no descriptor free: the file is untouched",
         .args = cap_args,
         .env = {.out = stdout_kind::closed, .max_files = 3},
         .status = 1,
         .err = "tolvaran: cannot create @: Too many open files\n",
         .old_content = "old content",
         .after = {"old content"}},
        {.what = sanitized ? nullptr
                           : "standard output closed and no descriptor free: no new file is left",
         .args = cap_args,
         .env = {.out = stdout_kind::closed, .max_files = 3},
         .status = 1,
         .err = "tolvaran: cannot create @: Too many open files\n",
         .after = {.absent = true}},
        {.what = sanitized ? nullptr
                           : "standard error closed and no descriptor free: the file is untouched",
         .args = cap_args,
         .env = {.out = stdout_kind::captured, .max_files = 3, .stderr_closed = true},
         .status = 1,
         .out = banner,
         .err = "",
         .old_content = "old content",
         .after = {"old content"}},
        {.what = sanitized ? nullptr : "a descriptor limit of 4 and standard input closed: written",
         .args = cap_args,
         .env = {.out = stdout_kind::captured, .max_files = 4, .stdin_closed = true},
         .status = 0,
         .out = banner,
         .err = "",
         .after = {cap}},
        {.what = "standard input closed: the object keeps off descriptor 0",
         .args = cap_args,
         .env = {.out = stdout_kind::captured, .stdin_closed = true},
         .status = 0,
         .out = banner,
         .err = "",
         .old_content = "old content",
         .after = {cap}},
        {.what =
             "standard error closed on the zero stop: the stop lines go nowhere, the file is kept",
         .args = {"ball", "300", "30", "0", "10"},
         .env = {.out = stdout_kind::captured, .stderr_closed = true},
         .status = 3,
         .out = banner,
         .err = "",
         .old_content = "old content",
         .after = {"old content"}},
        {.what = "a created file's mode is 0666 less the umask",
         .args = cap_args,
         .env = {.out = stdout_kind::captured, .umask = 027},
         .status = 0,
         .out = banner,
         .err = "",
         .after = {.content = cap, .mode = 0640}},
        {.what = "a file made through a link to no file: the link's file, 0666 less the umask",
         .args = cap_args,
         .env = {.out = stdout_kind::captured, .umask = 022},
         .status = 0,
         .out = banner,
         .err = "",
         .after = {.content = cap, .mode = 0644},
         .through_dangling_link = true},
        {.what = "a file-size limit: the bytes below it, then a report",
         .args = ball_args,
         .env = {.out = stdout_kind::captured, .max_file_size = 4096},
         .status = 1,
         .out = banner,
         .err = "tolvaran: cannot write @: File too large\n",
         .after = {ball.substr(0, 4096)}},
        {.what = "a 64 KiB stack: the largest object written exactly",
         .args = big_args,
         .env = {.out = stdout_kind::captured, .max_stack = 64UL * 1024},
         .status = 0,
         .out = banner,
         .err = "",
         .after = {big}},
        {.what = "control bytes in a file name are shown escaped, on one line",
         .file = bad_name,
         .args = cap_args,
         .env = {.out = stdout_kind::captured},
         .status = 1,
         .out = banner,
         .err = "tolvaran: cannot create 'no/'$'\\033''[31mRED'$'\\033''[0m'$'\\n''fake: line': "
                "No such file or directory\n"},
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
    // strace is a test tool (scripts/install-deps --test); where it is
    // missing or may not trace, this test cannot show anything, and fails.
    if (std::system("strace -f -o /dev/null true >/dev/null 2>&1") != 0) {
        FAIL() << "strace cannot trace here: scripts/install-deps --test installs it, and it "
                  "needs ptrace";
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
