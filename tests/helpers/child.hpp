// Runs of the built executable as a child process, with the environment a
// caller may hand it (limits, closed or failing standard output) set up in
// the child before exec. POSIX only.
#pragma once

#include <string>
#include <vector>

namespace tolvaran::testing {

struct tool_result {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
    long peak_kib = 0;  // the child's largest resident set
};

// Where the tool's standard output goes.
enum class stdout_kind {
    captured,     // a file, returned in tool_result::out
    pipe,         // a pipe read to its end, returned in tool_result::out
    closed,       // no descriptor 1 at all
    broken_pipe,  // a pipe whose reading end is already closed
    full,         // /dev/full: every write fails with ENOSPC
};

// The process environment the tool inherits, set up in the child.
struct child_env {
    stdout_kind out = stdout_kind::captured;
    bool err_to_out = false;  // standard error shares standard output (2>&1)
    // Resource limits in bytes or descriptors; 0 leaves the limit as it is.
    unsigned long max_files = 0;          // RLIMIT_NOFILE
    unsigned long max_file_size = 0;      // RLIMIT_FSIZE
    unsigned long max_stack = 0;          // RLIMIT_STACK
    bool stdin_closed = false;            // no descriptor 0 (<&-); else /dev/null
    std::string stdin_file{};             // standard input from this file instead of /dev/null
    unsigned long max_address_space = 0;  // RLIMIT_AS
    bool stderr_closed = false;           // no descriptor 2 (2>&-); tool_result::err is empty
    int umask = -1;                       // the file-mode creation mask; -1 leaves it
    // A program the tool runs under, with its arguments (strace -e inject=...),
    // looked up on PATH; empty to run the tool itself.
    std::vector<std::string> through{};
};

// Runs the built tolvaran with these arguments (after the command name).
tool_result run_tool(const std::vector<std::string>& args, const child_env& env = {});

// The same for the built tolvaran-check.
tool_result run_check_tool(const std::vector<std::string>& args, const child_env& env = {});

}  // namespace tolvaran::testing
