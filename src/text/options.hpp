// A program's options as one table of rows: its parser matches the command
// line against the rows, its --help and its usage line are drawn from them,
// and tests hold its manual and the npm package to them. Every program with
// options has one such table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tolvaran {

enum class option_use : std::uint8_t {
    once,      // "[--max-findings N]": given again, the last one counts
    repeated,  // "[--ignore CODE]...": each one counts
    alone,     // "--help": a command line of its own, left out of the usage line
};

struct option_row {
    std::string_view name;      // "--max-findings"
    std::string_view value;     // "N"; empty for a flag
    std::string_view meaning;   // as --help says it
    std::string_view fallback;  // the default as --help shows it; empty for none
    std::string_view npm;       // its name among the npm API's options; empty for none
    std::string_view type;      // its type there, as index.d.ts declares it
    option_use use = option_use::once;
};

// What the argument at argv[i] is among the rows of `table`: "--name",
// "--name=VALUE" or "--name VALUE" (which moves `i` past the value).
struct option_match {
    const option_row* row = nullptr;  // null: no option of the table
    std::string_view value;
    bool value_missing = false;  // the row takes a value and the command line ends
};
option_match match_option(std::span<const option_row> table, int argc, const char* const* argv,
                          int& i);

// The options of the usage line, "[--json] [--ignore CODE]... ...", each
// "alone" row left out.
std::string usage_words(std::span<const option_row> table);

// "Usage: PROGRAM WORDS TAIL", wrapped before 80 columns under the first
// word after the program's name.
std::string usage_line(std::string_view program, std::span<const option_row> table,
                       std::string_view tail);

// A line of --help per row: "  --max-findings N  print at most ... (default 100)".
std::string option_lines(std::span<const option_row> table);

}  // namespace tolvaran
