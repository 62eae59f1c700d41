#include <exception>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace tolvaran::platform {

int run_program(const program& what, int argc, char** argv, std::FILE* out, std::FILE* err) {
    // A reader that goes away (the output is a pipe) and a file-size limit
    // are failed writes, reported like any other, not a silent death by
    // signal.
    ignore_write_signals();
    try {
        const std::vector<std::string> arguments = utf8_arguments(argc, argv);
        std::vector<const char*> pointers;
        pointers.reserve(arguments.size() + 1);
        for (const std::string& argument : arguments) {
            pointers.push_back(argument.c_str());
        }
        pointers.push_back(nullptr);
        return what.body(static_cast<int>(arguments.size()), pointers.data(), out, err);
    } catch (const std::exception& e) {
        std::fprintf(err, "%s: %s\n", what.name, e.what());
    } catch (...) {
        std::fprintf(err, "%s: unexpected failure\n", what.name);
    }
    return what.failure_status;
}

}  // namespace tolvaran::platform
