// What every program's main does around its work (platform::run_program):
// the arguments reach the work as given, its status is the program's, and
// an exception it lets go becomes one line naming the program and the
// failure status, never an abort.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "table_row.hpp"

namespace {

// The bodies are plain function pointers and can't capture, so what a body saw comes back through
// these globals. The strings are copies, independent of the row's argv.
std::vector<std::string> seen_arguments;
bool seen_null_end = false;

// Reads argv[argc], so the array must hold one element past the count. The 7 differs from the
// failure status 3, which keeps the two outcomes apart.
int record_and_give_7(int argc, const char* const* argv, std::FILE* out, std::FILE*) {
    seen_arguments.assign(argv, argv + argc);
    seen_null_end = argv[argc] == nullptr;
    std::fputs("work\n", out);
    return 7;
}

int throw_exception(int, const char* const*, std::FILE*, std::FILE*) {
    throw std::runtime_error("disk on fire");
}

// An int has no what(), so the expected line can only carry a general text.
int throw_something_else(int, const char* const*, std::FILE*, std::FILE*) { throw 42; }

// The rewind is needed because writing leaves the position at the end. The stream stays open for
// the caller to close.
std::string contents(std::FILE* stream) {
    std::rewind(stream);
    std::string text;
    // c stays an int so that a 0xFF byte is not mistaken for EOF.
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream)) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

TEST(RunProgram, GivesTheWorkItsArgumentsAndTurnsAnEscapeIntoOneLine) {
    struct entry_case {
        std::string label;
        int (*body)(int, const char* const*, std::FILE*, std::FILE*);
        int status;
        std::string out;
        std::string err;
    };
    const entry_case cases[] = {
        {"the work's own status", record_and_give_7, 7, "work\n", ""},
        {"an exception", throw_exception, 3, "", "prog: disk on fire\n"},
        {"something else thrown", throw_something_else, 3, "", "prog: unexpected failure\n"},
    };
    for (const entry_case& c : cases) {
        tolvaran::testing::table_row(c.label, [&] {
            std::FILE* out = std::tmpfile();
            std::FILE* err = std::tmpfile();
            ASSERT_NE(out, nullptr);
            ASSERT_NE(err, nullptr);
            std::string name = "prog";
            std::string first = "a b";
            std::string empty;
            // The pointers borrow from the strings above. "a b" must arrive unsplit and the empty
            // argument must not be dropped.
            std::vector<char*> argv = {name.data(), first.data(), empty.data(), nullptr};
            seen_arguments.clear();
            // The 3 in braces is the status for an escaped exception; the next 3 is argc, which
            // leaves out the closing null.
            const int status =
                tolvaran::platform::run_program({"prog", c.body, 3}, 3, argv.data(), out, err);
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(contents(out), c.out);
            EXPECT_EQ(contents(err), c.err);
            // The throwing bodies record nothing, so only this one has arguments to compare.
            if (c.body == record_and_give_7) {
                EXPECT_EQ(seen_arguments, (std::vector<std::string>{"prog", "a b", ""}));
                EXPECT_TRUE(seen_null_end);
            }
            std::fclose(out);
            std::fclose(err);
        });
    }
}

}  // namespace
