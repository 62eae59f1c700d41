/*
 * Passes the check's entry point, the process's arguments and the standard streams to
 * platform::run_program.
 */
#include <cstdio>

#include "check/run_check.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
    return tolvaran::platform::run_program(
        {"tolvaran-check", tolvaran::check::run_check, tolvaran::check::check_failed}, argc, argv,
        stdout, stderr);
}
