#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "plg/plg_writer.hpp"
#include "support.hpp"

namespace {

using tolvaran::plg_writer;
using tolvaran::testing::read_file;
using tolvaran::testing::scratch_dir;

TEST(PlgWriter, WritesEveryLineFormByteForByte) {
    scratch_dir dir;
    const std::string path = dir.file("forms.plg");
    plg_writer writer;
    ASSERT_TRUE(writer.create(path));
    writer.write_header("cap", 10, 12);
    writer.write_vertex(-85, 49, 0, 2);
    writer.write_vertex(-32768, 32767, -1, 0);
    writer.write_opposite_pole(200, 8);
    writer.write_origin_pole(9);
    writer.write_polygon_heading();
    writer.write_triangle(-3, 9, 1, 0);
    writer.write_quad(7, 0, 1, 5, 4);
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(read_file(path),
              "#plg file produced by Tolvaran\r\n"
              "#written by Dremmick\r\n"
              "\r\n"
              "cap 10 12\r\n"
              "\r\n"
              "#Vertices\r\n"
              "\r\n"
              "-85 49 0 \t #2\r\n"
              "-32768 32767 -1 \t #0\r\n"
              "0 200 0 \t #8\r\n"
              "0 0 0     \t #9\r\n"
              "\r\n"
              "#Polys\r\n"
              "\r\n"
              "-3 3 9 1 0\r\n"
              "7 4 0 1 5 4\r\n");
}

TEST(PlgWriter, WritesEvery16BitValueInCanonicalDecimal) {
    // Every value once as a colour, against the standard library's decimal.
    scratch_dir dir;
    const std::string path = dir.file("numbers.plg");
    plg_writer writer;
    ASSERT_TRUE(writer.create(path));
    std::string expected;
    for (int v = -32768; v <= 32767; ++v) {
        writer.write_triangle(static_cast<std::int16_t>(v), 0, 1, 2);
        expected += std::to_string(v) + " 3 0 1 2\r\n";
    }
    ASSERT_TRUE(writer.close());
    EXPECT_TRUE(read_file(path) == expected);
}

TEST(PlgWriter, KeepsLongNamesAndLongOutputIntact) {
    // A name longer than the buffer, and more lines than fit in one buffer.
    scratch_dir dir;
    const std::string path = dir.file("long.plg");
    std::string name(200000, 'n');
    name.front() = 'a';
    name.back() = 'z';
    plg_writer writer;
    ASSERT_TRUE(writer.create(path));
    writer.write_header(name, 1, 2);
    std::string expected_vertices;
    for (int i = 0; i < 20000; ++i) {
        const auto v = static_cast<std::int16_t>(i * 7 - 32768);
        writer.write_vertex(v, v, v, static_cast<std::int16_t>(i));
        const std::string n = std::to_string(v);
        expected_vertices += n + " " + n + " " + n + " \t #" + std::to_string(i) + "\r\n";
    }
    ASSERT_TRUE(writer.close());
    const std::string text = read_file(path);
    const std::string head = "#plg file produced by Tolvaran\r\n#written by Dremmick\r\n\r\n" +
                             name + " 1 2\r\n\r\n#Vertices\r\n\r\n";
    EXPECT_EQ(text, head + expected_vertices);
}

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
    writer.attach(fd, path);
    for (int i = 0; i < 20000; ++i) {
        writer.write_triangle(1, 2, 3, 4);
    }
    EXPECT_TRUE(writer.failed()) << "the buffer filled and its flush failed";
    EXPECT_FALSE(writer.close());
    EXPECT_STREQ(writer.failure().action, "write");
    EXPECT_EQ(writer.failure().code, EBADF);
    EXPECT_EQ(read_file(path), "kept");
}

TEST(ObjnameProblem, RefusesNamesThatWouldBreakTheObjectLine) {
    const char* const refused[] = {"",       "two words", "tab\tname", "cr\r", "lf\nname",
                                   "bell\a", "del\x7f",   "#comment",  "#"};
    for (const char* name : refused) {
        EXPECT_FALSE(tolvaran::objname_problem(name).empty()) << '"' << name << '"';
    }
    const char* const accepted[] = {"ball",     "a#b", "x", "kugel-\xc3\xa9t\xc3\xa9",
                                    "\xff\x80", "1",   "-", "name.with/odd:chars"};
    for (const char* name : accepted) {
        EXPECT_EQ(tolvaran::objname_problem(name), "") << '"' << name << '"';
    }
}

}  // namespace
