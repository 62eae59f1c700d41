#include <cstdio>
#include <exception>

#include "cli/run.hpp"

int main(int argc, char** argv) {
    try {
        return tolvaran::run(argc, argv, stdout, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvaran: %s\n", e.what());
    } catch (...) {
        std::fputs("tolvaran: unexpected failure\n", stderr);
    }
    return tolvaran::exit_io_failure;
}
