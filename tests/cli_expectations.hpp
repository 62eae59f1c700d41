// What the tests that run the executable expect of every run: the console
// texts and the file left behind (and, from sanitized.hpp, whether the build
// runs under the sanitizers).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "helpers/helpers.hpp"
#include "sanitized.hpp"

namespace tolvaran::testing {

inline const std::string usage =
    "Command line should be ... \n"
    "tolvaran <filename> objname radius lng lat color\n"
    "for example...\n"
    "tolvaran  ball.plg     ball    300  30  15    10\n";
inline const std::string banner = "Tolvaran 1.0 by Dremmick\n";

inline const std::string zero_stop =
    "Floating point error: Divide by 0.\nAbnormal program termination\n";

// What the output file must be after a run.
struct expected_file {
    std::optional<std::string> content{};  // these bytes; nothing: not checked
    bool absent = false;                   // no file at all
    int mode = -1;                         // its permission bits; -1: not checked
};

inline void check_file_after(const std::string& path, const expected_file& after) {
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

}  // namespace tolvaran::testing
