// The whole run of tolvaran-convert, callable in-process: argument vector
// in, exit status out, standard output's bytes on `out` (when OUTPUT is -)
// and every line of the program's own on `err`.
#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvaran::convert {

enum convert_status : int {
    convert_ok = 0,
    convert_bad_input = 1,  // the input cannot be converted as asked: nothing written
    convert_usage = 2,      // the command line is wrong
    convert_io = 3,         // a file could not be read or written
};

// One row per option: the parser reads it, --help is drawn from it, and the
// manual and the npm package are held to it.
struct option_row {
    std::string_view name;      // "--fit"
    std::string_view value;     // "N", or empty for a flag
    std::string_view meaning;   // for --help
    std::string_view fallback;  // the default, as --help shows it; empty for none
    std::string_view npm;       // its name in the npm API's options
    std::string_view type;      // "boolean", "number", "string" (the npm API's)
};

std::span<const option_row> convert_options();

// The usage text, as --help prints it.
std::string usage_text();

int run_convert(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace tolvaran::convert
