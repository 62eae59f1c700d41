// The writer against failures only POSIX files show: a missing folder and a
// folder as the name, a full disk, a descriptor open for reading only; and
// the words every POSIX build gives a failure.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "helpers/helpers.hpp"
#include "platform/platform.hpp"
#include "plg/plg_writer.hpp"

namespace {

using tolvaran::plg_writer;
using tolvaran::testing::read_file;
using tolvaran::testing::scratch_dir;

TEST(PlgWriter, ReportsAFileThatCannotBeCreated) {
    scratch_dir dir;
    struct bad_path {
        std::string path;
        int code;
    };
    const bad_path cases[] = {
        {dir.file("missing/ball.plg"), ENOENT},
        {dir.path().string(), EISDIR},
    };
    for (const auto& c : cases) {
        plg_writer writer;
        EXPECT_FALSE(writer.create(c.path)) << c.path;
        EXPECT_STREQ(writer.failure().action, "create");
        EXPECT_EQ(writer.failure().code, c.code) << c.path;
        EXPECT_EQ(writer.filename(), c.path);
        EXPECT_FALSE(writer.close());
    }
}

TEST(PlgWriter, ReportsAFullDiskAtCloseEvenForASmallObject) {
    plg_writer writer;
    ASSERT_TRUE(writer.create("/dev/full"));
    writer.write_header("small", 2, 0);
    EXPECT_FALSE(writer.failed()) << "a small object is still in the buffer";
    EXPECT_FALSE(writer.close());
    EXPECT_STREQ(writer.failure().action, "write");
    EXPECT_EQ(writer.failure().code, ENOSPC);
}

TEST(PlgWriter, KeepsTheFirstFailureOfADescriptorThatRefusesWrites) {
    scratch_dir dir;
    const std::string path = dir.file("read-only.plg");
    tolvaran::testing::write_file(path, "kept");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    plg_writer writer;
    ASSERT_TRUE(writer.attach(fd, path));
    for (int i = 0; i < 60000; ++i) {
        writer.write_triangle(1, 2, 3, 4);
    }
    EXPECT_TRUE(writer.failed()) << "the buffer filled and its flush failed";
    EXPECT_FALSE(writer.close());
    EXPECT_STREQ(writer.failure().action, "write");
    EXPECT_EQ(writer.failure().code, EBADF);
    EXPECT_EQ(read_file(path), "kept");
}

}  // namespace

// Every build words a failure as glibc does: the table other C libraries
// use must be glibc's own text for every errno this system knows.
TEST(Platform, ErrorTextsAreTheGnuCLibrarysWords) {
    for (int code = 1; code < 512; ++code) {
        const std::string system_text = std::strerror(code);
        const char* table_text = tolvaran::platform::glibc_error_text(code);
        if (system_text.rfind("Unknown error", 0) == 0) {
            EXPECT_EQ(table_text, nullptr) << code;
            continue;
        }
        ASSERT_NE(table_text, nullptr) << code << ": " << system_text;
        EXPECT_EQ(table_text, system_text) << code;
        EXPECT_STREQ(tolvaran::platform::error_text(code), table_text) << code;
    }
}
