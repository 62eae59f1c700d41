// The whole run of the tool, callable in-process: argument vector in,
// exit status out, console text on the given streams.
#pragma once

#include <cstdio>

namespace tolvaran {

// One status per class of outcome.
enum exit_status : int {
    exit_ok = 0,          // object written, or the usage text shown
    exit_io_failure = 1,  // the output file (or standard output) could not be written
    exit_refused = 2,     // the arguments give no consistent object; nothing touched
    exit_zero_count = 3,  // lat or lng is 0: the file is created and left empty
};

int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace tolvaran
