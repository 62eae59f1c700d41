/*
 * Runs one conversion from command line to exit status. parse turns the arguments into run_options
 * with both formats settled, or ends the run with a status. run_convert then reads the input
 * whole, passes the bytes to the input format's reader, calls prepare on the model, has the output
 * format's writer build its bytes in memory, and only then writes files. Failures travel as
 * exceptions, convert_error for unsuitable input and io_failure for files, and become statuses in
 * run_convert. Warnings gather in one diagnostics object along the way.
 */
#include "convert/run_convert.hpp"

#include <array>
#include <cerrno>
#include <cmath>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "convert/convert.hpp"
#include "convert/formats.hpp"
#include "convert/messages.hpp"
#include "convert/text.hpp"
#include "platform/platform.hpp"

namespace tolvaran::convert {

namespace {

// complain prints this through data() with %s, so it has to view a null-terminated literal.
constexpr std::string_view program = "tolvaran-convert";

// Each row needs a branch of the same name in parse: the comparisons there have no final else, so
// a row added here alone would be accepted and then do nothing.
constexpr std::array option_table{
    option_row{"--from", "FORMAT", "the input's format (needed for -)", "from INPUT's extension",
               "from", "string"},
    option_row{"--to", "FORMAT", "the output's format (needed for -)", "from OUTPUT's extension",
               "to", "string"},
    option_row{"--scale", "S", "multiply every coordinate by S", "1", "scale", "number"},
    option_row{"--fit", "N", "scale so that the largest extent is N", "", "fit", "number"},
    option_row{"--decimals", "D", "PLG: write coordinates with up to D decimals (0 to 9)",
               "whole numbers", "decimals", "number"},
    option_row{"--surface", "VALUE", "paint every polygon without a PLG value with VALUE",
               "the value nearest its colour", "surface", "number"},
    option_row{"--force", "", "convert what can be: leave out bad objects and collapsed polygons",
               "", "force", "boolean"},
    option_row{"--no-split", "", "refuse an object over 32767 vertices or polygons", "", "noSplit",
               "boolean"},
    option_row{"--ascii", "", "PLY: write ASCII rather than binary", "", "ascii", "boolean"},
    option_row{"--json", "", "the report as one JSON document on standard error", "", "json",
               "boolean"},
    option_row{"--help", "", "this text", "", "", "", option_use::alone},
    option_row{"--version", "", "the version", "", "", "", option_use::alone},
};

void complain(std::FILE* err, const std::string& text) {
    std::fprintf(err, "%s: %s\n", program.data(), text.c_str());
}

std::string known_formats() {
    std::string text;
    for (const format& f : formats()) {
        text += (text.empty() ? "" : ", ") + std::string(f.name);
    }
    return text;
}

// The format pointers are null until an option or a file extension settles them. When parse
// returns -1 both are set, and the rest of the run dereferences them unchecked.
struct run_options {
    std::string input;
    std::string output;
    const format* from = nullptr;
    const format* to = nullptr;
    step_options steps;
    bool ascii = false;
    bool json = false;
};

// The last dot counts only if it follows the last slash: in models.v2/cube the dot at 6 lies
// before the slash at 9, so the result is null. The name - has no dot either, which is why a
// standard stream needs --from or --to.
const format* format_of_file(const std::string& file) {
    const std::size_t dot = file.rfind('.');
    const std::size_t slash = file.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return nullptr;
    }
    return find_format(std::string_view(file).substr(dot + 1));
}

// Refuses zero, negative numbers and NaN alike, since NaN > 0 is false.
bool positive_number(std::string_view text, double& value) {
    return read_real(text, value) && value > 0;
}

bool surface_value(std::string_view text, std::uint16_t& bits) {
    std::int64_t whole = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        unsigned value = 0;
        // Six characters are 0x and four digits, so the value cannot pass 0xffff and the cast
        // below loses nothing; 0x1F gives 1, then 1 * 16 + 15 = 31.
        if (text.size() > 6) {
            return false;
        }
        for (const char c : text.substr(2)) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                return false;
            }
            value = value * 16 + static_cast<unsigned>(digit);
        }
        bits = static_cast<std::uint16_t>(value);
        return true;
    }
    if (!read_whole(text, whole) || whole < -32768 || whole > 65535) {
        return false;
    }
    // The range above admits signed and unsigned readings of 16 bits, and the mask brings them
    // together: -1 becomes 0xffff, as 65535 does, and -32768 becomes 0x8000, as 32768 does.
    bits = static_cast<std::uint16_t>(whole & 0xffff);
    return true;
}

