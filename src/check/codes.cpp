#include "check/codes.hpp"

namespace tolvaran::check {
namespace {

struct code_row {
    std::string_view name;
    severity level;
};

// One row per finding_code, in its order.
constexpr std::array<code_row, code_count> code_table{{
    {"not-a-number", severity::error},
    {"missing-field", severity::error},
    {"out-of-range", severity::error},
    {"bad-index", severity::error},
    {"index-count", severity::error},
    {"truncated", severity::error},
    {"trailing-text", severity::error},
    {"control-character", severity::error},
    {"not-text", severity::error},
    {"empty-file", severity::error},
    {"no-object", severity::error},
    {"too-long", severity::error},
    {"degenerate-polygon", severity::warning},
    {"not-planar", severity::warning},
    {"reversed-face", severity::warning},
    {"not-closed", severity::warning},
    {"faces-inward", severity::warning},
    {"unused-vertex", severity::warning},
    {"duplicate-vertex", severity::warning},
    {"mixed-line-endings", severity::warning},
    {"semicolon-comment", severity::warning},
    {"byte-order-mark", severity::warning},
    {"differs-from-tool", severity::note},
}};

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
