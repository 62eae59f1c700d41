#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/run.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
    // A reader that goes away (the output file is a pipe) and a file-size
    // limit are failed writes, reported like any other, not a silent death
    // by signal.
    tolvaran::platform::ignore_write_signals();
    try {
        const std::vector<std::string> arguments = tolvaran::platform::utf8_arguments(argc, argv);
        std::vector<const char*> pointers;
        pointers.reserve(arguments.size() + 1);
        for (const std::string& argument : arguments) {
            pointers.push_back(argument.c_str());
        }
        pointers.push_back(nullptr);
        return tolvaran::run(static_cast<int>(arguments.size()), pointers.data(), stdout, stderr);
    } catch (const std::exception& e) {
        tolvaran::complain(stderr, e.what());
    } catch (...) {
        tolvaran::complain(stderr, "unexpected failure");
    }
    return tolvaran::exit_io_failure;
}
