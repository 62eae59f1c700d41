/*
 * Turns arbitrary bytes into a command line, runs the tool in-process on it and judges the exit
 * status against the file left behind. A marker is written to the output file before each run, so
 * an untouched file can be told from one that was emptied or rewritten. The folder, the file path
 * and the null stream are created once and shared by all calls in the process. The result is an
 * empty string when status and file agree, otherwise a description of the disagreement.
 */
#include "fuzz/run_check.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "cli/run.hpp"
#include "plg_reader.hpp"

namespace tolvaran::testing {
namespace {

constexpr std::string_view marker = "left by the fuzzer";

struct scratch {
    std::string folder;
    std::string file;
    std::FILE* devnull = nullptr;

    scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tolvaran-fuzz-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the string's writable buffer, and the
        // folder name can be taken from it only afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        folder = pattern;
        file = folder + "/object.plg";
        devnull = std::fopen("/dev/null", "w");
        if (devnull == nullptr) {
            std::abort();
        }
    }
    ~scratch() {
        // The error_code overload reports failure without throwing, which matters in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

scratch& the_scratch() {
    // Built on the first call and destroyed at normal exit, so a fuzzing session does not create a
    // folder for each input.
    static scratch s;
    return s;
}

std::string slurp(const std::string& path) {
    // Opening at the end makes tellg give the file's size, which sizes the string before the
    // single read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string text(static_cast<std::size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return text;
}

}  // namespace

std::string check_run(const std::uint8_t* data, std::size_t size) {
    scratch& s = the_scratch();
    {
        // The stream's scope ends before the run, so the marker is flushed and the file closed by
        // then.
        std::ofstream out(s.file, std::ios::binary | std::ios::trunc);
        out << marker;
    }

    std::vector<std::string> words{"tolvaran"};
    // Empty input tests the bare program name; any other input gets the scratch path as its first
    // argument, so the fuzzed bytes never choose where to write.
    if (size > 0) {
        words.push_back(s.file);
        const std::string_view input(reinterpret_cast<const char*>(data), size);
        std::size_t start = 0;
        while (true) {
            // NUL bytes separate arguments and empty pieces are kept: "a", NUL, "b" gives two
            // words after the path, four in all with the program name.
            const std::size_t end = input.find('\0', start);
            words.emplace_back(input.substr(start, end - start));
            if (end == std::string_view::npos) {
                break;
            }
            start = end + 1;
        }
    }
    std::vector<const char*> argv;
    // These pointers refer into words, which must not grow or change from here until the run is
    // over.
    for (const auto& w : words) {
        argv.push_back(w.c_str());
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    const int status = run(argc, argv.data(), s.devnull, s.devnull);
    const std::string content = slurp(s.file);
    // A full command line is the program name and six arguments. With fewer, status 0 and an
    // intact marker are required.
    if (argc < 7) {
        if (status != 0 || content != marker) {
            return "usage run: status " + std::to_string(status) + " or the file was touched";
        }
        return {};
    }
    switch (status) {
    case 0: {
        read_object object;
        if (std::string fault = read_plg(content, object); !fault.empty()) {
            return "status 0 but an unsound object: " + fault;
        }
        // words[2] is the first fuzzed piece, after the program name and the path.
        if (object.name != words[2]) {
            return "status 0 but the object line names '" + object.name + "'";
        }
        return {};
    }
    case 2:
        return content == marker ? "" : "status 2 but the file was touched";
    case 3:
        return content.empty() ? "" : "status 3 but the file is not empty";
    default:
        // The scratch file can always be written, so status 1 is a fault too.
        return "unexpected status " + std::to_string(status);
    }
}

}  // namespace tolvaran::testing
