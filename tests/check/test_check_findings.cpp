// Every finding of the checker, each on a known line and column: the small
// fixtures of tests/fixtures/check and one-line changes of a sound pyramid,
// held to the whole list of findings their report gives (nothing more) and
// to the exit status; the report's grouping, cap, muting and promotion; and
// the golden reports of a few fixtures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "check/run_check.hpp"
#include "helpers/check_text.hpp"
#include "helpers/helpers.hpp"
#include "table_row.hpp"

namespace {

using tolvaran::testing::check_text;
using tolvaran::testing::finding_codes;
using tolvaran::testing::fixture;
using tolvaran::testing::summary_of;
using tolvaran::testing::table_row;

// A sound square pyramid, clockwise seen from outside; line n of the file
// is pyramid_lines[n - 1].
const std::vector<std::string> pyramid_lines = {
    "pyramid 5 5", "0 0 0",     "10 0 0",    "10 0 10",   "0 0 10",    "5 8 5",
    "2 4 0 3 2 1", "2 3 0 1 4", "2 3 1 2 4", "2 3 2 3 4", "2 3 3 0 4",
};

// The ending follows the last line too, so with the default the text closes with a line feed, and
// whatever a test appends starts on a new line. Cases that need an unfinished last line cut the
// ending off again with substr.
std::string joined(const std::vector<std::string>& lines, const std::string& ending = "\n") {
    std::string text;
    for (const std::string& line : lines) {
        text += line + ending;
    }
    return text;
}

// The pyramid with line `line` (from 1) in place of its own.
std::string pyramid_with(std::size_t line, const std::string& text) {
    // The shared list is const and serves the whole suite, so the change goes into a copy.
    std::vector<std::string> lines = pyramid_lines;
    // Going through at() makes a wrong line number fail loudly: 12 is past the eleven lines, and 0
    // wraps round to a huge index, so both throw instead of writing outside the list. The text may
    // itself hold a CR or a control byte, and joined still adds the line feed after it.
    lines.at(line - 1) = text;
    return joined(lines);
}

std::string pyramid() { return joined(pyramid_lines); }

// One row of a table: input bytes, options, and what must come back. The status is 1 where an
// error is among the findings and 0 where there are only warnings, notes or nothing. The arguments
// come last and have a default, so a row that needs no options can leave them out.
struct finding_case {
    std::string label;
    std::string bytes;
    std::vector<std::string> findings;  // "LINE:COL severity code", in report order
    int status;
    std::vector<std::string> args{};
};

// Runs the checker once for each row and compares the list of findings as a whole. An extra
// finding, a lost one or two in the wrong order fail the row alike, so a row with an empty list
// states that the input gives no finding at all.
void expect_findings(const std::vector<finding_case>& cases) {
    for (const finding_case& c : cases) {
        // The label goes along with the body, since the same two expectations serve all rows and
        // their line number alone would not tell which input failed.
        table_row(c.label, [&] {
            // The name given here must be the one given to finding_codes: the lines of the report
            // start with it, as in "t.plg:8:1: warning: ...".
            const auto outcome = check_text(c.bytes, "t.plg", c.args);
            EXPECT_EQ(finding_codes(outcome.report, "t.plg"), c.findings) << outcome.report;
            // The full report is streamed into both failure messages, because a bare status or
            // code list says little about which field was misread.
            EXPECT_EQ(outcome.status, c.status) << outcome.report;
        });
    }
}

// One field is spoiled at a time and exactly one finding is expected, so these rows also hold the
// checker to not piling up consequences: a pyramid with an unreadable polygon is not called open
// as well.
TEST(CheckFindings, ErrorsOfTheFieldsOfALine) {
    // Columns count from 1 and point at the field at fault: in "10 abc 0" the bad field starts at
    // column 4. A missing field has no place of its own, so the column is where it would have
    // begun: just after "10 0" (column 5), or at the '#' when a comment follows a blank (column
    // 6). A wrong number of indices is reported at the count, column 3 of "2 4 0 1 4", and not at
    // the end of the line.
    expect_findings({
        {"sound", pyramid(), {}, 0},
        {"coordinate not a number", pyramid_with(3, "10 abc 0"), {"3:4 error not-a-number"}, 1},
        {"coordinate with two points",
         pyramid_with(3, "10 1.2.3 0"),
         {"3:4 error not-a-number"},
         1},
        {"coordinate with a comma", pyramid_with(3, "10 1,5 0"), {"3:4 error not-a-number"}, 1},
        {"hexadecimal coordinate", pyramid_with(3, "0x10 0 0"), {"3:1 error not-a-number"}, 1},
        {"exponent without digits", pyramid_with(3, "1e 0 0"), {"3:1 error not-a-number"}, 1},
        {"surface value not a number",
         pyramid_with(8, "x1 3 0 1 4"),
         {"8:1 error not-a-number"},
         1},
        {"hex surface without digits",
         pyramid_with(8, "0x 3 0 1 4"),
         {"8:1 error not-a-number"},
         1},
        {"vertex count of a polygon not a number",
         pyramid_with(8, "2 three 0 1 4"),
         {"8:3 error not-a-number"},
         1},
        {"index not a number", pyramid_with(8, "2 3 0 one 4"), {"8:7 error not-a-number"}, 1},
        {"index with a fraction", pyramid_with(8, "2 3 0 1.0 4"), {"8:7 error not-a-number"}, 1},
        {"vertex count of the object not a number",
         pyramid_with(1, "pyramid five 5"),
         {"1:9 error not-a-number"},
         1},
        {"no z", pyramid_with(3, "10 0"), {"3:5 error missing-field"}, 1},
        {"no z before a comment", pyramid_with(3, "10 0 # z?"), {"3:6 error missing-field"}, 1},
        {"no polygon count", pyramid_with(1, "pyramid 5"), {"1:10 error missing-field"}, 1},
        {"no vertex count of a polygon", pyramid_with(8, "2"), {"8:2 error missing-field"}, 1},
        {"coordinate too large for a double",
         pyramid_with(3, "1e999 0 0"),
         {"3:1 error out-of-range"},
         1},
        {"nan", pyramid_with(3, "10 NaN 0"), {"3:4 error out-of-range"}, 1},
        {"infinity", pyramid_with(3, "-inf 0 0"), {"3:1 error out-of-range"}, 1},
        {"vertex count of 40000",
         pyramid_with(1, "pyramid 40000 5"),
         {"1:9 error out-of-range"},
         1},
        {"vertex count of 4,000,000,000",
         pyramid_with(1, "pyramid 4000000000 5"),
         {"1:9 error out-of-range"},
         1},
        {"negative polygon count", pyramid_with(1, "pyramid 5 -5"), {"1:11 error out-of-range"}, 1},
        {"surface value 65536", pyramid_with(8, "65536 3 0 1 4"), {"8:1 error out-of-range"}, 1},
        {"surface value -32769", pyramid_with(8, "-32769 3 0 1 4"), {"8:1 error out-of-range"}, 1},
        {"surface value 0x10000",
         pyramid_with(8, "0x10000 3 0 1 4"),
         {"8:1 error out-of-range"},
         1},
        {"polygon of no vertices", pyramid_with(8, "2 0"), {"8:3 error out-of-range"}, 1},
        {"polygon of 32768 vertices",
         pyramid_with(8, "2 32768 0 1 4"),
         {"8:3 error out-of-range"},
         1},
        {"index past the vertices", pyramid_with(8, "2 3 0 5 4"), {"8:7 error bad-index"}, 1},
        {"negative index", pyramid_with(8, "2 3 0 -1 4"), {"8:7 error bad-index"}, 1},
        {"index far past any count",
         pyramid_with(8, "2 3 0 1 99999999999"),
         {"8:9 error bad-index"},
         1},
        {"fewer indices than the count",
         pyramid_with(8, "2 4 0 1 4"),
         {"8:3 error index-count"},
         1},
        {"indices cut by a comment", pyramid_with(8, "2 3 0 1 # 4"), {"8:3 error index-count"}, 1},
        {"a number of 65 digits",
         pyramid_with(3, std::string(65, '1') + " 0 0"),
         {"3:1 error too-long"},
         1},
        {"every line of an object counts as read after an error",
         pyramid_with(3, "10 x 0") + "",
         {"3:4 error not-a-number"},
         1},
    });
}

// These inputs are wrong as files rather than in one field: no text at all, no object, an object
// cut short, or bytes that don't belong in text. The test first builds the inputs that don't fit
// in a table row, then runs them with the rest.
TEST(CheckFindings, ErrorsOfTheFileAsAWhole) {
    std::string png = "\x89PNG\r\n\x1a\n";
    // The length must be given because the bytes start with a NUL; built from the literal alone,
    // the string would be empty. It is 12: three NULs and a CR, the four letters, then three NULs
    // and 0x10.
    png += std::string("\0\0\0\rIHDR\0\0\0\x10", 12);
    std::string utf16le = "\xff\xfe";
    std::string utf16le_plain;
    std::string utf16be = "\xfe\xff";
    // Widens the pyramid's ASCII to UTF-16 by putting a zero byte beside each character: after it
    // for little-endian, before it for big-endian. The plain variant has no byte-order mark, so
    // there only the zero bytes can give the encoding away.
    for (const char c : pyramid()) {
        utf16le += c;
        utf16le += '\0';
        utf16le_plain += c;
        utf16le_plain += '\0';
        utf16be += '\0';
        utf16be += c;
    }
    // A NUL past the first block is a control byte in a line, not a sign
    // that the file is binary.
    std::string late_nul;
    // Each padding line is 10 bytes, so 30,000 of them make 300,000 bytes, more than the 262,144
    // of a 256 KiB block. Fewer than 26,215 lines would leave the NUL within the first block and
    // test something else.
    for (int i = 0; i < 30000; ++i) {
        late_nul += "# padding\n";
    }
    late_nul += pyramid_with(3, std::string("10 0 0 # \0", 10));
    // A truncated object is reported where the text stops: nine ended lines give 10:1, while "0 0
    // 0" with no ending gives 2:6. The row for the end of a block is exactly 262,144 bytes: 13 for
    // the object line and '#', 262,130 of filler and the line feed. An overlong line is reported
    // at 262145, the first column past 256 KiB, whether or not the line ever ends.
    expect_findings({
        {"empty", "", {"1:1 error empty-file"}, 1},
        {"only comments", "# a comment\n\n  # another\n", {"1:1 error no-object"}, 1},
        {"only blanks", "\n\n \t\n", {"1:1 error no-object"}, 1},
        {"UTF-16 with a byte-order mark", utf16le, {"1:1 error not-text"}, 1},
        {"UTF-16 without one", utf16le_plain, {"1:1 error not-text"}, 1},
        {"UTF-16 big-endian", utf16be, {"1:1 error not-text"}, 1},
        {"binary", png, {"1:1 error not-text"}, 1},
        {"many control bytes", std::string(100, '\x01') + pyramid(), {"1:1 error not-text"}, 1},
        {"a NUL far into the file", late_nul, {"30003:10 error control-character"}, 1},
        {"escape in a field", pyramid_with(3, "10 0\x1b 0"), {"3:5 error control-character"}, 1},
        {"bell in a comment line", "# hello\a\n" + pyramid(), {"1:8 error control-character"}, 1},
        {"Ctrl-Z with text after it",
         pyramid() + "\x1a# more\n",
         {"12:1 error control-character"},
         1},
        {"Ctrl-Z in the last line, text after it",
         pyramid_with(11, "2 3 3 0 4\x1a 5"),
         {"11:10 error control-character"},
         1},
        {"two Ctrl-Z at the end: the last ends the text, the first is in it",
         pyramid() + "\x1a\x1a",
         {"12:1 error control-character"},
         1},
        {"only a Ctrl-Z", "\x1a\r\n", {"1:1 error empty-file", "1:1 note dos-end-of-file"}, 1},
        {"DEL after the fields",
         pyramid_with(4, "10 0 10 \x7f"),
         {"4:9 error control-character"},
         1},
        {"end of file in the polygons",
         joined({pyramid_lines.begin(), pyramid_lines.end() - 2}),
         {"10:1 error truncated"},
         1},
        {"end of file in the vertices",
         joined({pyramid_lines.begin(), pyramid_lines.begin() + 3}),
         {"4:1 error truncated"},
         1},
        {"end of file in a line without its ending",
         "pyramid 5 5\n0 0 0",
         {"2:6 error truncated"},
         1},
        {"end of file at the end of the first block",
         "pyramid 5 5\n#" + std::string(std::size_t{256} * 1024 - 14, 'x') + "\n",
         {"3:1 error truncated"},
         1},
        {"text after the object", pyramid() + "garbage here\n", {"12:1 error trailing-text"}, 1},
        {"a half object line after the object",
         pyramid() + "\n  box 8\n",
         {"13:3 error trailing-text"},
         1},
        {"a line of 300 KiB",
         "# " + std::string(std::size_t{300} * 1024, 'x') + "\n" + pyramid(),
         {"1:262145 error too-long"},
         1},
        {"a line of 300 KiB without an end",
         std::string(std::size_t{300} * 1024, '7'),
         {"1:262145 error too-long"},
         1},
    });
}

// Nothing here stops the object from being read, so the status stays 0, apart from the last row,
// where a real error is added to see its column.
TEST(CheckFindings, WarningsAboutTheText) {
    std::vector<std::string> crlf_one = pyramid_lines;
    // With the line feed that joined adds, this one line ends in CR LF among LF lines. The warning
    // points at the ending: "10 0 0" has six characters, so column 7.
    crlf_one[2] += "\r";
    std::vector<std::string> semicolon = pyramid_lines;
    semicolon.insert(semicolon.begin() + 1, "; a comment some writers put");
    semicolon.insert(semicolon.begin() + 3, "; and another");
    // Lines the splitter counts in a section, around ones it leaves to the
    // general reading: blank and comment lines, and one with another ending.
    std::vector<std::string> spaced = pyramid_lines;
    spaced[5] += "\r";
    spaced.insert(spaced.begin() + 3, {"", "# note"});
    spaced.insert(spaced.begin() + 10, "   ");
    spaced.emplace_back("* end");
    // A line ending counts as mixed when it differs from the first one of the text, so in CR LF
    // text the odd line is the LF one. A last line with no ending at all gives no warning. The
    // byte-order mark takes up no column: in "pyramid 5 x" after the mark, the bad field is still
    // at column 11.
    expect_findings({
        {"counted lines around blank, comment and CR LF lines",
         joined(spaced),
         {"8:6 warning mixed-line-endings", "15:1 warning star-comment"},
         0},
        {"one line in CR LF", joined(crlf_one), {"3:7 warning mixed-line-endings"}, 0},
        {"one line in LF",
         joined({pyramid_lines.begin(), pyramid_lines.end() - 1}, "\r\n") + pyramid_lines.back() +
             "\n",
         {"11:10 warning mixed-line-endings"},
         0},
        {"no ending on the last line only",
         joined(pyramid_lines, "\r\n").substr(0, joined(pyramid_lines, "\r\n").size() - 2),
         {},
         0},
        {"semicolon comments, warned once",
         joined(semicolon),
         {"2:1 warning semicolon-comment"},
         0},
        {"UTF-8 byte-order mark", "\xef\xbb\xbf" + pyramid(), {"1:1 warning byte-order-mark"}, 0},
        {"columns after the mark",
         "\xef\xbb\xbfpyramid 5 x\n",
         {"1:1 warning byte-order-mark", "1:11 error not-a-number"},
         1},
    });
}

// What the format's writers wrote, read as its viewers read it: the DOS
// end-of-file byte, '*' comment lines, '#' comments glued to a field, and
// lines that end in a CR alone.
TEST(CheckFindings, WhatTheFormatsWritersWrote) {
    std::vector<std::string> stars = pyramid_lines;
    stars.insert(stars.begin(), "* a comment line as the format describes them");
    stars.insert(stars.begin() + 4, "  * and another");
    // A Ctrl-Z as the last byte of the first block the reader takes: what
    // comes after it decides.
    const std::size_t block = std::size_t{256} * 1024;
    const std::string to_block_end =
        pyramid() + "#" + std::string(block - 2 - pyramid().size(), 'x') + "\n\x1a";
    std::string mac_blocks;
    // As long as the padding of the NUL case, 300,000 bytes, but with CR endings, so the first 256
    // KiB hold no line feed at all. The warning belongs to the first ending, after the nine
    // characters of "# padding", at 1:10.
    for (int i = 0; i < 30000; ++i) {
        mac_blocks += "# padding\r";
    }
    mac_blocks += joined(pyramid_lines, "\r");
    const std::string glued_twice = pyramid_with(3, "10 0 0#x") + pyramid_with(7, "2 4 0 3 2 1#b");
    // A 0x1A is taken as the end of the text when only line endings follow it, and as a control
    // character when anything else does. A '#' glued to a field ends the field, so "10 0#0 0" has
    // no z and gets the error and then the warning at the same column; in the object's name it is
    // kept as part of the name. When a lone CR is the first ending, the line feeds after it are
    // the ones that count as mixed.
    expect_findings({
        {"Ctrl-Z after the last line", pyramid() + "\x1a", {"12:1 note dos-end-of-file"}, 0},
        {"Ctrl-Z and line endings after it",
         joined(pyramid_lines, "\r\n") + "\x1a\r\n\r\n\n",
         {"12:1 note dos-end-of-file"},
         0},
        {"Ctrl-Z ending the last line",
         pyramid().substr(0, pyramid().size() - 1) + "\x1a",
         {"11:10 note dos-end-of-file"},
         0},
        {"Ctrl-Z ending a block, a line ending in the next",
         to_block_end + "\r\n",
         {"13:1 note dos-end-of-file"},
         0},
        {"Ctrl-Z ending a block, text in the next",
         to_block_end + "\r\n# more\n",
         {"13:1 error control-character", "13:2 warning mixed-line-endings"},
         1},
        {"Ctrl-Z ending a truncated object",
         joined({pyramid_lines.begin(), pyramid_lines.end() - 2}) + "\x1a",
         {"10:1 error truncated", "10:1 note dos-end-of-file"},
         1},
        {"'*' comment lines, warned once", joined(stars), {"1:1 warning star-comment"}, 0},
        {"'#' glued to the last index",
         pyramid_with(7, "2 4 0 3 2 1#bottom"),
         {"7:12 warning glued-comment"},
         0},
        {"'#' glued to z", pyramid_with(2, "0 0 0#origin"), {"2:6 warning glued-comment"}, 0},
        {"'#' glued to the polygon count",
         pyramid_with(1, "pyramid 5 5#apex up"),
         {"1:12 warning glued-comment"},
         0},
        {"'#' glued in two objects, once each",
         glued_twice,
         {"3:7 warning glued-comment", "18:12 warning glued-comment"},
         0},
        {"'#' glued to y leaves the line without z",
         pyramid_with(3, "10 0#0 0"),
         {"3:5 error missing-field", "3:5 warning glued-comment"},
         1},
        {"'#' in the name, kept there",
         pyramid_with(1, "pyramid#1 5 5"),
         {"1:8 warning glued-comment"},
         0},
        {"'#' after a blank on the object line leaves it without counts",
         pyramid_with(1, "pyramid #1 5 5"),
         {"1:9 error missing-field"},
         1},
        {"'#' glued to a surface value leaves the line without a vertex count",
         pyramid_with(8, "2#side 3 0 1 4"),
         {"8:2 error missing-field", "8:2 warning glued-comment"},
         1},
        {"classic Mac text", joined(pyramid_lines, "\r"), {"1:12 warning cr-line-endings"}, 0},
        {"classic Mac text past the first block", mac_blocks, {"1:10 warning cr-line-endings"}, 0},
        {"a CR alone in a line ends it",
         pyramid_with(4, "10 0 10\r# the rest"),
         {"4:8 warning mixed-line-endings", "4:8 warning cr-line-endings"},
         0},
        {"a CR alone ending the object line only",
         "pyramid 5 5\r" + joined({pyramid_lines.begin() + 1, pyramid_lines.end()}),
         {"1:12 warning cr-line-endings", "2:6 warning mixed-line-endings"},
         0},
    });
}

// A fixture of each trait, on a known line: what DOS and Mac editors
// saved, the format's comment forms, and the extensions real files hold
// (a texture name after the counts, U V after X Y Z, a #MULTI file of
// several versions of one object), which read as they are.
TEST(CheckFindings, FixturesOfWhatWritersWrote) {
    const struct {
        const char* fixture;
        std::vector<std::string> findings;
    } cases[] = {
        {"dos-end-of-file.plg", {"14:1 note dos-end-of-file"}},
        {"mac-text.plg", {"1:70 warning cr-line-endings"}},
        {"star-comments.plg", {"1:1 warning star-comment"}},
        {"glued-comments.plg", {"2:12 warning glued-comment"}},
        {"texture-name.plg", {}},
        {"uv-vertices.plg", {}},
        {"multi.plg", {}},
    };
    for (const auto& c : cases) {
        table_row(c.fixture, [&] {
            // The report is asked for under the fixed name "t.plg" and not the fixture's own, so
            // that finding_codes can be given the same name for all rows.
            const auto outcome = check_text(fixture(std::string("check/") + c.fixture), "t.plg");
            EXPECT_EQ(finding_codes(outcome.report, "t.plg"), c.findings) << outcome.report;
            // Warnings and notes leave the status at 0, so one value does for the table; a row
            // that expects an error would need a status of its own.
            EXPECT_EQ(outcome.status, 0) << outcome.report;
        });
    }
}

// The findings of an object line come with the object's, in line and
// column order: its line ending's after the object's own at column 1.
// Lines that look like the plain lines read from the kinds of their bytes
// but are not, each read as the general reading reads it.
TEST(CheckFindings, LinesThatLookPlainButAreNot) {
    // Drops only the final line feed, so that a 0x1A appended to this text sits directly after the
    // last index. There it ends the file and is a note; the same byte at the end of a vertex line
    // has text after it and is an error.
    const std::string last_cut = pyramid().substr(0, pyramid().size() - 1);
    expect_findings({
        {"a tab between fields", pyramid_with(3, "10\t0 0"), {}, 0},
        {"a tab between indices", pyramid_with(8, "2 3 0\t1 4"), {}, 0},
        {"a '#' glued to the last coordinate",
         pyramid_with(3, "10 0 0#c"),
         {"3:7 warning glued-comment"},
         0},
        {"a '#' glued to the last index",
         pyramid_with(8, "2 3 0 1 4#c"),
         {"8:10 warning glued-comment"},
         0},
        {"a 0x1A ending a vertex line",
         pyramid_with(3, "10 0 0\x1a"),
         {"3:7 error control-character"},
         1},
        {"a 0x1A ending the last line, with no line end",
         last_cut + "\x1a",
         {"11:10 note dos-end-of-file"},
         0},
        {"a '+' before a surface value and leading zeros",
         pyramid_with(8, "+2 3 0 1 00000004"),
         {},
         0},
        {"'-0' as a coordinate", pyramid_with(2, "-0 -0 -0"), {}, 0},
        {"nine digits with leading zeros", pyramid_with(3, "000000010 0 0"), {}, 0},
    });
}

// The reader counts the plain lines of a section many at a time: a line
// that is not plain (an error, a comment, a blank line, a leading blank, an
// ending unlike the first), put anywhere in a section, at its ends too, is
// still found on its own line, and the lines after it still counted.
TEST(CheckFindings, LinesCountedManyAtATimeKeepTheirNumbers) {
    std::vector<std::string> ball;  // the tool's output, CR LF lines
    {
        const std::string text = fixture("ball.plg");
        // Splits at the CR LF pairs and leaves them out. The loop relies on the text ending in CR
        // LF: the last pair then moves the position to exactly the size of the text, which ends
        // it.
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t lf = text.find("\r\n", at);
            ball.push_back(text.substr(at, lf - at));
            at = lf + 2;
        }
    }
    const std::size_t vertex_lines[] = {8, 429};  // first and last
    const std::size_t polygon_lines[] = {433, 882};
    // The line numbers above are tied to this fixture. An assertion, not an expectation, because
    // the rest of the test indexes by them and would mean nothing for a file of another length.
    // The last polygon is also the last line of the file.
    ASSERT_EQ(ball.size(), polygon_lines[1]);
    const auto text_of = [](const std::vector<std::string>& lines, const std::string& ending) {
        std::string text;
        for (const std::string& line : lines) {
            text += line + ending;
        }
        return text;
    };
    // Puts "x" in place of the first field and keeps the rest: "7 3 9 2 1" becomes "x 3 9 2 1".
    // That gives not-a-number at column 1 in both sections, for a coordinate as for a surface
    // value. The line must hold a blank and not start with one; with no blank, substr throws.
    const auto unreadable = [](const std::string& line) {
        std::string replaced = "x";
        replaced += line.substr(line.find(' '));
        return replaced;
    };
    const auto at = [](std::size_t line, std::size_t column, const char* what) {
        return std::to_string(line) + ":" + std::to_string(column) + " " + what;
    };
    std::vector<std::size_t> places;
    // Eight neighbouring lines from each start (8 to 15, 200 to 207, 433 to 440, 600 to 607) put
    // the odd line at each position a group of up to eight lines can have, both at the start of a
    // section and well inside it.
    for (std::size_t k = 0; k < 8; ++k) {
        for (const std::size_t from :
             {vertex_lines[0], std::size_t{200}, polygon_lines[0], std::size_t{600}}) {
            places.push_back(from + k);
        }
    }
    // Some cases put their error three lines further on, so from 426 and 879 it falls on the last
    // vertex and the last polygon. Anything closer to the end would carry the error out of the
    // section, and at the end of the file out of the list.
    places.insert(places.end(), {vertex_lines[1] - 3, polygon_lines[1] - 3});
    for (const std::size_t k : places) {
        // Inserts before the given line, so the new text takes that number and the old line moves
        // down by one. That is why the cases built with it expect their error at k + 1.
        const auto put = [&](std::size_t line, const std::string& text) {
            std::vector<std::string> lines = ball;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(line - 1), text);
            return lines;
        };
        // The lines are taken by value, so the shared list stays whole for the next case, and a
        // list already changed by put can be passed in as well.
        const auto error_at = [&](std::vector<std::string> lines, std::size_t line) {
            lines.at(line - 1) = unreadable(lines.at(line - 1));
            return lines;
        };
        const std::string error = "error not-a-number";
        // Line k as it stands, wanted for its length: a line ending that differs is reported at
        // the column after the last character.
        const std::string lf_line = ball.at(k - 1);
        const struct {
            std::string label;
            std::string bytes;
            std::vector<std::string> findings;
        } cases[] = {
            {"an error", text_of(error_at(ball, k), "\r\n"), {at(k, 1, error.c_str())}},
            {"a comment line, then an error",
             text_of(error_at(put(k, "# c"), k + 1), "\r\n"),
             {at(k + 1, 1, error.c_str())}},
            {"a blank line, then an error",
             text_of(error_at(put(k, "  "), k + 1), "\r\n"),
             {at(k + 1, 1, error.c_str())}},
            {"a leading blank, then an error",
             [&] {
                 // The error goes on the line after the indented one, not on it: unreadable cuts
                 // at the first blank, and the report has to show that the indented line itself
                 // was read without a finding.
                 std::vector<std::string> lines = error_at(ball, k + 1);
                 lines.at(k - 1) = " " + lines.at(k - 1);
                 return text_of(lines, "\r\n");
             }(),
             {at(k + 1, 1, error.c_str())}},
            {"an LF line in CR LF text, then an error three lines on",
             [&] {
                 std::string text;
                 const std::vector<std::string> lines = error_at(ball, k + 3);
                 for (std::size_t i = 0; i < lines.size(); ++i) {
                     // The index counts from 0 and k from 1, hence the + 1. Only line k gets the
                     // other ending; the next case is the same with the two endings exchanged.
                     text += lines[i] + (i + 1 == k ? "\n" : "\r\n");
                 }
                 return text;
             }(),
             {at(k, lf_line.size() + 1, "warning mixed-line-endings"),
              at(k + 3, 1, error.c_str())}},
            {"a CR LF line in LF text, then an error three lines on",
             [&] {
                 std::string text;
                 const std::vector<std::string> lines = error_at(ball, k + 3);
                 for (std::size_t i = 0; i < lines.size(); ++i) {
                     text += lines[i] + (i + 1 == k ? "\r\n" : "\n");
                 }
                 return text;
             }(),
             {at(k, lf_line.size() + 1, "warning mixed-line-endings"),
              at(k + 3, 1, error.c_str())}},
        };
        for (const auto& c : cases) {
            // The same six labels come back for each place, so the line number is added to tell
            // the rows apart.
            table_row(c.label + " at line " + std::to_string(k), [&] {
                const auto outcome = check_text(c.bytes, "t.plg");
                EXPECT_EQ(finding_codes(outcome.report, "t.plg"), c.findings) << outcome.report;
                EXPECT_EQ(outcome.status, 1) << outcome.report;
            });
        }
    }
    // In the cases above, an error on a section's last line always comes after a line with another
    // ending. Here the text is otherwise untouched, so the whole section up to its last line is
    // plain.
    for (const std::size_t k : {vertex_lines[1], polygon_lines[1]}) {
        table_row("an error on a section's last line, " + std::to_string(k), [&] {
            std::vector<std::string> lines = ball;
            lines.at(k - 1) = unreadable(lines.at(k - 1));
            const auto outcome = check_text(text_of(lines, "\r\n"), "t.plg");
            EXPECT_EQ(finding_codes(outcome.report, "t.plg"),
                      std::vector<std::string>{at(k, 1, "error not-a-number")})
                << outcome.report;
        });
    }
}

