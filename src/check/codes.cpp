/*
 * Two constant tables, one row per finding_code and one per phrase, hold the fixed words of the
 * checker's findings and the severity each code starts with. The build checks that both stand in
 * enum order, so a lookup casts the enum value to an index and reads that row; going back from a
 * name to its code means comparing names row by row. Messages are built by picking a phrase's
 * template and passing it with the caller's fields to fill. A code_policy takes its own copy of
 * the severities when constructed, so promoting a code changes that policy and not the table.
 */
#include "check/codes.hpp"

namespace tolvaran::check {
namespace {

using namespace std::string_view_literals;

// The views in a row point at string literals, which last as long as the program, so the functions
// below can hand them out without copying. The sv suffix on the example files matters where one
// holds NUL bytes: the not_text example has its first NUL at byte 9, and a view made from a plain
// pointer would stop after 8. In the control_character example the literal is split after \x1b
// because a hex escape would otherwise take the following 0 as another of its digits.
struct code_row {
    // The row's position already implies its code; it is repeated here so that rows_in_order can
    // compare the two.
    finding_code code;
    // Must not be empty and must differ from row to row: code_named returns the first row that
    // matches, so a second row of the same name could not be reached by it.
    std::string_view name;
    // Where a code_policy starts from. The same word appears in example_line, so a change of level
    // here needs that line changed too.
    severity level;
    // A small file that gives a finding of this code, and the line of the
    // report it gives, as the manual shows it (tests/test_docs.cpp holds
    // both to the checker and to the manual).
    std::string_view example;
    // The whole report line: file, line, column, severity, message, then the name in brackets. The
    // message is a filled row of phrase_table, so rewording a phrase means rewording the examples
    // that show it. For bad_index, index_past_last with text 3, vertices 3 and last 2 becomes
    // "index 3 is out of range: the object has 3 vertices (0 to 2)".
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
        // Both ways of getting the table wrong end here. Leave out bad_index (slot 3) and
        // index_count (slot 4) moves up to place 3, so the codes differ. Leave out the last row
        // and the array still has its full size, its final element zeroed: code 0, which is
        // not_a_number, and an empty name. A surplus row does not get this far, as the array has
        // no room for it.
        if (code_slot(code_table[i].code) != i || code_table[i].name.empty()) {
            return false;
        }
    }
    return true;
}
// The lookups below index without a check of their own because this holds. The table's size comes
// from code_count, which is counted from differs_from_tool, so a new code goes before that
// enumerator, or code_count has to be moved on to the new last one.
static_assert(rows_in_order(), "code_table needs one row per finding_code, in its order");

// A template and the phrase it belongs to. A brace holds a field's name, which has to match the
// name the caller gives, and may add a singular and a plural: "{count|vertex|vertices}" comes out
// as "4 vertices" in the index_count example, and "{count|polygon|polygons}" as "1 polygon" in the
// not_closed one.
struct phrase_row {
    phrase id;
    // Not every text is a whole message. object_subject, part_subject and open_part_subject read
    // as the {subject} of faces_inward, shows_inside and no_volume, while which_runs and which_run
    // begin with a comma so that they can follow straight on in the {runs} of open_edge. A change
    // to one of these has to be read inside the sentence around it.
    std::string_view text;
};

// One row per phrase, in its order (held below).
constexpr std::array<phrase_row, static_cast<std::size_t>(phrase::differs_from_tool) + 1>
    phrase_table{{
        {phrase::control_byte, "control byte {byte} in the text"},
        {phrase::dos_end,
         "the text ends at a DOS end-of-file byte (0x1A), as DOS editors wrote it"},
        {phrase::glued_comment,
         "a '#' comment glued to a field: not every reader ends the field there"},
        {phrase::hash_in_name,
         "a '#' in the object's name: readers that take it for a comment find no counts on the "
         "line"},
        {phrase::utf16_le_marked,
         "not text: looks like UTF-16 text (little-endian, with a byte-order mark)"},
        {phrase::utf16_be_marked,
         "not text: looks like UTF-16 text (big-endian, with a byte-order mark)"},
        {phrase::utf16_le, "not text: looks like UTF-16 text (little-endian)"},
        {phrase::utf16_be, "not text: looks like UTF-16 text (big-endian)"},
        {phrase::binary_nul, "not text: looks like binary data (a NUL byte at byte {byte})"},
        {phrase::binary_controls,
         "not text: looks like binary data ({controls} control bytes in the first {size})"},
        {phrase::empty_file, "the file is empty"},
        {phrase::byte_order_mark,
         "the file begins with a UTF-8 byte-order mark, which not every reader skips"},
        {phrase::line_too_long, "line longer than {max} bytes"},
        {phrase::semicolon_comment, "a ';' comment line: not every reader takes these as comments"},
        {phrase::star_comment, "a '*' comment line: not every reader takes these as comments"},
        {phrase::lone_cr,
         "this line ends in a CR alone (classic Mac text), which not every reader takes as a line "
         "end"},
        {phrase::mixed_endings, "this line ends in {ending}, the file's first in {first}"},
        {phrase::trailing_text, "text after the last object that cannot start an object: {reason}"},
        {phrase::object_line_lacks, "the object line has no {count}"},
        {phrase::object_line_lacks_commented,
         "the object line has no {count} (a '#' begins a comment)"},
        {phrase::count_out_of_range, "{field} {text} is out of range (0 to 32,767)"},
        {phrase::no_coordinate, "the vertex line has no {axis} coordinate"},
        {phrase::field_too_long, "{field} is longer than {max} bytes"},
        {phrase::field_not_a_number, "{field} is not a number: {text}"},
        {phrase::not_finite, "{field} {text} is out of range: not a finite number"},
        {phrase::surface_out_of_range,
         "the surface value {text} is out of range (-32,768 to 65,535, or 0x0 to 0xFFFF)"},
        {phrase::no_vertex_count, "the polygon line has no vertex count"},
        {phrase::vertex_count_out_of_range,
         "the polygon's vertex count {text} is out of range (1 to 32,767)"},
        {phrase::index_count,
         "polygon {polygon} has {count|vertex|vertices} but its line holds {held|index|indices}"},
        {phrase::negative_index, "index {text} is negative"},
        {phrase::index_past_last,
         "index {text} is out of range: the object has {vertices|vertex|vertices} (0 to {last})"},
        {phrase::index_without_vertices, "index {text} is out of range: the object has 0 vertices"},
        {phrase::truncated_vertices,
         "the file ends after {read} of the {wanted|vertex|vertices} of object {name} (line "
         "{line})"},
        {phrase::truncated_polygons,
         "the file ends after {read} of the {wanted|polygon|polygons} of object {name} (line "
         "{line})"},
        {phrase::no_object, "no object: the file holds only comments and blank lines"},
        {phrase::degenerate_polygon,
         "polygon {polygon} has fewer than 3 distinct vertices, so no area"},
        {phrase::not_planar_whole,
         "polygon {polygon} is not planar: its vertices would have to move {off} to lie in one "
         "plane, "
         "more than truncating to whole numbers explains"},
        {phrase::not_planar_rounded,
         "polygon {polygon} is not planar: its vertices would have to move {off} to lie in one "
         "plane, "
         "more than rounding to {step} explains"},
        {phrase::no_polygons, "object {name} is not closed: it has no polygons"},
        {phrase::no_edges,
         "object {name} is not closed: none of its polygons has two distinct vertices"},
        {phrase::open_edge,
         "object {name} is not closed: the edge from vertex {low} to vertex {high} of polygon "
         "{polygon} belongs to {count|polygon|polygons}{runs}"},
        {phrase::which_runs, ", which runs along it {uses} times"},
        {phrase::which_run, ", which run along it {uses} times"},
        {phrase::reversed_face,
         "polygon {polygon} winds the other way from its neighbours, so it faces the other side"},
        {phrase::object_subject, "object {name}"},
        {phrase::part_subject, "the part of object {name} from polygon {polygon}"},
        {phrase::open_part_subject, "the open part of object {name} from polygon {polygon}"},
        {phrase::faces_inward,
         "{subject} faces inward: its polygons run counter-clockwise seen from outside (read "
         "right-handed), so a viewer shows their backs"},
        {phrase::shows_inside,
         "{subject} shows its inside: closed across its open edges, its polygons run "
         "counter-clockwise "
         "seen from outside (read right-handed), so a viewer shows their backs"},
        {phrase::no_volume,
         "{subject} encloses no volume: what its polygons enclose on one side they take back on "
         "the "
         "other, so it has no outside to face"},
        {phrase::unused_vertex, "vertex {vertex} is used by no polygon"},
        {phrase::duplicate_vertex,
         "vertex {vertex} has the same coordinates as vertex {other} (line {line})"},
        {phrase::differs_from_tool, "differs from the output of {command}"},
    }};

// The same guard as rows_in_order, for phrases: a row out of place would put another message's
// words, with other field names, under every phrase it displaced.
constexpr bool phrases_in_order() {
    for (std::size_t i = 0; i < phrase_table.size(); ++i) {
        if (static_cast<std::size_t>(phrase_table[i].id) != i || phrase_table[i].text.empty()) {
            return false;
        }
    }
    return true;
}
// The array is sized from phrase::differs_from_tool, so that one has to stay the last phrase. One
// added after it would leave the size as it was, pass this check, and make say read beyond the
// table.
static_assert(phrases_in_order(), "phrase_table needs one row per phrase, in its order");

}  // namespace

