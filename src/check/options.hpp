// The checker's options, one row each (text/options.hpp): the parser in
// run_check.cpp reads them, --help is drawn from them, and the manual, the
// npm package's check-options.js, index.d.ts and README are held to them
// (tests/check/test_check_options.cpp).
#pragma once

#include <cstdint>
#include <span>

#include "text/options.hpp"

namespace tolvaran::check {

// In the order of the table's rows, so that the parser's switch over it
// cannot leave a row without its behaviour.
enum class check_option : std::uint8_t {
    json,
    ignore,
    error,
    max_findings,
    threads,
    help,
    version,
};

std::span<const option_row> check_option_table();

// Which option a row of check_option_table() is.
check_option option_of(const option_row& row);

}  // namespace tolvaran::check