// The facing of an object is known only once its polygons have been read, yet it is reported at
// column 1 of the object line, ahead of the line ending at column 16 that was met long before.
// Both ways of running, in order and with three threads, have to put the later discovery first.
TEST(CheckFindings, FindingsComeInLineAndColumnOrder) {
    for (const int threads : {0, 3}) {
        const auto outcome = check_text(fixture("check/order.plg"), "t.plg", {}, threads);
        EXPECT_EQ(finding_codes(outcome.report, "t.plg"),
                  (std::vector<std::string>{"3:1 warning faces-inward",
                                            "3:16 warning mixed-line-endings"}))
            << outcome.report;
    }
}

// "Differs from the output of tolvaran" only where the vertices say the
// object is the tool's (most of them are): hand-made objects whose counts
// fit the sphere's formulas get no note; the tool's output with its text
// or a vertex changed does.
TEST(CheckFindings, OnlyTheToolsVerticesAreComparedWithItsOutput) {
    // The fixture has CR LF lines; removing the CRs changes all its endings and leaves the numbers
    // alone. One note is expected for the whole object, not one a line.
    std::string cap_lf = fixture("cap.plg");
    std::erase(cap_lf, '\r');
    std::string cap_colour = fixture("cap.plg");
    // The CR LF in the search text ties the match to the start of a line, so that a longer number
    // ending in 7 is not hit. It is part of the 11 characters replaced and is put back. If the
    // fixture no longer held this line, find would give npos and replace would throw.
    cap_colour.replace(cap_colour.find("\r\n7 3 9 2 1"), 11, "\r\n8 3 9 2 1");
    std::string cap_moved = fixture("cap.plg");
    // Only the last digit changes, the seventh character of the line, and the note is expected at
    // just that byte, 9:7. The colour case likewise points at the one digit it changed, 22:1.
    cap_moved.replace(cap_moved.find("0 49 85"), 7, "0 49 86");
    expect_findings({
        {"a diamond", fixture("check/diamond.plg"), {}, 0},
        {"a tetrahedron", fixture("check/tetrahedron.plg"), {}, 0},
        {"a box of triangles", fixture("check/box-triangles.plg"), {}, 0},
        {"the tool's output in LF", cap_lf, {"4:10 note differs-from-tool"}, 0},
        {"the tool's output with a colour changed", cap_colour, {"22:1 note differs-from-tool"}, 0},
        {"the tool's output with a vertex moved", cap_moved, {"9:7 note differs-from-tool"}, 0},
    });
}

