/*
 * Passes the tool's entry point, the process's arguments and the standard streams to
 * platform::run_program.
 */
#include <cstdio>

#include "cli/run.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
    return tolvaran::platform::run_program({"tolvaran", tolvaran::run, tolvaran::exit_io_failure},
                                           argc, argv, stdout, stderr);
}