// Gives the message alone, without file position, severity or bracketed code. With vertex given as
// 3, unused_vertex becomes "vertex 3 is used by no polygon". Phrases without braces, such as
// empty_file, need no fields, hence the empty default. A result can itself be a field of another
// phrase: the trailing_text example carries "the vertex count is not a number: 'here'" as its
// {reason}.
std::string say(phrase p, std::initializer_list<message_field> fields) {
    return fill(phrase_table[static_cast<std::size_t>(p)].text, fields);
}

std::string_view code_name(finding_code code) { return code_table[code_slot(code)].name; }

// The table's own severity, whatever a code_policy has made of the code: after
// promote(finding_code::unused_vertex) the policy's level gives error, while this still gives
// warning.
severity default_severity(finding_code code) { return code_table[code_slot(code)].level; }

code_example example_of(finding_code code) {
    return {code_table[code_slot(code)].example, code_table[code_slot(code)].example_line};
}

// The inverse of code_name. The comparison is exact, so "not-planar" is found but "Not-Planar" and
// "not_planar" are not. An empty name finds nothing, because rows_in_order admits no row without
// one.
std::optional<finding_code> code_named(std::string_view name) {
    for (std::size_t i = 0; i < code_count; ++i) {
        if (code_table[i].name == name) {
            // The row's place is its code, which the order check guarantees: "no-object" is found
            // at 10, the value of finding_code::no_object.
            return static_cast<finding_code>(i);
        }
    }
    return std::nullopt;
}

// These words stand in the report line between the position and the message, and the example lines
// in code_table spell them out, so the two have to change together.
std::string_view severity_name(severity level) {
    // There is no default case, so that a compiler which warns about unhandled enumerators can
    // point here when a severity is added.
    switch (level) {
    case severity::note:
        return "note";
    case severity::warning:
        return "warning";
    case severity::error:
        return "error";
    }
    // Reached only by a value that is none of the three enumerators, as a cast could produce. It
    // is named as the most serious, and the function does not run off its end without a value,
    // which would be undefined behaviour.
    return "error";
}

// The members' own initialisers leave nothing ignored but set each level to zero, which is
// severity::note; without this loop a fresh policy would count errors as notes. Calls to ignore
// and promote then work on top of these defaults, and for one code the later call decides whether
// it is muted.
code_policy::code_policy() {
    for (std::size_t i = 0; i < code_count; ++i) {
        level_[i] = code_table[i].level;
    }
}

}  // namespace tolvaran::check