// All of these are sound to read and doubtful only as solids, so none is more than a warning. The
// position tells what is meant: box-inward is reported once, at the object's line, and
// box-reversed at the line of the one polygon. Two findings may share a position, as at 16:1,
// where a vertex is both unused and a duplicate.
TEST(CheckFindings, WarningsAboutTheShape) {
    const struct {
        const char* fixture;
        std::vector<std::string> findings;
    } cases[] = {
        {"box.plg", {}},
        {"two-objects.plg", {}},
        {"box-reversed.plg", {"22:1 warning reversed-face"}},
        {"box-inward.plg", {"4:1 warning faces-inward"}},
        {"box-open.plg", {"17:1 warning not-closed"}},
        {"box-bent.plg", {"20:1 warning not-planar"}},
        {"box-degenerate.plg", {"17:1 warning not-closed", "23:1 warning degenerate-polygon"}},
        {"box-extra-vertices.plg",
         {"15:1 warning unused-vertex", "16:1 warning unused-vertex",
          "16:1 warning duplicate-vertex"}},
        {"two-parts.plg", {"20:1 warning faces-inward"}},
        {"hollow-box.plg", {}},
        {"tank-inside.plg", {"3:1 warning faces-inward", "12:1 warning not-closed"}},
    };
    for (const auto& c : cases) {
        table_row(c.fixture, [&] {
            const auto outcome = check_text(fixture(std::string("check/") + c.fixture), "t.plg");
            EXPECT_EQ(finding_codes(outcome.report, "t.plg"), c.findings) << outcome.report;
            // One status serves the table, as warnings don't raise it; an error in any fixture
            // would fail its row here too.
            EXPECT_EQ(outcome.status, 0) << outcome.report;
        });
    }
}

