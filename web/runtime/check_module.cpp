// The checker module's one entry, for the JavaScript API and the page: a
// check of bytes that JavaScript holds, as tolvaran-check would check a
// file of that name. The bytes come block by block through
// tolvaran_check_read, so the whole file is never copied into the module's
// memory; the text and the JSON report come from the one reading; and each
// sound object's arrays go to tolvaran_check_object as the object is
// published, for JavaScript to copy out once. Both functions are the
// runtime's (runtime/check-module.js).
#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "check/run_check.hpp"

extern "C" {
// The next bytes of the input into [data, data + size): their count, 0 at
// the end.
std::ptrdiff_t tolvaran_check_read(char* data, std::size_t size);
// One sound object: its index in the file, name, object line, and arrays
// (as tolvaran::check::object_view has them). The line numbers are doubles,
// exact below 2^53.
void tolvaran_check_object(double index, const char* name, std::size_t name_size, double line,
                           std::size_t vertex_count, const double* xyz, std::size_t polygon_count,
                           const std::uint32_t* polygon_start, const std::uint16_t* indices,
                           const std::uint16_t* surfaces, const std::uint64_t* polygon_lines);
}

namespace {

// What one check gives JavaScript, read from its fields: the status (2 for
// options the checker refuses, with its line in `complaint`), and each
// text as bytes in the module's memory, until tolvaran_check_release.
struct check_outcome {
    int status = 0;
    char* text = nullptr;
    std::size_t text_size = 0;
    char* json = nullptr;
    std::size_t json_size = 0;
    char* complaint = nullptr;
    std::size_t complaint_size = 0;
};

check_outcome outcome;

void release_outcome() {
    std::free(outcome.text);
    std::free(outcome.json);
    std::free(outcome.complaint);
    outcome = check_outcome{};
}

std::ptrdiff_t read_from_script(void* /*context*/, char* data, std::size_t size) {
    return tolvaran_check_read(data, size);
}

void object_to_script(void* /*context*/, const tolvaran::check::object_view& view) {
    tolvaran_check_object(static_cast<double>(view.index), view.name.data(), view.name.size(),
                          static_cast<double>(view.line), view.vertex_count, view.xyz,
                          view.polygon_count, view.polygon_start, view.indices, view.surfaces,
                          view.polygon_lines);
}

}  // namespace

extern "C" {

// Checks the input as `tolvaran-check OPTION... -- FILE` would check a file
// FILE with those bytes; `options` holds `option_count` words (--ignore,
// --error, --max-findings and their values). With `geometry`, each sound
// object goes to tolvaran_check_object. Gives the outcome, which stays
// until tolvaran_check_release.
EMSCRIPTEN_KEEPALIVE const check_outcome* tolvaran_check_input(const char* file,
                                                                const char* const* options,
                                                                int option_count, int geometry) {
    release_outcome();
    std::FILE* text = open_memstream(&outcome.text, &outcome.text_size);
    std::FILE* json = open_memstream(&outcome.json, &outcome.json_size);
    std::FILE* complaint = open_memstream(&outcome.complaint, &outcome.complaint_size);
    if (text == nullptr || json == nullptr || complaint == nullptr) {
        std::abort();  // no memory for three empty streams: nothing could be reported
    }
    std::vector<const char*> argv{"tolvaran-check"};
    for (int i = 0; i < option_count; ++i) {
        argv.push_back(options[i]);
    }
    argv.push_back("--");
    argv.push_back(file);
    argv.push_back(nullptr);
    try {
        tolvaran::check::check_options parsed;
        outcome.status = tolvaran::check::parse_check_options(static_cast<int>(argv.size()) - 1,
                                                              argv.data(), parsed, text, complaint);
        if (outcome.status < 0) {
            parsed.threads = 0;
            if (geometry != 0) {
                parsed.geometry = {object_to_script, nullptr};
            }
            outcome.status = tolvaran::check::check_named(parsed, file, {read_from_script, nullptr},
                                                          {text, json});
        }
    } catch (const std::exception& e) {
        std::fprintf(complaint, "tolvaran-check: %s\n", e.what());
        outcome.status = tolvaran::check::check_failed;
    }
    std::fclose(text);
    std::fclose(json);
    std::fclose(complaint);
    return &outcome;
}

EMSCRIPTEN_KEEPALIVE void tolvaran_check_release() { release_outcome(); }

}  // extern "C"
