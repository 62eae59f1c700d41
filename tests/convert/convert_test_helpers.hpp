// What the converter's tests share: a fixture's bytes, a conversion in
// memory from one format to another, and a run of the command in-process.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "convert/convert.hpp"
#include "convert/formats.hpp"
#include "convert/model.hpp"

namespace tolvaran::testing {

std::string convert_fixture(const std::string& name);

struct conversion {
    convert::scene model;
    std::vector<convert::object_summary> summary;
    convert::written output;
    convert::diagnostics notes;
};

// Reads `bytes` as format `from` (its name `file`, side files beside it in
// the fixtures' folder, or among `beside`) and writes them as `to`, with the
// command's steps.
conversion convert_bytes(const std::string& bytes, const std::string& from, const std::string& to,
                         const convert::step_options& steps = {}, const std::string& file = "input",
                         bool ascii = false, const std::vector<convert::side_file>& beside = {});

struct command_result {
    int status = -1;
    std::string out;
    std::string err;
};

// tolvaran-convert with `args` (the program's name left off), in-process.
command_result run_convert_command(const std::vector<std::string>& args);

}  // namespace tolvaran::testing