// A square of side 100 with one corner lifted: whole numbers may each have
// been truncated by up to 1, which lifts a corner of such a square by up to
// about 4 from the plane of the other three; decimals by their last digit's
// place value.
TEST(CheckFindings, PlanarityAllowsWhatTheDigitsExplain) {
    const auto square = [](const std::string& corner, const std::string& unit) {
        return "sq 4 1\n0" + unit + " 0 0\n100" + unit + " 0 0\n100 100 " + corner + "\n0 100" +
               unit + " 0\n1 4 0 1 2 3\n";
    };
    // A single polygon is never a closed solid; without this option all rows would carry that
    // warning as well.
    const std::vector<std::string> open{"--ignore", "not-closed"};
    expect_findings({
        {"whole numbers, flat", square("0", ""), {}, 0, open},
        {"whole numbers, lifted 4", square("4", ""), {}, 0, open},
        {"whole numbers, lifted 5", square("5", ""), {"6:1 warning not-planar"}, 0, open},
        {"tenths, lifted 0.4", square("0.4", ".0"), {}, 0, open},
        {"tenths, lifted 0.5", square("0.5", ".0"), {"6:1 warning not-planar"}, 0, open},
        {"millionths, lifted 0.001",
         square("0.001000", ".000000"),
         {"6:1 warning not-planar"},
         0,
         open},
        {"a coarse exponent explains more", square("2e1", ".0"), {}, 0, open},
    });
}

