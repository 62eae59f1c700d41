/*
 * Drives the writer with tables of values and compares its whole output with text obtained another
 * way: literals, std::to_string, a fixture or the same lines written one by one. Control runs from
 * create or attach through the write calls to close, and the bytes are read only after that,
 * because output waits in a buffer. Since the writer keeps text from one line to help with the
 * next, a sequence goes through one writer so that stale digits would show. The last test replaces
 * the system's write and close with fakes that share one global fake file, which has to be set for
 * as long as the writer lives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "helpers/helpers.hpp"
#include "plg/plg_writer.hpp"
#include "table_row.hpp"

namespace {

using tolvaran::plg_writer;
// The helpers and expectations every table here uses.
using namespace tolvaran::testing;

// The expected text is spelled out in full, so it fixes the CRLF line ends, the blank lines around
// headings and the blanks before each tab, none of which a reader of the numbers alone would
// notice.
TEST(PlgWriter, WritesEveryLineFormByteForByte) {
    scratch_dir dir;
    const std::string path = dir.file("forms.plg");
    plg_writer writer;
    ASSERT_TRUE(writer.create(path));
    // The counts are just text to the header: it announces 10 and 12, four vertex lines and two
    // polygons follow, and close still succeeds.
    writer.write_header("cap", 10, 12);
    writer.write_vertex(-85, 49, 0, 2);
    // Both ends of the 16-bit range on one line: -32768 is the longest value, at six characters.
    writer.write_vertex(-32768, 32767, -1, 0);
    // A pole takes no x or z. The opposite pole is given its height and index; the origin pole
    // takes the index alone, and its line has five blanks before the tab where the other vertex
    // lines have one.
    writer.write_opposite_pole(200, 8);
    writer.write_origin_pole(9);
    writer.write_polygon_heading();
    // The colour comes first and the writer puts in the corner count itself: -3, 9, 1, 0 becomes
    // "-3 3 9 1 0".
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

// Three orders of the same 65536 values, because a value's text may be derived from the one before
// it: a fault in a carry shows when walking up, one in a borrow when walking down, and a wrongly
// reused text when jumping about.
TEST(PlgWriter, WritesEvery16BitValueInCanonicalDecimal) {
    // Every value in every field, against the standard library's decimal. The
    // fields that keep their text are walked up (each value steps by one from
    // the last, through every carry), down, and in a scrambled order.
    struct order_case {
        const char* what;
        // A plain function pointer, so the lambdas in the table must stay without captures.
        int (*value)(int i);  // the i-th of 65536 values
    };
    const order_case orders[] = {
        {"ascending", [](int i) { return i - 32768; }},
        {"descending", [](int i) { return 32767 - i; }},
        {"scrambled",
         [](int i) {
             // 40503 is odd, so multiplying by it modulo 65536 gives each value exactly once: i =
             // 0 gives -20423 and i = 1 gives 20080. The product stays below 2^32 for every i used
             // here.
             return static_cast<int>((static_cast<unsigned>(i) * 40503U + 12345U) % 65536U) - 32768;
         }},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.what);
        scratch_dir dir;
        const std::string path = dir.file("numbers.plg");
        plg_writer writer;
        ASSERT_TRUE(writer.create(path));
        std::string expected;
        for (int i = 0; i < 65536; ++i) {
            const auto v = static_cast<std::int16_t>(order.value(i));
            const std::string n = std::to_string(v);
            writer.write_triangle(v, v, v, v);
            expected.append(n).append(" 3 ").append(n).append(" ").append(n).append(" ");
            expected.append(n).append("\r\n");
            // The constants 0 and 1 stand between the changing corners, so a corner that took its
            // neighbour's text would show.
            writer.write_quad(v, 0, v, 1, v);
            expected.append(n).append(" 4 0 ").append(n).append(" 1 ").append(n).append("\r\n");
            writer.write_vertex(v, v, v, v);
            expected.append(n).append(" ").append(n).append(" ").append(n).append(" \t #");
            expected.append(n).append("\r\n");
        }
        // Quadrilaterals of one colour whose indices step together, as in a
        // band, with one index a step behind the others.
        for (int i = 0; i < 65536; ++i) {
            const auto v = static_cast<std::int16_t>(order.value(i));
            // The first quadrilateral has no earlier value, so there w equals v. From then on the
            // third corner holds the previous value of this order: ascending, the second line is
            // "7 4 -32767 -32767 -32768 -32767".
            const auto w = static_cast<std::int16_t>(order.value(i > 0 ? i - 1 : 0));
            const std::string n = std::to_string(v);
            writer.write_quad(7, v, v, w, v);
            expected.append("7 4 ").append(n).append(" ").append(n).append(" ");
            expected.append(std::to_string(w)).append(" ").append(n).append("\r\n");
        }
        ASSERT_TRUE(writer.close());
        // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of text. A file that
        // cannot be read gives an empty optional, which is unequal to the expected text.
        EXPECT_TRUE(read_file(path) == expected);
    }
}

TEST(PlgWriter, RunsWriteTheBytesOfTheirLinesOneByOne) {
    // Each run against the same lines written one at a time, after a line
    // that leaves other kept text behind: through carries in the last two
    // digits, a digit more (99, 999, 9999), indices under 10, negative
    // indices and the wrap past 32767, and across the block boundary.
    using tolvaran::testing::captured;
    struct point {
        std::int16_t x;
        std::int16_t z;
    };
    // Spreads the points over the range so that neighbours share few digits: j = 0 gives (-32768,
    // 10922) and j = 1 gives (-24849, 8283). Dividing by 3 keeps z within 16 bits even for x =
    // -32768, whose negation alone would not fit.
    const auto point_of = [](int j) {
        const int x = (j * 7919) % 65536 - 32768;
        return point{static_cast<std::int16_t>(x), static_cast<std::int16_t>(-x / 3)};
    };
    struct vertex_case {
        int y, first, count;
    };
    // Each first index sits just before an edge: 990 with 30 points passes 999, 9980 with 40
    // passes 9999, -15 with 40 passes zero, and 32750 with 30 goes on from 32767 to -32768 at its
    // nineteenth point. A count of 0 must add nothing after the opening line.
    const vertex_case vertex_runs[] = {{5, 0, 250},   {-7, 95, 10},   {0, 990, 30},
                                       {9, 9980, 40}, {2, 32750, 30}, {-32768, -15, 40},
                                       {1, 12, 0},    {3, 40, 1},     {4, 0, 9000}};
    for (const auto& c : vertex_runs) {
        const std::string label = "vertex run y " + std::to_string(c.y) + " first " +
                                  std::to_string(c.first) + " count " + std::to_string(c.count);
        table_row(label, [&] {
            const auto y = static_cast<std::int16_t>(c.y);
            const auto first = static_cast<std::int16_t>(c.first);
            const auto count = static_cast<std::int16_t>(c.count);
            const std::string by_run = captured([&](plg_writer& w) {
                w.write_vertex(1, 2, 3, 44);
                w.write_vertex_run(y, first, count, point_of);
            });
            const std::string by_line = captured([&](plg_writer& w) {
                w.write_vertex(1, 2, 3, 44);
                for (int j = 0; j < c.count; ++j) {
                    const point p = point_of(j);
                    // The sum is taken as int and then narrowed, which wraps modulo 65536: 32750 +
                    // 18 becomes -32768. The run has to number its vertices the same way.
                    w.write_vertex(p.x, y, p.z, static_cast<std::int16_t>(c.first + j));
                }
            });
            EXPECT_TRUE(by_run == by_line);
        });
    }
    struct quad_case {
        int color, a, b, c, d, count;
    };
    // The corners of a row may reach an edge together or apart. 9, 99, 999 and 9999 all gain a
    // digit at the first step; 32750, 32751, 32760 and 32740 wrap at four different steps; in the
    // last row only the corner starting at 32760 wraps, at its ninth quadrilateral.
    const quad_case quad_runs[] = {
        {5, 0, 1, 182, 181, 180},
        {5, 95, 96, 277, 276, 10},
        {-3, 9, 99, 999, 9999, 50},
        {7, 10, 10, 10, 10, 300},
        {7, 32750, 32751, 32760, 32740, 30},
        {2, -20, -19, 5, 4, 40},
        {1, 12, 13, 14, 15, 0},
        {1, 12, 13, 14, 15, 1},
        {0, 100, 101, 30100, 30099, 9000},
        {5, 32740, 32741, 32742, 32760, 12},
    };
    for (const auto& c : quad_runs) {
        const std::string label = "quad run " + std::to_string(c.color) + " " +
                                  std::to_string(c.a) + " " + std::to_string(c.b) + " " +
                                  std::to_string(c.c) + " " + std::to_string(c.d) + " count " +
                                  std::to_string(c.count);
        table_row(label, [&] {
            const auto i16 = [](int v) { return static_cast<std::int16_t>(v); };
            const std::string by_run = captured([&](plg_writer& w) {
                // Every corner of the opening line is one below the run's first, so the run starts
                // exactly where a stepped quadrilateral would go on. This is where reuse of kept
                // text is most tempting, and both writers must start from the same state.
                w.write_quad(i16(c.color), i16(c.a - 1), i16(c.b - 1), i16(c.c - 1), i16(c.d - 1));
                w.write_quad_run(i16(c.color), i16(c.a), i16(c.b), i16(c.c), i16(c.d),
                                 i16(c.count));
            });
            const std::string by_line = captured([&](plg_writer& w) {
                w.write_quad(i16(c.color), i16(c.a - 1), i16(c.b - 1), i16(c.c - 1), i16(c.d - 1));
                for (int i = 0; i < c.count; ++i) {
                    // Each corner is narrowed by itself, so one may wrap to -32768 while the
                    // others go on upwards.
                    w.write_quad(i16(c.color), i16(c.a + i), i16(c.b + i), i16(c.c + i),
                                 i16(c.d + i));
                }
            });
            EXPECT_TRUE(by_run == by_line);
        });
    }
}

// The writer's own contract, beyond the calls the tool makes: whatever came
// before, each call writes its own line form with its own values. Kept text
// and stepped digits may only be used where they give those bytes, so each
// sequence is compared with every line formatted on its own.
TEST(PlgWriter, AnyCallSequenceWritesEachLineAsItsOwnForm) {
    // Values stand in the order of the matching write call, with the colour first for polygons and
    // the index last for vertices. Forms that need fewer than five leave the rest unread; the
    // table fills those with 0.
    struct call {
        char form;  // 'v' vertex, 'q' quadrilateral, 't' triangle, 'o' opposite pole
        std::array<int, 5> values;
    };
    // Formats a line from its own values alone, with nothing carried over from earlier calls; that
    // independence is what makes it a fair measure of a writer that does carry text over.
    const auto expected_line = [](const call& c) {
        const auto n = [&](std::size_t i) {
            return std::to_string(static_cast<std::int16_t>(c.values.at(i)));
        };
        switch (c.form) {
        case 'v':
            return n(0) + " " + n(1) + " " + n(2) + " \t #" + n(3) + "\r\n";
        case 'q':
            return n(0) + " 4 " + n(1) + " " + n(2) + " " + n(3) + " " + n(4) + "\r\n";
        case 't':
            return n(0) + " 3 " + n(1) + " " + n(2) + " " + n(3) + "\r\n";
        // Any letter other than v, q and t means the opposite pole, here and in the switch that
        // makes the calls. A new form has to be added to both, or it would quietly be tested as a
        // pole.
        default:
            return "0 " + n(0) + " 0 \t #" + n(1) + "\r\n";
        }
    };
    struct sequence_case {
        const char* what;
        std::vector<call> calls;
    };
    // Most rows follow a line with one that nearly continues it, so a shortcut that checks too
    // little gives wrong bytes. In "one corner left behind" 11, 12, 13 step but 14 stays; in "a
    // colour of more digits" 7 becomes 17, which moves every corner one byte to the right.
    const sequence_case cases[] = {
        {"a quadrilateral that is not the last one stepped",
         {{'q', {10, 10, 10, 10, 10}}, {'q', {10, 10, 20, 30, 40}}}},
        {"steps, then another colour",
         {{'q', {7, 11, 12, 13, 14}}, {'q', {7, 12, 13, 14, 15}}, {'q', {8, 13, 14, 15, 16}}}},
        {"the next corners in another colour",
         {{'q', {7, 11, 12, 13, 14}}, {'q', {8, 12, 13, 14, 15}}}},
        {"the next corners, through a carry, in another colour",
         {{'q', {7, 98, 99, 198, 199}}, {'q', {-7, 99, 100, 199, 200}}}},
        {"the next corners in a colour of more digits",
         {{'q', {7, 11, 12, 13, 14}}, {'q', {17, 12, 13, 14, 15}}}},
        {"steps of one-digit corners", {{'q', {7, 1, 2, 3, 4}}, {'q', {7, 2, 3, 4, 5}}}},
        {"one corner left behind", {{'q', {7, 11, 12, 13, 14}}, {'q', {7, 12, 13, 14, 14}}}},
        {"one corner ahead", {{'q', {7, 11, 12, 13, 14}}, {'q', {7, 12, 13, 15, 15}}}},
        {"the first corner left behind", {{'q', {7, 11, 12, 13, 14}}, {'q', {7, 11, 13, 14, 15}}}},
        {"the same corners twice", {{'q', {7, 55, 55, 55, 55}}, {'q', {7, 55, 55, 55, 55}}}},
        {"corners one less", {{'q', {7, 15, 16, 17, 18}}, {'q', {7, 14, 15, 16, 17}}}},
        {"carries in every corner",
         {{'q', {1, 98, 99, 998, 9999}},
          {'q', {1, 99, 100, 999, 10000}},
          {'q', {1, 100, 101, 1000, 10001}}}},
        {"through zero",
         {{'q', {2, -2, -1, 0, 1}}, {'q', {2, -1, 0, 1, 2}}, {'q', {2, 0, 1, 2, 3}}}},
        {"past 32767",
         {{'q', {3, 32766, 32765, 1, 2}},
          {'q', {3, 32767, 32766, 2, 3}},
          {'q', {3, -32768, 32767, 3, 4}}}},
        {"a triangle between steps",
         {{'q', {7, 11, 12, 13, 14}}, {'t', {7, 9, 9, 9, 0}}, {'q', {7, 12, 13, 14, 15}}}},
        {"vertex indices skipping and going back",
         {{'v', {1, 2, 3, 10, 0}},
          {'v', {1, 2, 3, 12, 0}},
          {'v', {1, 2, 3, 11, 0}},
          {'v', {1, 2, 3, 11, 0}}}},
        {"vertex indices through every carry",
         {{'v', {0, 5, 0, 9, 0}},
          {'v', {0, 5, 0, 10, 0}},
          {'v', {0, 5, 0, 99, 0}},
          {'v', {0, 5, 0, 100, 0}},
          {'v', {0, 5, 0, 101, 0}},
          {'v', {0, 5, 0, 9999, 0}},
          {'v', {0, 5, 0, 10000, 0}}}},
        {"vertex indices through zero and past 32767",
         {{'v', {4, 4, 4, -1, 0}},
          {'v', {4, 4, 4, 0, 0}},
          {'v', {4, 4, 4, 1, 0}},
          {'v', {4, 4, 4, 32767, 0}},
          {'v', {4, 4, 4, -32768, 0}}}},
        {"a new height between consecutive indices",
         {{'v', {1, 2, 3, 40, 0}}, {'v', {1, 7, 3, 41, 0}}, {'v', {1, -7, 3, 42, 0}}}},
        {"a pole between vertices",
         {{'v', {1, 2, 3, 40, 0}}, {'o', {200, 41, 0, 0, 0}}, {'v', {1, 2, 3, 42, 0}}}},
    };
    for (const auto& c : cases) {
        table_row(c.what, [&] {
            std::string expected;
            for (const call& k : c.calls) {
                expected += expected_line(k);
            }
            const auto i16 = [](int v) { return static_cast<std::int16_t>(v); };
            // One writer receives the whole sequence; a fresh one for each call would have no kept
            // text to get wrong.
            const std::string written = tolvaran::testing::captured([&](plg_writer& w) {
                for (const call& k : c.calls) {
                    const auto& v = k.values;
                    switch (k.form) {
                    case 'v':
                        w.write_vertex(i16(v[0]), i16(v[1]), i16(v[2]), i16(v[3]));
                        break;
                    case 'q':
                        w.write_quad(i16(v[0]), i16(v[1]), i16(v[2]), i16(v[3]), i16(v[4]));
                        break;
                    case 't':
                        w.write_triangle(i16(v[0]), i16(v[1]), i16(v[2]), i16(v[3]));
                        break;
                    default:
                        w.write_opposite_pole(i16(v[0]), i16(v[1]));
                        break;
                    }
                }
            });
            EXPECT_EQ(written, expected);
        });
    }
}

TEST(PlgWriter, KeepsLongNamesAndLongOutputIntact) {
    // A name longer than the buffer, and more lines than fit in one buffer.
    scratch_dir dir;
    const std::string path = dir.file("long.plg");
    // The ends differ from the middle, so a name cut short, or pieces of it joined wrongly, cannot
    // pass as a run of equal letters.
    std::string name(600000, 'n');
    name.front() = 'a';
    name.back() = 'z';
    plg_writer writer;
    ASSERT_TRUE(writer.create(path));
    writer.write_header(name, 1, 2);
    std::string expected_vertices;
    for (int i = 0; i < 32000; ++i) {
        // Steps of 7 leave the 16-bit range several times and wrap: the last, i = 31999, gives
        // 191225, which becomes -5383. The expected text is taken from the wrapped value. The
        // index stays below 32767 and needs no such care.
        const auto v = static_cast<std::int16_t>(i * 7 - 32768);
        writer.write_vertex(v, v, v, static_cast<std::int16_t>(i));
        const std::string n = std::to_string(v);
        expected_vertices.append(n).append(" ").append(n).append(" ").append(n);
        expected_vertices.append(" \t #").append(std::to_string(i)).append("\r\n");
    }
    ASSERT_TRUE(writer.close());
    // A file that cannot be read turns into a readable text, so the comparison fails instead of an
    // empty optional being used.
    const std::string text = read_file(path).value_or("(missing)");
    const std::string head = "#plg file produced by Tolvaran\r\n#written by Dremmick\r\n\r\n" +
                             name + " 1 2\r\n\r\n#Vertices\r\n\r\n";
    EXPECT_EQ(text, head + expected_vertices);
}

// A file whose writes and close behave as a table row says, standing in for
// the system's through the writer's file_calls.
struct fake_file {
    // The bytes the writes have taken so far, which also measure how much of the space is used.
    // The rows set fields with designated initialisers, which C++ requires in declaration order,
    // so moving a field here can stop the table from compiling.
    std::string bytes{};
    std::size_t max_write = 0;     // most bytes one write takes; 0 for all
    int interrupt_every = 0;       // every n-th write fails with EINTR; 0 for never
    std::size_t space = SIZE_MAX;  // bytes that fit before writes fail with ENOSPC
    bool zero_write = false;       // a write that takes nothing returns 0
    int close_errno = 0;           // close fails with this; 0 for success
    // Counts interrupted and failed calls too, since the interruptions are timed by it.
    int writes = 0;
    int full_errno = ENOSPC;    // what a write fails with once the space is used
    std::vector<int> closed{};  // every descriptor close was given, in turn
};
// The fake calls get only a descriptor, so they find their file through this pointer. It must be
// set before a writer can flush or close and stay set until that writer is destroyed.
fake_file* the_fake = nullptr;

std::ptrdiff_t fake_write(int /*fd*/, const void* data, std::size_t size) {
    fake_file& f = *the_fake;
    ++f.writes;
    // With 2, calls 2, 4, 6 fail and the retries between them succeed. A value of 1 would fail
    // every call, and a writer that retries after EINTR would never finish.
    if (f.interrupt_every != 0 && f.writes % f.interrupt_every == 0) {
        errno = EINTR;
        return -1;
    }
    std::size_t n = f.max_write != 0 ? std::min(size, f.max_write) : size;
    // Cannot underflow, because bytes never grows beyond space. With max_write 4096 and space
    // 10000, large enough requests take 4096, 4096 and then 1808 bytes, and the next one finds no
    // room.
    n = std::min(n, f.space - f.bytes.size());
    if (n == 0) {
        if (f.zero_write) {
            // errno is left alone here, so the writer has to supply a code of its own; the table
            // expects EIO.
            return 0;
        }
        errno = f.full_errno;
        return -1;
    }
    f.bytes.append(static_cast<const char*>(data), n);
    return static_cast<std::ptrdiff_t>(n);
}

