#include "check/codes.hpp"

namespace tolvaran::check {
namespace {

using namespace std::string_view_literals;

struct code_row {
    finding_code code;
    std::string_view name;
    severity level;
    // A small file that gives a finding of this code, and the line of the
    // report it gives, as the manual shows it (tests/test_docs.cpp holds
    // both to the checker and to the manual).
    std::string_view example;
    std::string_view example_line;
};

// One row per finding_code, in its order (held below); the examples are
// checked as files named as their line begins.
constexpr std::array<code_row, code_count> code_table{{
    {finding_code::not_a_number, "not-a-number", severity::error,
     "p 3 1\n0 0 0\n10 zero 0\n0 10 0\n1 3 0 1 2\n"sv,
     "p.plg:3:4: error: y is not a number: 'zero' [not-a-number]"},
    {finding_code::missing_field, "missing-field", severity::error, "p 4\n"sv,
     "p.plg:1:4: error: the object line has no polygon count [missing-field]"},
    {finding_code::out_of_range, "out-of-range", severity::error, "p 40000 1\n"sv,
     "p.plg:1:3: error: the vertex count 40000 is out of range (0 to 32,767) [out-of-range]"},
    {finding_code::bad_index, "bad-index", severity::error,
     "p 3 1\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 3\n"sv,
     "p.plg:5:9: error: index 3 is out of range: the object has 3 vertices (0 to 2) [bad-index]"},
    {finding_code::index_count, "index-count", severity::error,
     "p 3 1\n0 0 0\n1 0 0\n0 1 0\n1 4 0 1 2\n"sv,
     "p.plg:5:3: error: polygon 0 has 4 vertices but its line holds 3 indices [index-count]"},
    {finding_code::truncated, "truncated", severity::error,
     "p 3 2\n0 0 0\n1 0 0\n0 1 0\n1 3 0 1 2\n"sv,
     "p.plg:6:1: error: the file ends after 1 of the 2 polygons of object 'p' (line 1) "
     "[truncated]"},
    {finding_code::trailing_text, "trailing-text", severity::error,
     "p 3 1\n0 0 0\n10 0 0\n0 10 0\n1 3 0 1 2\nend here\n"sv,
     "p.plg:6:1: error: text after the last object that cannot start an object: the vertex count "
     "is not a number: 'here' [trailing-text]"},
    {finding_code::control_character, "control-character", severity::error,
     "p 3 1\n0 0 0\n1 0\x1b"
     "0\n0 1 0\n1 3 0 1 2\n"sv,
     "p.plg:3:4: error: control byte 0x1B in the text [control-character]"},
    {finding_code::not_text, "not-text", severity::error, "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv,
     "p.png:1:1: error: not text: looks like binary data (a NUL byte at byte 9) [not-text]"},
    {finding_code::empty_file, "empty-file", severity::error, ""sv,
     "p.plg:1:1: error: the file is empty [empty-file]"},
    {finding_code::no_object, "no-object", severity::error, "# nothing\n"sv,
     "p.plg:1:1: error: no object: the file holds only comments and blank lines [no-object]"},
    {finding_code::too_long, "too-long", severity::error,
     "p 3 1\n0 0 0\n1"
     "0000000000000000000000000000000000000000000000000000000000000000 0 0\n0 10 0\n1 3 0 1 2\n"sv,
     "p.plg:3:1: error: x is longer than 64 bytes [too-long]"},
    {finding_code::degenerate_polygon, "degenerate-polygon", severity::warning,
     "p 3 1\n0 0 0\n10 0 0\n0 10 0\n1 3 0 1 1\n"sv,
     "p.plg:5:1: warning: polygon 0 has fewer than 3 distinct vertices, so no area "
     "[degenerate-polygon]"},
    {finding_code::not_planar, "not-planar", severity::warning,
     "p 4 1\n0 0 0\n100 0 0\n100 100 0\n0 100 10\n1 4 0 1 2 3\n"sv,
     "p.plg:6:1: warning: polygon 0 is not planar: its vertices would have to move 2.27 to lie in "
     "one plane, more than truncating to whole numbers explains [not-planar]"},
    {finding_code::reversed_face, "reversed-face", severity::warning,
     "t 4 4\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 3 0 1 2\n1 3 0 3 1\n1 3 0 2 3\n1 3 3 1 2\n"sv,
     "p.plg:9:1: warning: polygon 3 winds the other way from its neighbours, so it faces the other "
     "side [reversed-face]"},
    {finding_code::not_closed, "not-closed", severity::warning,
     "p 3 1\n0 0 0\n10 0 0\n0 10 0\n1 3 0 1 2\n"sv,
     "p.plg:5:1: warning: object 'p' is not closed: the edge from vertex 0 to vertex 1 of polygon "
     "0 belongs to 1 polygon [not-closed]"},
    {finding_code::faces_inward, "faces-inward", severity::warning,
     "t 4 4\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n1 3 0 2 1\n1 3 0 1 3\n1 3 0 3 2\n1 3 1 2 3\n"sv,
     "p.plg:1:1: warning: object 't' faces inward: its polygons run counter-clockwise seen from "
     "outside (read right-handed), so a viewer shows their backs [faces-inward]"},
    {finding_code::no_volume, "no-volume", severity::warning,
     "p 3 2\n0 0 0\n10 0 0\n0 10 0\n1 3 0 1 2\n1 3 0 2 1\n"sv,
     "p.plg:1:1: warning: object 'p' encloses no volume: what its polygons enclose on one side "
     "they take back on the other, so it has no outside to face [no-volume]"},
    {finding_code::unused_vertex, "unused-vertex", severity::warning,
     "p 4 1\n0 0 0\n10 0 0\n0 10 0\n5 5 5\n1 3 0 1 2\n"sv,
     "p.plg:5:1: warning: vertex 3 is used by no polygon [unused-vertex]"},
    {finding_code::duplicate_vertex, "duplicate-vertex", severity::warning,
     "p 4 1\n0 0 0\n10 0 0\n0 10 0\n0 0 0\n1 3 0 1 2\n"sv,
     "p.plg:5:1: warning: vertex 3 has the same coordinates as vertex 0 (line 2) "
     "[duplicate-vertex]"},
    {finding_code::mixed_line_endings, "mixed-line-endings", severity::warning,
     "p 3 1\r\n0 0 0\r\n10 0 0\n0 10 0\r\n1 3 0 1 2\r\n"sv,
     "p.plg:3:7: warning: this line ends in LF, the file's first in CR LF [mixed-line-endings]"},
    {finding_code::semicolon_comment, "semicolon-comment", severity::warning,
     "; a comment\np 3 1\n0 0 0\n10 0 0\n0 10 0\n1 3 0 1 2\n"sv,
     "p.plg:1:1: warning: a ';' comment line: not every reader takes these as comments "
     "[semicolon-comment]"},
    {finding_code::byte_order_mark, "byte-order-mark", severity::warning,
     "\xef\xbb\xbfp 3 1\n0 0 0\n10 0 0\n0 10 0\n1 3 0 1 2\n"sv,
     "p.plg:1:1: warning: the file begins with a UTF-8 byte-order mark, which not every reader "
     "skips [byte-order-mark]"},
    {finding_code::cr_line_endings, "cr-line-endings", severity::warning,
     "p 3 1\r0 0 0\r10 0 0\r0 10 0\r1 3 0 1 2\r"sv,
     "p.plg:1:6: warning: this line ends in a CR alone (classic Mac text), which not every reader "
     "takes as a line end [cr-line-endings]"},
    {finding_code::star_comment, "star-comment", severity::warning,
     "* a comment\np 3 1\n0 0 0\n10 0 0\n0 10 0\n1 3 0 1 2\n"sv,
     "p.plg:1:1: warning: a '*' comment line: not every reader takes these as comments "
     "[star-comment]"},
    {finding_code::glued_comment, "glued-comment", severity::warning,
     "p 3 1\n0 0 0#first\n10 0 0\n0 10 0\n1 3 0 1 2\n"sv,
     "p.plg:2:6: warning: a '#' comment glued to a field: not every reader ends the field there "
     "[glued-comment]"},
    {finding_code::dos_end_of_file, "dos-end-of-file", severity::note,
     "p 3 1\n0 0 0\n10 0 0\n0 10 0\n1 3 0 1 2\n\x1a"sv,
     "p.plg:6:1: note: the text ends at a DOS end-of-file byte (0x1A), as DOS editors wrote it "
     "[dos-end-of-file]"},
    {finding_code::differs_from_tool, "differs-from-tool", severity::note,
     "p 8 9\n86 49 0\n-42 49 74\n-43 49 -74\n86 149 0\n-42 149 74\n-43 149 -74\n0 200 0\n0 0 0\n1 3 7 1 0\n1 3 7 2 1\n1 3 7 0 2\n1 4 0 1 4 3\n1 4 1 2 5 4\n1 4 0 3 5 2\n1 3 6 3 4\n1 3 6 4 5\n1 3 6 5 3\n"sv,
     "p.plg:1:6: note: differs from the output of tolvaran p.plg p 100 3 3 1 [differs-from-tool]"},
}};

// A row left out or out of place would give every later code another's
// name and severity.
constexpr bool rows_in_order() {
    for (std::size_t i = 0; i < code_table.size(); ++i) {
        if (code_slot(code_table[i].code) != i || code_table[i].name.empty()) {
            return false;
        }
    }
    return true;
}
static_assert(rows_in_order(), "code_table needs one row per finding_code, in its order");

}  // namespace

std::string_view code_name(finding_code code) { return code_table[code_slot(code)].name; }

severity default_severity(finding_code code) { return code_table[code_slot(code)].level; }

code_example example_of(finding_code code) {
    return {code_table[code_slot(code)].example, code_table[code_slot(code)].example_line};
}

std::optional<finding_code> code_named(std::string_view name) {
    for (std::size_t i = 0; i < code_count; ++i) {
        if (code_table[i].name == name) {
            return static_cast<finding_code>(i);
        }
    }
    return std::nullopt;
}

std::string_view severity_name(severity level) {
    switch (level) {
    case severity::note:
        return "note";
    case severity::warning:
        return "warning";
    case severity::error:
        return "error";
    }
    return "error";
}

code_policy::code_policy() {
    for (std::size_t i = 0; i < code_count; ++i) {
        level_[i] = code_table[i].level;
    }
}

}  // namespace tolvaran::check
