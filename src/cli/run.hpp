// The whole run of the tool, callable in-process: argument vector in,
// exit status out, console text on the given streams.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "sphere/sphere.hpp"

namespace tolvaran {

// One status per class of outcome.
enum exit_status : int {
    exit_ok = 0,          // object written, or the usage text shown
    exit_io_failure = 1,  // the output file (or standard output) could not be written
    exit_refused = 2,     // the arguments give no consistent object; nothing touched
    exit_zero_count = 3,  // lat or lng is 0: nothing written; an absent file is created empty
};

// What kind of run an argument vector asks for, decided once, before
// anything is printed or touched.
struct run_plan {
    enum class kind {
        usage,       // fewer than six arguments: the usage text, nothing touched
        refused,     // no consistent object: `refusal` says why, nothing touched
        zero_count,  // lat or lng is 0: an absent file is created empty, an existing one kept
        sphere,      // `shape` is written to the file
    };
    kind what = kind::usage;
    std::string_view filename;
    std::string refusal;  // one line without the program name
    std::optional<sphere_shape> shape;
};

// Caller guarantees: argv holds argc non-null strings, which outlive the plan.
run_plan plan_run(int argc, const char* const* argv);

// A refusal in words, one line without the program name: the argument, the
// rule and the value, "lat must be at least 2 (got 1)". Names are quoted as
// file names are.
std::string refusal_text(refusal_rule rule, const sphere_params& params);

int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

// Writes one line of the tool's own to `err`, "tolvaran: " before `text`:
// every message but the zero stop's two lines.
void complain(std::FILE* err, const std::string& text);

}  // namespace tolvaran
