/*
 * Drives the converter for the tests along two routes. convert_bytes calls the reader, the steps
 * of prepare and the writer directly, and keeps the model, summary, notes and output of that one
 * run together; run_convert_command goes through run_convert with an argument list and catches
 * both streams in temporary files. A fault in the test's own setup, such as a missing fixture or
 * an unknown format name, throws std::runtime_error, so a test that expects a convert_error does
 * not take it for a refused input.
 */
#include "convert/convert_test_helpers.hpp"

#include <stdexcept>

#include "convert/run_convert.hpp"
#include "helpers/helpers.hpp"

namespace tolvaran::testing {

std::string convert_fixture(const std::string& name) {
    const std::string path = std::string(TOLVARAN_CONVERT_FIXTURES) + "/" + name;
    std::optional<std::string> bytes = read_file(path);
    if (!bytes) {
        throw std::runtime_error("no fixture " + path);
    }
    return *bytes;
}

conversion convert_bytes(const std::string& bytes, const std::string& from, const std::string& to,
                         const convert::step_options& steps, const std::string& file, bool ascii,
                         const std::vector<convert::side_file>& beside) {
    const convert::format* reader = convert::find_format(from);
    const convert::format* writer = convert::find_format(to);
    if (reader == nullptr || writer == nullptr) {
        throw std::runtime_error("no format " + from + " or " + to);
    }
    conversion c;
    convert::read_context context;
    context.file = file;
    context.options.force = steps.force;
    // Files in `beside` win over fixtures of the same name. A name found in neither throws
    // convert_error, since then the input is at fault and not the test.
    context.beside = [&beside](std::string_view name) {
        for (const convert::side_file& side : beside) {
            if (side.name == name) {
                return side.bytes;
            }
        }
        const std::optional<std::string> found =
            read_file(std::string(TOLVARAN_CONVERT_FIXTURES) + "/" + std::string(name));
        if (!found) {
            throw convert::convert_error(std::string(name), "", "no such file");
        }
        return *found;
    };
    c.model = reader->read(bytes, context, c.notes);
    convert::step_options used = steps;
    used.to_plg = to == "plg";
    c.summary = convert::prepare(c.model, used, file, c.notes);
    convert::write_options options;
    options.decimals = steps.decimals;
    options.ascii = ascii;
    options.file = "output." + to;
    c.output = writer->write(c.model, options);
    return c;
}

namespace {

std::string contents(std::FILE* f) {
    std::string text;
    // The command's writes leave the position at the end, so without this the first fread would
    // give nothing.
    std::rewind(f);
    char block[4096];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
        text.append(block, n);
    }
    std::fclose(f);
    return text;
}

}  // namespace

command_result run_convert_command(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"tolvaran-convert"};
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    // The closing null is not counted in argc: for two arguments argv holds four pointers and argc
    // is 3.
    argv.push_back(nullptr);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        throw std::runtime_error("no temporary file");
    }
    command_result r;
    r.status = convert::run_convert(static_cast<int>(argv.size() - 1), argv.data(), out, err);
    r.out = contents(out);
    r.err = contents(err);
    return r;
}

}  // namespace tolvaran::testing