int fake_close(int fd) {
    // Recorded before the outcome is decided, so a close that fails still counts and a second
    // attempt on the same descriptor would be seen.
    the_fake->closed.push_back(fd);
    if (the_fake->close_errno != 0) {
        errno = the_fake->close_errno;
        return -1;
    }
    return 0;
}

TEST(PlgWriter, ShortWritesInterruptionsAndFailedClosesThroughTheFileCalls) {
    // The fixture holds the object made further down from "ball", 300, 30, 15, 10; change one and
    // the other has to follow.
    const std::string ball = tolvaran::testing::fixture("ball.plg");
    // What a row does with its writer: the usage example and a close, then
    // perhaps another close; or nothing at all.
    enum class use { whole_object, closed_twice, never_opened };
    struct io_case {
        const char* what;
        // The starting state of the fake, copied for each row because the calls change it.
        fake_file file;
        bool complete;       // what close returns (each time)
        const char* action;  // of the failure, when not complete
        int code;
        // The file must hold exactly this many leading bytes of the fixture, so a failure part way
        // may neither lose, repeat nor reorder what was already taken.
        std::size_t kept;  // bytes that reach the file
        use steps = use::whole_object;
        std::vector<int> closed = {99};  // the descriptors closed, by the end
    };
    const std::size_t all = ball.size();
    // The rules the rows hold the writer to: short and interrupted writes are carried on to the
    // end, EINTR from close counts as success, the first failure outlasts later ones, and the
    // descriptor is closed once even after a failed write.
    const io_case cases[] = {
        {"short writes of 7 bytes", {.max_write = 7}, true, "", 0, all},
        {"short writes of 1 byte", {.max_write = 1}, true, "", 0, all},
        {"every other write interrupted", {.interrupt_every = 2}, true, "", 0, all},
        {"short and interrupted", {.max_write = 1000, .interrupt_every = 3}, true, "", 0, all},
        {"an interrupted close has released the descriptor",
         {.close_errno = EINTR},
         true,
         "",
         0,
         all},
        {"a failing close", {.close_errno = EIO}, false, "close", EIO, all},
        {"a close the system refuses is reported as itself",
         {.close_errno = EPERM},
         false,
         "close",
         EPERM,
         all},
        {"a second close writes nothing and closes nothing again",
         {},
         true,
         "",
         0,
         all,
         use::closed_twice},
        {"a failing close, then a second one: the first failure stays",
         {.close_errno = EIO},
         false,
         "close",
         EIO,
         all,
         use::closed_twice},
        {"a writer never opened closes nothing, not even descriptor 0",
         {},
         true,
         "",
         0,
         0,
         use::never_opened,
         {}},
        {"the disk fills part way",
         {.max_write = 4096, .space = 10000},
         false,
         "write",
         ENOSPC,
         10000},
        {"a write that takes nothing",
         {.space = 5000, .zero_write = true},
         false,
         "write",
         EIO,
         5000},
        {"a write the system refuses is reported as itself",
         {.space = 6000, .full_errno = EPERM},
         false,
         "write",
         EPERM,
         6000},
        {"a failed write, then a failed close: the write is reported",
         {.space = 1000, .close_errno = EIO},
         false,
         "write",
         ENOSPC,
         1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake_file file = c.file;
        // Set before the writer exists and cleared after the inner block, because the writer's
        // destructor may still reach the fakes.
        the_fake = &file;
        {
            plg_writer writer({fake_write, fake_close});
            if (c.steps != use::never_opened) {
                // 99 need not be an open descriptor: the writer has been given the fakes, which
                // never pass it to the system.
                ASSERT_TRUE(writer.attach(99, "fake.plg"));
                const auto judgement = tolvaran::judge_shape({"ball", 300, 30, 15, 10});
                ASSERT_TRUE(judgement.shape);
                tolvaran::make_sphere(writer, *judgement.shape);
            }
            EXPECT_EQ(writer.close(), c.complete);
            if (c.steps == use::closed_twice) {
                // The second result must repeat the first, so a failed close cannot later look
                // like a success.
                EXPECT_EQ(writer.close(), c.complete) << "the second close";
            }
            EXPECT_STREQ(writer.failure().action, c.action);
            EXPECT_EQ(writer.failure().code, c.code);
        }
        the_fake = nullptr;
        // Checked after the writer is gone, so anything its destructor wrote or closed is
        // included. A kept of 0 makes the expected text empty, as for the writer never opened.
        EXPECT_TRUE(file.bytes == ball.substr(0, c.kept)) << file.bytes.size() << " bytes";
        EXPECT_EQ(file.closed, c.closed) << "the descriptors closed, the destructor's included";
    }
}

}  // namespace