// The summary is kept apart from the findings: muting faces-inward takes away the warning but the
// line still says "faces inward", and making it an error changes only the verdict. Counts are
// summed over the objects, so in the last row 5 + 3 + 8 vertices give 16 and 5 + 2 + 6 polygons
// give 13. After a read error the summary says nothing of closed or facing.
TEST(CheckFindings, SummariesGiveThePlainVerdict) {
    const struct {
        std::string label;
        std::string bytes;
        std::vector<std::string> args;
        std::string summary;
    } cases[] = {
        {"box",
         fixture("check/box.plg"),
         {},
         "1 object, 8 vertices, 6 polygons, closed, faces outward: ok"},
        {"two objects",
         fixture("check/two-objects.plg"),
         {},
         "2 objects, 13 vertices, 11 polygons, closed, faces outward: ok"},
        {"inward",
         fixture("check/box-inward.plg"),
         {},
         "1 object, 8 vertices, 6 polygons, closed, faces inward: ok with 1 warning"},
        {"inward made an error",
         fixture("check/box-inward.plg"),
         {"--error", "faces-inward"},
         "1 object, 8 vertices, 6 polygons, closed, faces inward: 1 error"},
        {"inward muted",
         fixture("check/box-inward.plg"),
         {"--ignore=faces-inward"},
         "1 object, 8 vertices, 6 polygons, closed, faces inward: ok"},
        {"open",
         fixture("check/box-open.plg"),
         {},
         "1 object, 8 vertices, 5 polygons, not closed, faces outward: ok with 1 warning"},
        {"extra vertices",
         fixture("check/box-extra-vertices.plg"),
         {},
         "1 object, 10 vertices, 6 polygons, closed, faces outward: ok with 3 warnings"},
        {"an error", pyramid_with(3, "10 abc 0"), {}, "1 object, 5 vertices, 5 polygons: 1 error"},
        {"no object", "", {}, "no object: 1 error"},
        {"a flat closed object",
         "flat 3 2\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n1 3 0 2 1\n",
         {},
         "1 object, 3 vertices, 2 polygons, closed, flat (no volume): ok with 1 warning"},
        {"one closed and one open",
         pyramid() + "open 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n",
         {},
         "2 objects, 8 vertices, 6 polygons, 1 of 2 closed: ok with 1 warning"},
        {"one outward and one inward",
         pyramid() + "flip 3 2\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n1 3 0 2 1\n" +
             fixture("check/box-inward.plg"),
         {},
         "3 objects, 16 vertices, 13 polygons, closed, facing mixed: ok with 2 warnings"},
    };
    for (const auto& c : cases) {
        table_row(c.label, [&] {
            const auto outcome = check_text(c.bytes, "t.plg", c.args);
            EXPECT_EQ(summary_of(outcome.report, "t.plg"), c.summary) << outcome.report;
        });
    }
}

