/*
 * Turns arbitrary bytes into a command line, runs the tool's own sequence in this process and
 * compares status and output file with each other. A known marker is put into the file before each
 * run, so that an untouched file can be told from a written one. A run with status 0 and enough
 * arguments must leave an object the strict reader accepts. All runs share one scratch file, so
 * they must not overlap.
 */
#include "helpers/run_check.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "cli/run.hpp"
#include "helpers/helpers.hpp"
#include "helpers/plg_reader.hpp"

namespace tolvaran::testing {
namespace {

constexpr std::string_view marker = "left by the fuzzer";

// One scratch folder and one sink for the console for every run.
struct fuzz_scratch {
    // Members are initialised in this order, and the file path is built from the folder, so the
    // folder has to come first.
    scratch_dir dir;
    std::string file = dir.file("object.plg");
    std::FILE* devnull = std::fopen("/dev/null", "w");
};

fuzz_scratch& the_scratch() {
    // Created on the first call and kept until the process ends, which spares each input a new
    // folder.
    static fuzz_scratch s;
    if (s.devnull == nullptr) {
        std::abort();
    }
    return s;
}

}  // namespace

std::string check_run(const std::uint8_t* data, std::size_t size) {
    fuzz_scratch& s = the_scratch();
    write_file(s.file, std::string(marker));

    std::vector<std::string> words{"tolvaran"};
    if (size > 0) {
        words.push_back(s.file);
        const std::string_view input(reinterpret_cast<const char*>(data), size);
        std::size_t start = 0;
        // Each NUL separates two arguments, and empty ones are kept: "a\0" gives "a" and "". For
        // the last piece end is npos, and substr cuts the oversized length at the end of the
        // input.
        while (true) {
            const std::size_t end = input.find('\0', start);
            words.emplace_back(input.substr(start, end - start));
            if (end == std::string_view::npos) {
                break;
            }
            start = end + 1;
        }
    }
    const arg_vector args(std::move(words));
    const int argc = args.argc();

    const int status = run(argc, args.argv(), s.devnull, s.devnull);
    const std::optional<std::string> file = read_file(s.file);
    if (!file) {
        return "the output file is gone";
    }
    const std::string& content = *file;
    // Seven words are the command, the output file and five more, so an input needs at least four
    // NULs to get past this branch. Shorter ones must end with status 0 and leave the marker in
    // place.
    if (argc < 7) {
        if (status != 0 || content != marker) {
            return "usage run: status " + std::to_string(status) + " or the file was touched";
        }
        return {};
    }
    switch (status) {
    case 0: {
        plg_object object;
        if (std::string fault = read_plg(content, object); !fault.empty()) {
            return "status 0 but an unsound object: " + fault;
        }
        // Word 2 is the first piece of the input, after the command and the file; the object must
        // carry it unchanged as its name.
        if (object.name != args[2]) {
            return "status 0 but the object line names '" + object.name + "'";
        }
        return {};
    }
    case 2:
        return content == marker ? "" : "status 2 but the file was touched";
    case 3:
        // The zero stop writes nothing: the existing file keeps its bytes.
        return content == marker ? "" : "status 3 but the file was touched";
    default:
        // The scratch file can always be written, so status 1 is a fault too.
        return "unexpected status " + std::to_string(status);
    }
}

}  // namespace tolvaran::testing
