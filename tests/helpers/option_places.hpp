// The places outside a program that name its options, held to its option
// table (text/options.hpp): each function gives one line per disagreement,
// naming the place and the option, and none when the place agrees. A row
// left out of a place, or a place naming an option the table has not, is a
// line; so a test that expects none fails naming both.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/options.hpp"

namespace tolvaran::testing {

// A manual page: its SYNOPSIS shows every row in the table's order, as
// ".RB [ \-\-name" with ".IR value ]" (or "]..." for a repeated one); its
// OPTIONS has an entry ".TP" ".B \-\-name" or ".BI \-\-name \" value\"" for
// every row, giving the row's default where it is a number ("default 100"),
// and for no other option but "--".
std::vector<std::string> manual_faults(std::string_view place, const std::string& page,
                                       std::span<const option_row> table);

// A program's --help: the line of every row, as option_lines draws it, and
// the options of the usage line.
std::vector<std::string> help_faults(std::string_view place, const std::string& help,
                                     std::span<const option_row> table);

// An npm module that turns the API's options into command-line words: its
// list `names_list` ("const optionNames = [...]") holds each row's npm name,
// and it gives the row's option as a quoted word ('--max-findings'); every
// quoted option it gives is a row's with an npm name.
std::vector<std::string> npm_module_faults(std::string_view place, const std::string& module,
                                           std::string_view names_list,
                                           std::span<const option_row> table);

// TypeScript declarations: the interface `interface_name` declares each
// row with an npm name as "  npm?: type;" under a comment naming its
// option, and names no other option.
std::vector<std::string> declaration_faults(std::string_view place, const std::string& text,
                                            std::string_view interface_name,
                                            std::span<const option_row> table);

// A Markdown document: the section under `heading` has a table row
// "| `npm` | ... `--name` ..." for each row with an npm name, and names no
// other option; and its line that begins with `command` is the usage line
// "COMMAND [--json] ... TAIL" drawn from the table.
std::vector<std::string> markdown_faults(std::string_view place, const std::string& text,
                                         std::string_view heading, std::string_view command,
                                         std::string_view tail, std::span<const option_row> table);

}  // namespace tolvaran::testing
