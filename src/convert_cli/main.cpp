#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "convert/run_convert.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
    // A reader of the output that goes away is a failed write, reported
    // like any other, not a silent death by signal.
    tolvaran::platform::ignore_write_signals();
    // An output of - is the file's bytes, binary ones too.
    tolvaran::platform::binary_standard_output();
    try {
        const std::vector<std::string> arguments = tolvaran::platform::utf8_arguments(argc, argv);
        std::vector<const char*> pointers;
        pointers.reserve(arguments.size() + 1);
        for (const std::string& argument : arguments) {
            pointers.push_back(argument.c_str());
        }
        pointers.push_back(nullptr);
        return tolvaran::convert::run_convert(static_cast<int>(arguments.size()), pointers.data(),
                                              stdout, stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tolvaran-convert: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "tolvaran-convert: unexpected failure\n");
    }
    return tolvaran::convert::convert_io;
}
