// The whole run of tolvaran-check, callable in-process: argument vector in,
// exit status out, the report on `out` and every line of the program's own
// on `err`. The native program's main and the WebAssembly builds call it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "check/codes.hpp"
#include "check/reader.hpp"

namespace tolvaran::check {

enum check_status : int {
    check_ok = 0,      // no file has an error (warnings allowed)
    check_errors = 1,  // some file has an error
    check_failed = 2,  // a file could not be read, or the command line is wrong
};

// One object's geometry as read, for a caller that draws it: vertex i is
// xyz[3i .. 3i + 2]; polygon p has polygon_start[p + 1] - polygon_start[p]
// indices from indices[polygon_start[p]], its surface value's 16 bits and
// its line.
struct object_view {
    std::int64_t index;  // in the file
    const std::string& name;
    std::uint64_t line;
    std::size_t vertex_count;
    const double* xyz;
    std::size_t polygon_count;
    const std::uint32_t* polygon_start;
    const std::uint16_t* indices;
    const std::uint16_t* surfaces;
    const std::uint64_t* polygon_lines;
};

// Called for every object read in full and without errors, before its
// findings are reported.
struct geometry_sink {
    void (*object)(void* context, const object_view& view);
    void* context;
};

struct check_options {
    bool json = false;
    code_policy policy;
    std::uint64_t max_findings = 100;
    std::vector<std::string> files;  // "-" for standard input
    geometry_sink geometry{nullptr, nullptr};
    // Threads judging objects beside the reader: -1 as many as the machine
    // spares (at most 8), started only once a file's bytes justify them; 0
    // none; N that many from the first object of every file.
    int threads = -1;
};

// Reads the command line into `options`; on a wrong one, says why in one
// line on `err` and gives check_failed; for --help or --version, prints it
// on `out` and gives check_ok; else gives -1: go on and check.
int parse_check_options(int argc, const char* const* argv, check_options& options, std::FILE* out,
                        std::FILE* err);

// Checks every file of the options and reports on `out`.
int check_files(const check_options& options, std::FILE* out, std::FILE* err);

// Checks the bytes of one file named `name` (as the report shows it),
// reporting on `out` as check_files does.
int check_bytes(const check_options& options, const std::string& name, std::string_view bytes,
                std::FILE* out);

// Where check_named writes: the text report, the JSON report, or both from
// the one reading (at least one of them).
struct report_streams {
    std::FILE* text = nullptr;
    std::FILE* json = nullptr;
};

// Checks what `source` gives as check_files checks a file given on the
// command line as `file` ("-" for standard input): the same names in the
// report, the same report and the same status, on the streams asked for
// (options.json and options.files are not looked at). A failed read is
// the file's error in the JSON report and status check_failed.
int check_named(const check_options& options, const std::string& file, byte_source source,
                report_streams streams);

int run_check(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace tolvaran::check
