// The kinds of finding the checker reports, each with a stable code that
// ends its line ("[reversed-face]"), and how serious each is by default.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/fill.hpp"

namespace tolvaran::check {

enum class severity : std::uint8_t { note, warning, error };

// In the order the manual lists them: errors, warnings, notes.
enum class finding_code : std::uint8_t {
    // The file cannot be read as PLG.
    not_a_number,
    missing_field,
    out_of_range,
    bad_index,
    index_count,
    truncated,
    trailing_text,
    control_character,
    not_text,
    empty_file,
    no_object,
    too_long,
    // Readable, but a viewer shows something odd.
    degenerate_polygon,
    not_planar,
    reversed_face,
    not_closed,
    faces_inward,
    no_volume,
    unused_vertex,
    duplicate_vertex,
    mixed_line_endings,
    semicolon_comment,
    byte_order_mark,
    cr_line_endings,
    star_comment,
    glued_comment,
    // Worth knowing.
    dos_end_of_file,
    differs_from_tool,
};

inline constexpr std::size_t code_count =
    static_cast<std::size_t>(finding_code::differs_from_tool) + 1;

constexpr std::size_t code_slot(finding_code code) { return static_cast<std::size_t>(code); }

// "not-a-number", "reversed-face", ...
std::string_view code_name(finding_code code);
severity default_severity(finding_code code);
std::optional<finding_code> code_named(std::string_view name);
std::string_view severity_name(severity level);

// A small file that gives a finding of the code, and the report's line for
// it, "p.plg:3:4: error: y is not a number: 'zero' [not-a-number]", the
// file named as the line begins: the manual's example of the code.
struct code_example {
    std::string_view file;
    std::string_view line;
};
code_example example_of(finding_code code);

// Every message of a finding, or a part of one, in words: one row each in
// codes.cpp, its fields named in braces ("{field} is not a number:
// {text}"), so that the reader and the analysis give only the fields.
enum class phrase : std::uint8_t {
    control_byte,
    dos_end,
    glued_comment,
    hash_in_name,
    utf16_le_marked,
    utf16_be_marked,
    utf16_le,
    utf16_be,
    binary_nul,
    binary_controls,
    empty_file,
    byte_order_mark,
    line_too_long,
    semicolon_comment,
    star_comment,
    lone_cr,
    mixed_endings,
    trailing_text,
    object_line_lacks,
    object_line_lacks_commented,
    count_out_of_range,
    no_coordinate,
    field_too_long,
    field_not_a_number,
    not_finite,
    surface_out_of_range,
    no_vertex_count,
    vertex_count_out_of_range,
    index_count,
    negative_index,
    index_past_last,
    index_without_vertices,
    truncated_vertices,
    truncated_polygons,
    no_object,
    degenerate_polygon,
    not_planar_whole,
    not_planar_rounded,
    no_polygons,
    no_edges,
    open_edge,
    which_runs,
    which_run,
    reversed_face,
    object_subject,
    part_subject,
    open_part_subject,
    faces_inward,
    shows_inside,
    no_volume,
    unused_vertex,
    duplicate_vertex,
    differs_from_tool,
};

// The phrase with its fields filled (text/fill.hpp).
std::string say(phrase p, std::initializer_list<message_field> fields = {});

// What the command line made of each code: muted, or counted at another
// severity than its own.
class code_policy {
public:
    code_policy();
    void ignore(finding_code code) { ignored_[code_slot(code)] = true; }
    void promote(finding_code code) {
        ignored_[code_slot(code)] = false;
        level_[code_slot(code)] = severity::error;
    }
    [[nodiscard]] bool ignores(finding_code code) const { return ignored_[code_slot(code)]; }
    [[nodiscard]] severity level(finding_code code) const { return level_[code_slot(code)]; }

private:
    std::array<bool, code_count> ignored_{};
    std::array<severity, code_count> level_{};
};

}  // namespace tolvaran::check
