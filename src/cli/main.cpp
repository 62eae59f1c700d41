#include <csignal>
#include <cstdio>
#include <exception>

#include "cli/run.hpp"

int main(int argc, char** argv) {
    // A reader that goes away (the output file is a pipe) and a file-size
    // limit are failed writes (EPIPE, EFBIG), reported like any other, not a
    // silent death by signal.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return tolvaran::run(argc, argv, stdout, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvaran: %s\n", e.what());
    } catch (...) {
        std::fputs("tolvaran: unexpected failure\n", stderr);
    }
    return tolvaran::exit_io_failure;
}