// The pyramid with its five polygons' surface values in place of its own.
std::string pyramid_surfaces(const std::vector<std::string>& values) {
    std::vector<std::string> lines = pyramid_lines;
    for (std::size_t p = 0; p < 5; ++p) {
        std::string& line = lines.at(6 + p);
        line = values.at(p) + line.substr(line.find(' '));
    }
    return joined(lines);
}

// A surface value the checker refuses is not reported as a value of the
// file's (as 0): it is left out of the object's surfaces. The values are
// counted a run at a time: a value in two runs, and runs out of order.
TEST(CheckFindings, RefusedSurfaceValuesAreLeftOutOfTheSurfaces) {
    const struct {
        std::string label;
        std::string bytes;
        std::string surfaces;
    } cases[] = {
        {"sound", pyramid(), "\"surfaces\":[{\"value\":2,\"count\":5}]"},
        {"65536", pyramid_with(8, "65536 3 0 1 4"), "\"surfaces\":[{\"value\":2,\"count\":4}]"},
        {"-32769", pyramid_with(8, "-32769 3 0 1 4"), "\"surfaces\":[{\"value\":2,\"count\":4}]"},
        {"0x10000", pyramid_with(7, "0x10000 4 0 3 2 1"),
         "\"surfaces\":[{\"value\":2,\"count\":4}]"},
        {"not a number", pyramid_with(11, "x1 3 3 0 4"),
         "\"surfaces\":[{\"value\":2,\"count\":4}]"},
        {"a written 0 stays", pyramid_with(8, "0 3 0 1 4"),
         "\"surfaces\":[{\"value\":0,\"count\":1},{\"value\":2,\"count\":4}]"},
        {"one value in three runs", pyramid_surfaces({"2", "7", "2", "7", "2"}),
         "\"surfaces\":[{\"value\":2,\"count\":3},{\"value\":7,\"count\":2}]"},
        {"runs of a higher value first", pyramid_surfaces({"9", "9", "3", "3", "9"}),
         "\"surfaces\":[{\"value\":3,\"count\":2},{\"value\":9,\"count\":3}]"},
        {"a refused value within a run", pyramid_surfaces({"5", "5", "65536", "5", "6"}),
         "\"surfaces\":[{\"value\":5,\"count\":3},{\"value\":6,\"count\":1}]"},
    };
    for (const auto& c : cases) {
        table_row(c.label, [&] {
            const auto outcome = check_text(c.bytes, "t.plg", {"--json"});
            // A search is enough although the rest of the JSON is not looked at: the expected text
            // runs from the key to the closing bracket, so an extra entry, such as one for 0,
            // would break the match.
            EXPECT_NE(outcome.report.find(c.surfaces), std::string::npos) << outcome.report;
        });
    }
}