// -1: go on; else the status to exit with.
int parse(int argc, const char* const* argv, run_options& options, std::FILE* out, std::FILE* err) {
    std::vector<std::string> files;
    bool only_files = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // After -- even -part.plg is a file. An empty argument is taken as a file too, and has to
        // be ruled out before arg[0] is read.
        if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
            files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            only_files = true;
            continue;
        }
        const option_match match = match_option(option_table, argc, argv, i);
        if (match.row == nullptr) {
            complain(err,
                     say(message::unknown_option, {{"option", quoted(arg)}, {"program", program}}));
            return convert_usage;
        }
        const std::string_view name = match.row->name;
        if (match.value_missing) {
            complain(err, say(message::needs_value, {{"option", name}, {"program", program}}));
            return convert_usage;
        }
        const std::string_view value = match.value;
        // --help and --version return before the files are counted, so neither needs INPUT and
        // OUTPUT.
        if (name == "--help") {
            std::fputs(usage_text().c_str(), out);
            return convert_ok;
        }
        if (name == "--version") {
            std::fputs("tolvaran-convert " TOLVARAN_VERSION "\n", out);
            return convert_ok;
        }
        if (name == "--from" || name == "--to") {
            const format* f = find_format(value);
            if (f == nullptr) {
                complain(err, say(message::unknown_format,
                                  {{"format", quoted(value)}, {"formats", known_formats()}}));
                return convert_usage;
            }
            (name == "--from" ? options.from : options.to) = f;
        } else if (name == "--scale" || name == "--fit") {
            double number = 0;
            if (!positive_number(value, number)) {
                complain(err,
                         say(message::bad_number, {{"option", name}, {"value", quoted(value)}}));
                return convert_usage;
            }
            (name == "--scale" ? options.steps.scale : options.steps.fit) = number;
        } else if (name == "--decimals") {
            std::int64_t d = 0;
            if (!read_whole(value, d) || d < 0 || d > 9) {
                complain(err, say(message::bad_decimals, {{"value", quoted(value)}}));
                return convert_usage;
            }
            options.steps.decimals = static_cast<int>(d);
        } else if (name == "--surface") {
            std::uint16_t bits = 0;
            if (!surface_value(value, bits)) {
                complain(err, say(message::bad_surface, {{"value", quoted(value)}}));
                return convert_usage;
            }
            options.steps.surface = bits;
        } else if (name == "--force") {
            options.steps.force = true;
        } else if (name == "--no-split") {
            options.steps.no_split = true;
        } else if (name == "--ascii") {
            options.ascii = true;
        } else if (name == "--json") {
            options.json = true;
        }
    }
    if (files.size() != 2) {
        complain(err, say(message::arguments, {{"program", program}}));
        return convert_usage;
    }
    options.input = files[0];
    options.output = files[1];
    // f refers to the pointer inside options, so the assignment below fills the option itself. The
    // extension is consulted only where the pointer is still null, so an explicit --from or --to
    // wins over the file's name.
    for (const bool input : {true, false}) {
        const format*& f = input ? options.from : options.to;
        const std::string& file = input ? options.input : options.output;
        if (f == nullptr) {
            f = format_of_file(file);
        }
        if (f == nullptr) {
            complain(err, say(message::no_format, {{"file", quoted(file)},
                                                   {"side", input ? "from" : "to"},
                                                   {"formats", known_formats()}}));
            return convert_usage;
        }
    }
    // Has to wait until the output format is settled, since it may come from the extension and not
    // from --to.
    options.steps.to_plg = options.to->name == "plg";
    return -1;
}

