// The helpers every test shares, with no test framework in them so that the
// fuzz target can use them too: a scratch folder, whole files, CR LF lines,
// argument vectors, shapes and objects written in-process; runs of the built
// executable are in child.hpp. A helper that cannot do its job throws. Only
// the standard library here, so that the Windows build of the tests has them.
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

}  // namespace tolvaran::testing
