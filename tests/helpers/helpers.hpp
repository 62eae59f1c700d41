// The helpers every test shares, with no test framework in them so that the
// fuzz target can use them too: a scratch folder, whole files, CR LF lines,
// argument vectors, shapes, objects written in-process, and runs of the
// built executable. A helper that cannot do its job throws.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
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

// The whole file, or nothing when it cannot be read (a missing file above
// all): a missing file never passes for an empty one.
std::optional<std::string> read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

// A golden file of tests/fixtures.
std::string fixture(const std::string& name);

// The lines of `text` without their CR LF, or nothing when a line lacks its
// CR LF or holds a stray CR or LF.
std::optional<std::vector<std::string_view>> crlf_lines(std::string_view text);

// An argument vector as main receives it: argv[argc] is null.
class arg_vector {
public:
    explicit arg_vector(std::vector<std::string> words);
    arg_vector(const arg_vector&) = delete;  // argv points into the words
    arg_vector& operator=(const arg_vector&) = delete;
    [[nodiscard]] int argc() const { return static_cast<int>(words_.size()); }
    [[nodiscard]] char* const* argv() const { return pointers_.data(); }
    [[nodiscard]] const std::string& operator[](std::size_t i) const { return words_[i]; }

private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// A shape as the tables of the tests give it.
struct test_shape {
    std::int16_t radius;
    std::int16_t lng;
    std::int16_t lat;
    [[nodiscard]] sphere_params params(std::int16_t color = 1) const {
        return {"s", radius, lng, lat, color};
    }
};
std::ostream& operator<<(std::ostream& out, const test_shape& shape);

// What `write` puts through a writer, kept in memory rather than a file.
std::string captured(const std::function<void(plg_writer&)>& write);

// The object make_sphere writes for these params, as the file's bytes;
// throws when the params give no consistent object.
std::string sphere_text(const sphere_params& params);

struct tool_result {
    int status = -1;  // the exit status, or 128 + the signal that ended it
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