// The folder part of a file name, with its slash ("" for none).
std::string folder_of(const std::string& file) {
    // The slash is kept so that a side file's name can be appended directly: out/cube.obj gives
    // out/, while cube.obj gives an empty string, the current folder.
    const std::size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// Carries the finished message. It is not a std::exception, so it has to be caught by its own
// type.
struct io_failure {
    std::string line;
};

// A descriptor opened here is closed after the last read or a failed one; standard input's is left
// open.
std::string read_file(const std::string& name) {
    const platform::opened_file opened = name == "-"
                                             ? platform::opened_file{platform::standard_input(), 0}
                                             : platform::open_for_reading(name);
    if (opened.fd < 0) {
        throw io_failure{say(message::cannot_read,
                             {{"file", name}, {"reason", platform::error_text(opened.error)}})};
    }
    std::string bytes;
    // A file's bytes are taken in one allocation of its size, not grown.
    const std::uint64_t size = platform::regular_file_size(opened.fd);
    // The size serves only the reservation. The loop still reads until it gets 0 bytes, so a size
    // of 0 or a file that grows meanwhile does not cut the contents short.
    if (size > 0 && size < bytes.max_size()) {
        bytes.reserve(static_cast<std::size_t>(size));
    }
    char block[65536];
    for (;;) {
        const std::ptrdiff_t n = platform::read_some(opened.fd, block, sizeof block);
        if (n < 0) {
            // Kept before close_file runs, which may change errno.
            const int error = errno;
            if (name != "-") {
                platform::close_file(opened.fd);
            }
            throw io_failure{say(message::cannot_read,
                                 {{"file", name}, {"reason", platform::error_text(error)}})};
        }
        if (n == 0) {
            break;
        }
        bytes.append(block, static_cast<std::size_t>(n));
    }
    if (name != "-") {
        platform::close_file(opened.fd);
    }
    return bytes;
}

// A side file's name as an input gives it: relative, inside the input's
// folder, on this machine.
bool local_relative(std::string_view name) {
    // A leading slash makes a name absolute and a colon may introduce a drive, as in C:cube.mtl;
    // such names cannot be joined to the input's folder.
    if (name.empty() || name.front() == '/' || name.front() == '\\' ||
        name.find(':') != std::string_view::npos) {
        return false;
    }
    // Walks the parts between slashes. In a/../b the second part, at 2, is .. and is refused,
    // while a..b is a single part and passes. After the last part min turns npos into the size, so
    // start ends up past it and the loop stops.
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        if (name.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

void write_file(const std::string& name, const std::string& bytes, std::FILE* out) {
    if (name == "-") {
        // The flush makes a failed write show up here, while it can still change the exit status.
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
            std::fflush(out) != 0) {
            throw io_failure{say(message::cannot_write, {{"file", "standard output"},
                                                         {"reason", platform::error_text(errno)}})};
        }
        return;
    }
    // An existing file loses its contents at this point, so run_convert gets here only once all
    // the output's bytes exist.
    const platform::opened_file opened =
        platform::open_for_writing(name, platform::existing_file::emptied);
    if (opened.fd < 0) {
        throw io_failure{say(message::cannot_write,
                             {{"file", name}, {"reason", platform::error_text(opened.error)}})};
    }
    std::size_t done = 0;
    // write_some may take fewer bytes than offered: if 60 of 100 are taken, the next call offers
    // the other 40. Zero counts as failure, since the loop could otherwise repeat without
    // progress.
    while (done < bytes.size()) {
        const std::ptrdiff_t n =
            platform::write_some(opened.fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            const int error = errno;
            platform::close_file(opened.fd);
            throw io_failure{say(message::cannot_write,
                                 {{"file", name}, {"reason", platform::error_text(error)}})};
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only on closing, so this result decides success as
    // well.
    if (platform::close_file(opened.fd) != 0) {
        throw io_failure{
            say(message::cannot_write, {{"file", name}, {"reason", platform::error_text(errno)}})};
    }
}

// Words for the lines people read; facing_name gives the fixed names that the JSON report uses.
// Neither switch has a default, which lets a compiler point out an enumerator without a case.
std::string facing_words(facing f) {
    switch (f) {
    case facing::outward:
        return say(message::faces_outward);
    case facing::inward:
        return say(message::faces_inward);
    case facing::flat:
        return say(message::faces_flat);
    case facing::open:
        return say(message::faces_open);
    }
    return "";
}

std::string_view facing_name(facing f) {
    switch (f) {
    case facing::outward:
        return "outward";
    case facing::inward:
        return "inward";
    case facing::flat:
        return "flat";
    case facing::open:
        return "open";
    }
    return "";
}

std::string json_text(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a byte such as 0xc3 would be negative and fall under 0x20; as
        // unsigned char it is 195.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned{u});
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string summary_line(const object_summary& s) {
    std::string line = say(message::summary, {{"name", s.name},
                                              {"vertices", std::to_string(s.vertices)},
                                              {"polygons", std::to_string(s.polygons)},
                                              {"faces", facing_words(s.faces)}});
    if (s.merged_vertices > 0) {
        line += say(message::summary_merged, {{"count", std::to_string(s.merged_vertices)}});
    }
    if (s.dropped_polygons > 0) {
        line += say(message::summary_dropped, {{"count", std::to_string(s.dropped_polygons)}});
    }
    return line;
}

// Needs options.from and options.to set. Names and warnings go through json_text because they can
// hold quotes or backslashes. Without objects or warnings the arrays are empty, not left out.
std::string json_report(const run_options& options, const std::vector<object_summary>& summary,
                        const diagnostics& notes) {
    std::string text = "{\"input\":" + json_text(options.input) +
                       ",\"output\":" + json_text(options.output) +
                       ",\"from\":" + json_text(options.from->name) +
                       ",\"to\":" + json_text(options.to->name) + ",\"objects\":[";
    for (std::size_t k = 0; k < summary.size(); ++k) {
        const object_summary& s = summary[k];
        text += k > 0 ? ",{\"name\":" : "{\"name\":";
        text += json_text(s.name) + ",\"vertices\":" + std::to_string(s.vertices) +
                ",\"polygons\":" + std::to_string(s.polygons) +
                ",\"faces\":" + json_text(facing_name(s.faces)) +
                ",\"mergedVertices\":" + std::to_string(s.merged_vertices) +
                ",\"droppedPolygons\":" + std::to_string(s.dropped_polygons) + "}";
    }
    text += "],\"warnings\":[";
    for (std::size_t k = 0; k < notes.warnings.size(); ++k) {
        if (k > 0) {
            text += ',';
        }
        text += json_text(notes.warnings[k]);
    }
    return text + "]}\n";
}

}  // namespace

std::span<const option_row> convert_options() { return option_table; }

std::string usage_text() {
    std::string text = usage_line(program, option_table, "[--] INPUT OUTPUT");
    text +=
        "Converts a 3D model between PLG and other formats, each told by its file's\n"
        "extension; - is standard input or output (then --from or --to says the format).\n"
        "\n";
    text += option_lines(option_table);
    text += "\nFormats:\n";
    for (const format& f : formats()) {
        std::string left = "  " + std::string(f.name);
        // Lines up the descriptions: two spaces and plg make 5 characters, and 15 spaces follow. A
        // name over 18 characters would be cut here.
        left.resize(20, ' ');
        text += left + std::string(f.words) + "\n";
    }
    text +=
        "\nExit status: 0 converted, 1 the input cannot be converted as asked (nothing\n"
        "is written), 2 the command line is wrong, 3 a file cannot be read or written\n"
        "or the model does not fit in memory.\n";
    return text;
}

int run_convert(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    run_options options;
    if (const int status = parse(argc, argv, options, out, err); status >= 0) {
        return status;
    }
    // Both directions are tested before a file is opened, so asking for one that a format lacks is
    // a usage error and leaves an existing output untouched.
    if (options.from->read == nullptr) {
        complain(err, say(message::no_reader, {{"format", options.from->name}}));
        return convert_usage;
    }
    if (options.to->write == nullptr) {
        complain(err, say(message::no_writer, {{"format", options.to->name}}));
        return convert_usage;
    }
    // Declared outside the try block so that the convert_error handler can print the warnings
    // gathered before the failure.
    diagnostics notes;
    try {
        std::string bytes = read_file(options.input);
        read_context context;
        context.file = options.input;
        context.options.force = options.steps.force;
        if (options.input != "-") {
            const std::string folder = folder_of(options.input);
            // Captures folder by copy, because the local string ends with this block while the
            // reader calls beside later. For standard input there is no folder, and beside stays
            // unset.
            context.beside = [folder](std::string_view relative) {
                const std::string name(relative);
                if (!local_relative(relative)) {
                    throw convert_error(name, "",
                                        say(message::side_refused, {{"file", quoted(relative)}}));
                }
                // A side file that cannot be read counts against the input: as a convert_error
                // that reaches the handler below it ends in convert_bad_input, not convert_io.
                try {
                    return read_file(folder + name);
                } catch (const io_failure& failure) {
                    throw convert_error(folder + name, "", failure.line);
                }
            };
        }
        scene model = options.from->read(bytes, context, notes);
        // The model holds all it needs: the input's bytes go before the
        // output's are made.
        std::string().swap(bytes);
        const std::vector<object_summary> summary =
            prepare(model, options.steps, options.input, notes);
        write_options writing;
        writing.decimals = options.steps.decimals;
        writing.ascii = options.ascii;
        writing.file = options.output;
        const written result = options.to->write(model, writing);
        // Everything is made before anything is written.
        const std::string folder = folder_of(options.output);
        for (const side_file& side : result.beside) {
            write_file(folder + side.name, side.bytes, out);
        }
        write_file(options.output, result.bytes, out);
        // Reached only after the last write succeeded. The report goes to err, which keeps it
        // apart from a model written to standard output.
        if (options.json) {
            std::fputs(json_report(options, summary, notes).c_str(), err);
        } else {
            for (const std::string& line : notes.warnings) {
                complain(err, say(message::warning, {{"text", line}}));
            }
            for (const object_summary& s : summary) {
                complain(err, summary_line(s));
            }
        }
        return convert_ok;
    } catch (const convert_error& e) {
        for (const std::string& line : notes.warnings) {
            complain(err, say(message::warning, {{"text", line}}));
        }
        complain(err, e.what());
        return convert_bad_input;
    } catch (const io_failure& failure) {
        complain(err, failure.line);
        return convert_io;
    } catch (const std::bad_alloc&) {
        // A model larger than the memory at hand: nothing was written.
        complain(err, say(message::no_memory, {{"file", quoted(options.input)}}));
        return convert_io;
    }
}

}  // namespace tolvaran::convert