// Many findings of one code in one object: the first three, then the fourth
// standing for the rest; a cap on the lines a file prints.
TEST(CheckFindings, RepeatedFindingsAreGroupedAndCapped) {
    std::string many = "many 3 40\n0 0 0\n1 0 0\n0 1 0\n";
    for (int i = 0; i < 40; ++i) {
        many += "1 3 0 1 1\n";
    }
    // The object is open too; that warning is muted here so that the list holds only the unused
    // vertex and the group.
    const auto grouped = check_text(many, "t.plg", {"--ignore", "not-closed"});
    EXPECT_EQ(finding_codes(grouped.report, "t.plg"),
              (std::vector<std::string>{
                  "4:1 warning unused-vertex", "5:1 warning degenerate-polygon",
                  "6:1 warning degenerate-polygon", "7:1 warning degenerate-polygon",
                  "8:1 warning degenerate-polygon"}));
    EXPECT_NE(grouped.report.find(
                  "t.plg:8:1: warning: polygon 3 has fewer than 3 distinct vertices, so no area, "
                  "and 36 more [degenerate-polygon]\n"),
              std::string::npos)
        << grouped.report;
    // Grouping shortens the list but not the count: 40 degenerate polygons and one unused vertex.
    EXPECT_NE(grouped.report.find("ok with 41 warnings"), std::string::npos) << grouped.report;

    // Nothing is muted in this run, so not-closed comes on top and the total is 42. Two are shown,
    // and the 40 in the closing line count the findings behind the group too, not only the lines
    // left out.
    const auto capped = check_text(many, "t.plg", {"--max-findings", "2"});
    EXPECT_EQ(finding_codes(capped.report, "t.plg").size(), 2U) << capped.report;
    EXPECT_NE(capped.report.find("t.plg: 40 more findings not shown (at most 2 a file: "
                                 "--max-findings)\n"),
              std::string::npos)
        << capped.report;
    EXPECT_NE(capped.report.find(": ok with 42 warnings\n"), std::string::npos) << capped.report;

    // Zero is a real cap and not a word for "no limit": no finding is printed.
    const auto none = check_text(many, "t.plg", {"--max-findings=0"});
    EXPECT_TRUE(finding_codes(none.report, "t.plg").empty()) << none.report;
}

// The same report whether objects are judged on the pool or in order on one
// thread (as the WebAssembly build does).
TEST(CheckFindings, ThePoolReportsAsTheOneThreadDoes) {
    std::string all;
    for (const char* name : {"box.plg", "box-reversed.plg", "box-bent.plg", "box-open.plg",
                             "box-extra-vertices.plg", "two-objects.plg"}) {
        all += fixture(std::string("check/") + name) + "\n";
    }
    // Doubling the text gives the same objects a second time on other lines, so a result attached
    // to the wrong one of two equal objects would show by its line number.
    all += all;
    for (const std::string& bytes : {all, fixture("ball.plg") + all + fixture("cap.plg")}) {
        const auto in_order = check_text(bytes, "t.plg", {}, 0);
        const auto pooled = check_text(bytes, "t.plg", {}, 3);
        EXPECT_EQ(pooled.report, in_order.report);
        EXPECT_EQ(pooled.status, in_order.status);
    }
    // Objects go to the threads in batches: findings between objects (a
    // control byte in a comment line) keep their place among the objects'
    // over many batches; and by default the threads start only past the
    // first 4 MiB, in the middle of the file.
    std::string spread;
    for (int i = 0; i < 2000; ++i) {
        // The polygon 4 2 1 is the pyramid's own 1 2 4 turned round. It is put in every seventh
        // pyramid, 286 of the 2,000, so that findings of objects stand irregularly between the
        // bells in the comment lines, one of which follows each pyramid.
        spread += (i % 7 == 0 ? pyramid_with(9, "2 3 4 2 1") : pyramid()) + "# \a\n";
    }
    std::string long_spread;
    // Grown to at least 6 MiB so that the text goes well past the point where the default brings
    // in its threads, and both ways of judging take part in one report.
    while (long_spread.size() < (std::size_t{6} << 20U)) {
        long_spread += fixture("cap.plg") + "# \a\n" + fixture("check/box-reversed.plg");
    }
    // Without so high a cap the comparison would cover only the first findings, and those past it
    // could be out of order unseen.
    const std::vector<std::string> all_findings{"--max-findings", "100000000"};
    const struct {
        const char* label;
        // A reference, so the table doesn't copy a text of 6 MiB; both strings are declared before
        // it and outlive it.
        const std::string& bytes;
        int threads;
    } cases[] = {{"2,000 pyramids, 3 threads", spread, 3},
                 {"2,000 pyramids, 1 thread", spread, 1},
                 {"6 MiB, the default", long_spread, -1}};
    for (const auto& c : cases) {
        table_row(c.label, [&] {
            const auto in_order = check_text(c.bytes, "t.plg", all_findings, 0);
            const auto pooled = check_text(c.bytes, "t.plg", all_findings, c.threads);
            EXPECT_EQ(pooled.report, in_order.report);
            EXPECT_EQ(pooled.status, in_order.status);
            // Guards the comparison itself, as two reports that are equally short would agree as
            // well. The bells alone make 2,000 in the first text, and the turned polygons take it
            // past that.
            EXPECT_GT(finding_codes(in_order.report, "t.plg").size(), 2000U);
        });
    }
}

