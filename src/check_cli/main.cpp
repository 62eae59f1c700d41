#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "check/run_check.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
    // A reader of the report that goes away is a failed write, reported
    // like any other, not a silent death by signal.
    tolvaran::platform::ignore_write_signals();
    try {
        const std::vector<std::string> arguments = tolvaran::platform::utf8_arguments(argc, argv);
        std::vector<const char*> pointers;
        pointers.reserve(arguments.size() + 1);
        for (const std::string& argument : arguments) {
            pointers.push_back(argument.c_str());
        }
        pointers.push_back(nullptr);
        return tolvaran::check::run_check(static_cast<int>(arguments.size()), pointers.data(),
                                          stdout, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvaran-check: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "tolvaran-check: unexpected failure\n");
    }
    return tolvaran::check::check_failed;
}
