#include "check/codes.hpp"

namespace tolvaran::check {
namespace {

struct code_row {
    finding_code code;
    std::string_view name;
    severity level;
};

// One row per finding_code, in its order (held below).
constexpr std::array<code_row, code_count> code_table{{
    {finding_code::not_a_number, "not-a-number", severity::error},
    {finding_code::missing_field, "missing-field", severity::error},
    {finding_code::out_of_range, "out-of-range", severity::error},
    {finding_code::bad_index, "bad-index", severity::error},
    {finding_code::index_count, "index-count", severity::error},
    {finding_code::truncated, "truncated", severity::error},
    {finding_code::trailing_text, "trailing-text", severity::error},
    {finding_code::control_character, "control-character", severity::error},
    {finding_code::not_text, "not-text", severity::error},
    {finding_code::empty_file, "empty-file", severity::error},
    {finding_code::no_object, "no-object", severity::error},
    {finding_code::too_long, "too-long", severity::error},
    {finding_code::degenerate_polygon, "degenerate-polygon", severity::warning},
    {finding_code::not_planar, "not-planar", severity::warning},
    {finding_code::reversed_face, "reversed-face", severity::warning},
    {finding_code::not_closed, "not-closed", severity::warning},
    {finding_code::faces_inward, "faces-inward", severity::warning},
    {finding_code::no_volume, "no-volume", severity::warning},
    {finding_code::unused_vertex, "unused-vertex", severity::warning},
    {finding_code::duplicate_vertex, "duplicate-vertex", severity::warning},
    {finding_code::mixed_line_endings, "mixed-line-endings", severity::warning},
    {finding_code::semicolon_comment, "semicolon-comment", severity::warning},
    {finding_code::byte_order_mark, "byte-order-mark", severity::warning},
    {finding_code::cr_line_endings, "cr-line-endings", severity::warning},
    {finding_code::star_comment, "star-comment", severity::warning},
    {finding_code::glued_comment, "glued-comment", severity::warning},
    {finding_code::dos_end_of_file, "dos-end-of-file", severity::note},
    {finding_code::differs_from_tool, "differs-from-tool", severity::note},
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
