/*
 * Keeps the checker's options in one constant table and turns a row back into its enumerator by
 * its position there. The enumerators and the rows must therefore change together, in the same
 * order.
 */
#include "check/options.hpp"

#include <array>
#include <cstddef>

namespace tolvaran::check {
namespace {

constexpr std::array check_rows{
    option_row{"--json", "", "one JSON document on standard output instead", "", "", ""},
    option_row{"--ignore", "CODE", "leave out every warning or note of this code", "", "ignore",
               "readonly string[]", option_use::repeated},
    option_row{"--error", "CODE", "count this code as an error", "", "error", "readonly string[]",
               option_use::repeated},
    option_row{"--max-findings", "N", "print at most N findings a file", "100", "maxFindings",
               "number"},
    option_row{"--threads", "N", "judge objects on N threads beside the reader; 0 in order", "", "",
               ""},
    option_row{"--help", "", "this text", "", "", "", option_use::alone},
    option_row{"--version", "", "the version", "", "", "", option_use::alone},
};

// Compares the count alone: version has the value 6, so seven rows are needed.
static_assert(check_rows.size() == static_cast<std::size_t>(check_option::version) + 1,
              "check_rows needs one row per check_option, in its order");

}  // namespace

std::span<const option_row> check_option_table() { return check_rows; }

check_option option_of(const option_row& row) {
    // A row's distance from the first is its enumerator: --error is at index 2, the value of
    // check_option::error. A copy of a row would give no valid distance.
    return static_cast<check_option>(&row - check_rows.data());
}

}  // namespace tolvaran::check