// The page's seam: each object read in full and without errors, its arrays
// handed to a sink in file order, before its findings are reported.
TEST(CheckFindings, EachSoundObjectReachesTheGeometrySink) {
    // Holds copies of what the view points to, so that the checks after the run don't depend on
    // how long the view's arrays last.
    struct seen_object {
        std::string name;
        std::uint64_t line;
        std::size_t vertices;
        std::size_t polygons;
        std::vector<double> first_vertex;
        std::vector<std::uint16_t> first_polygon;
        std::uint16_t first_surface;
        std::uint64_t last_polygon_line;
    };
    std::vector<seen_object> seen;
    tolvaran::check::check_options options;
    // The callback captures nothing and finds the vector through the untyped context pointer, so
    // the cast in it must match the type of what is passed beside it. The vector has to outlive
    // the call to check_bytes.
    options.geometry = {
        [](void* context, const tolvaran::check::object_view& view) {
            auto& objects = *static_cast<std::vector<seen_object>*>(context);
            // The coordinates lie flat, three to a vertex, and the indices of all polygons lie in
            // one array: those of polygon p run from polygon_start[p] up to, but not including,
            // polygon_start[p + 1]. Reading the first and the last entry takes for granted that
            // the object has a vertex and a polygon, as those used here do.
            objects.push_back({view.name, view.line, view.vertex_count, view.polygon_count,
                               std::vector<double>(view.xyz, view.xyz + 3),
                               std::vector<std::uint16_t>(view.indices + view.polygon_start[0],
                                                          view.indices + view.polygon_start[1]),
                               view.surfaces[0], view.polygon_lines[view.polygon_count - 1]});
        },
        &seen};
    // The report has to go somewhere but is not looked at; a file from tmpfile is removed when it
    // is closed.
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // The third object's second vertex has no readable y. The sink must pass over it while the two
    // before it still arrive, and the error makes the status 1.
    const std::string bytes = fixture("check/two-objects.plg") + pyramid_with(3, "10 x 0");
    EXPECT_EQ(tolvaran::check::check_bytes(options, "t.plg", bytes, out), 1);
    std::fclose(out);
    ASSERT_EQ(seen.size(), 2U);  // the third object has an error
    EXPECT_EQ(seen[0].name, "box");
    EXPECT_EQ(seen[0].line, 4U);
    EXPECT_EQ(seen[0].vertices, 8U);
    EXPECT_EQ(seen[0].polygons, 6U);
    EXPECT_EQ(seen[0].first_vertex, (std::vector<double>{-1.5, 0, -0.75}));
    EXPECT_EQ(seen[0].first_polygon, (std::vector<std::uint16_t>{0, 3, 2, 1}));
    EXPECT_EQ(seen[0].first_surface, 0x11FF);
    EXPECT_EQ(seen[0].last_polygon_line, 22U);
    EXPECT_EQ(seen[1].name, "pyramid");
    EXPECT_EQ(seen[1].polygons, 5U);
    EXPECT_EQ(seen[1].first_polygon, (std::vector<std::uint16_t>{0, 3, 2, 1}));
}

// Bytes that are not UTF-8 stay out of the report as they are: quoted in
// the text, U+FFFD in JSON; control characters escaped.
TEST(CheckFindings, NamesThatAreNotTextAreShownSafely) {
    // The literal is split because a \x escape takes in all the hexadecimal digits that follow,
    // and the 'a' and 'd' of the name would be read as part of it.
    const std::string object =
        "b\xff"
        "ad 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n";
    const auto text = check_text(object, "t.plg");
    // The name is quoted the way a shell would take it, with the byte 0xFF as octal 377. The
    // object is a single triangle, so there is sure to be a message that names it.
    EXPECT_NE(text.report.find("object 'b'$'\\377''ad' is not closed"), std::string::npos)
        << text.report;
    // The escape byte is put in the file's name this time, which shows that the name given by the
    // caller is escaped like the one read from the object.
    const auto json = check_text(object, "t\x1b.plg", {"--json"});
    EXPECT_NE(json.report.find("{\"file\":\"t\\u001b.plg\""), std::string::npos) << json.report;
    EXPECT_NE(json.report.find("\"name\":\"b\\ufffdad\""), std::string::npos) << json.report;
    // The message keeps its shell quoting inside the JSON, where its backslash is doubled; the
    // name field above has the replacement character instead.
    EXPECT_NE(json.report.find("object 'b'$'\\\\377''ad' is not closed"), std::string::npos)
        << json.report;
}

// Here the wording is held too, not only positions and codes: any change to a message, to the
// summary or to the JSON layout shows up as a difference from a stored file. The status is not
// compared.
TEST(CheckFindings, GoldenReports) {
    const struct {
        const char* fixture;
        std::vector<std::string> args;
        const char* golden;
    } cases[] = {
        {"check/box-reversed.plg", {}, "check/golden/box-reversed.txt"},
        {"check/box-extra-vertices.plg", {}, "check/golden/box-extra-vertices.txt"},
        {"check/two-objects.plg", {"--json"}, "check/golden/two-objects.json"},
        {"check/box-bent.plg", {"--json"}, "check/golden/box-bent.json"},
        {"check/dos-end-of-file.plg", {}, "check/golden/dos-end-of-file.txt"},
        {"check/dos-end-of-file.plg", {"--json"}, "check/golden/dos-end-of-file.json"},
        {"check/mac-text.plg", {}, "check/golden/mac-text.txt"},
        {"check/mac-text.plg", {"--json"}, "check/golden/mac-text.json"},
        {"check/star-comments.plg", {}, "check/golden/star-comments.txt"},
        {"check/glued-comments.plg", {}, "check/golden/glued-comments.txt"},
        {"check/texture-name.plg", {}, "check/golden/texture-name.txt"},
        {"check/uv-vertices.plg", {}, "check/golden/uv-vertices.txt"},
        {"check/multi.plg", {}, "check/golden/multi.txt"},
        {"check/diamond.plg", {}, "check/golden/diamond.txt"},
        {"check/tetrahedron.plg", {}, "check/golden/tetrahedron.txt"},
        {"check/box-triangles.plg", {}, "check/golden/box-triangles.txt"},
        {"check/order.plg", {}, "check/golden/order.txt"},
        {"check/two-parts.plg", {}, "check/golden/two-parts.txt"},
        {"check/tank-inside.plg", {}, "check/golden/tank-inside.txt"},
        {"check/hollow-box.plg", {}, "check/golden/hollow-box.txt"},
    };
    for (const auto& c : cases) {
        table_row(c.golden, [&] {
            // The report repeats the name it is given, so the folder is cut off and
            // "check/box-bent.plg" is reported as "box-bent.plg", the form that the golden files
            // must hold.
            const std::string name =
                std::string(c.fixture).substr(std::string(c.fixture).rfind('/') + 1);
            const auto outcome = check_text(fixture(c.fixture), name, c.args);
            EXPECT_EQ(outcome.report, fixture(c.golden));
        });
    }
}

}  // namespace
