// Helpers shared by the tests: a scratch folder, whole-file reads, objects
// written in-process, and runs of the built executable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "plg/plg_writer.hpp"
#include "sphere/sphere.hpp"

namespace tolvaran::testing {

// A fresh folder under the system's temporary folder, removed afterwards.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::string file(const std::string& name) const {
        return (path_ / name).string();
    }

private:
    std::filesystem::path path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

// What `write` puts through a writer, kept in memory rather than a file.
std::string captured(const std::function<void(plg_writer&)>& write);

// The object make_sphere writes for these params, as the file's bytes.
std::string sphere_text(const sphere_params& params);

// The file's lines without their CR LF; fails the test on a line without one.
std::vector<std::string> crlf_lines(const std::string& text);

struct tool_result {
    int status = -1;
    std::string out;
    std::string err;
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
    unsigned long max_files = 0;      // RLIMIT_NOFILE
    unsigned long max_file_size = 0;  // RLIMIT_FSIZE
    unsigned long max_stack = 0;      // RLIMIT_STACK
};

// Runs the built tolvaran with these arguments (after the command name).
tool_result run_tool(const std::vector<std::string>& args, const child_env& env = {});

}  // namespace tolvaran::testing
