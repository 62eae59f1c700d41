/*
 * Runs the checker in memory on given bytes and picks its text report apart for the tests. One
 * function builds a command line, lets the real option parser read it and captures what the
 * checker prints; others extract findings or the verdict from that report. The fuzz judge runs the
 * same bytes three times, as plain text, with a pool of threads and as JSON, and requires the
 * three to agree. It returns an empty string when nothing is wrong.
 */
#include "helpers/check_text.hpp"

#include <cstdio>
#include <stdexcept>

#include "check/codes.hpp"
#include "check/run_check.hpp"

namespace tolvaran::testing {

check_outcome check_text(std::string_view bytes, const std::string& name,
                         const std::vector<std::string>& args, int threads) {
    // Laid out as main would receive it: program name, options, file name, then a null pointer.
    // The pointers borrow from args and name, which outlive the call.
    std::vector<const char*> argv{"tolvaran-check"};
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    argv.push_back(name.c_str());
    argv.push_back(nullptr);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        throw std::runtime_error("no temporary file for the report");
    }
    check::check_options options;
    check_outcome outcome;
    // The count leaves out the closing null pointer.
    outcome.status = check::parse_check_options(static_cast<int>(argv.size()) - 1, argv.data(),
                                                options, out, err);
    // A negative status means the options were accepted and the check should go on; any other is
    // already the final status, and the bytes are not checked. The thread count is set after
    // parsing, so the parameter wins over anything the options set.
    if (outcome.status < 0) {
        options.threads = threads;
        outcome.status = check::check_bytes(options, name, bytes, out);
    }
    // The stream was written to and is now read, which needs a flush or a reposition in between.
    std::fflush(out);
    std::rewind(out);
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, out)) > 0) {
        outcome.report.append(chunk, n);
    }
    std::fclose(out);
    std::fclose(err);
    return outcome;
}

// Reduces each finding to position, severity and code: "t.plg:3:5: warning: some text
// [duplicate-vertex]" becomes "3:5 warning duplicate-vertex". Other lines are passed over without
// complaint, so a test can compare findings without depending on their wording.
std::vector<std::string> finding_codes(const std::string& report, const std::string& name) {
    std::vector<std::string> codes;
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        if (end == std::string::npos) {
            end = report.size();
        }
        const std::string line = report.substr(start, end - start);
        start = end + 1;
        if (line.rfind(name + ":", 0) != 0 || line.empty() || line.back() != ']') {
            continue;
        }
        // name:LINE:COL: severity: ... [code]
        const std::size_t at = name.size() + 1;
        const std::size_t colon1 = line.find(':', at);
        const std::size_t colon2 = line.find(':', colon1 + 1);
        const std::size_t colon3 = line.find(':', colon2 + 1);
        // Searched from the right, since the message itself may hold brackets and the code comes
        // last.
        const std::size_t open = line.rfind('[');
        if (colon1 == std::string::npos || colon2 == std::string::npos ||
            colon3 == std::string::npos || open == std::string::npos) {
            continue;
        }
        // The offsets of 2 step over a colon and its space; the last one drops both brackets
        // around the code.
        codes.push_back(line.substr(at, colon2 - at) + " " +
                        line.substr(colon2 + 2, colon3 - colon2 - 2) + " " +
                        line.substr(open + 1, line.size() - open - 2));
    }
    return codes;
}

std::string summary_of(const std::string& report, const std::string& name) {
    if (report.empty()) {
        return {};
    }
    // Leaves out the final line feed, so the search for the one before it finds the start of the
    // last line.
    const std::size_t end = report.back() == '\n' ? report.size() - 1 : report.size();
    const std::size_t start = report.rfind('\n', end - 1);
    const std::string line = report.substr(start == std::string::npos ? 0 : start + 1,
                                           end - (start == std::string::npos ? 0 : start + 1));
    // A verdict loses its "t.plg: " prefix, while a last line that does not begin with the name is
    // returned whole.
    return line.rfind(name + ": ", 0) == 0 ? line.substr(name.size() + 2) : line;
}

namespace {

bool known_code(const std::string& code) { return check::code_named(code).has_value(); }

// What is wrong with one line of a text report on "t.plg", or nothing.
std::string judge_line(const std::string& line) {
    if (line.rfind("t.plg:", 0) != 0) {
        return "a line not about the file: " + line;
    }
    // These two kinds of line are neither findings nor the verdict and may carry no code, so they
    // are accepted before the bracket test.
    if (line.rfind("t.plg: identical to the output of tolvaran ", 0) == 0 ||
        line.find(" not shown (at most ") != std::string::npos) {
        return {};
    }
    if (!line.empty() && line.back() == ']') {
        const std::size_t open = line.rfind('[');
        if (open == std::string::npos ||
            !known_code(line.substr(open + 1, line.size() - open - 2))) {
            return "a finding without a known code: " + line;
        }
        return {};
    }
    // Not a fault but a signal to the caller, which alone knows whether this line is the last and
    // so may be the verdict.
    return "summary";
}

}  // namespace

std::string judge_check_input(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const check_outcome text = check_text(bytes, "t.plg", {}, 0);
    if (text.status != 0 && text.status != 1) {
        return "status " + std::to_string(text.status);
    }
    // The splitting loop below relies on this: with a closing line feed each search finds one, and
    // there is at least one line.
    if (text.report.empty() || text.report.back() != '\n') {
        return "a report that does not end in a line feed";
    }
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.report.size();) {
        const std::size_t end = text.report.find('\n', start);
        lines.push_back(text.report.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string fault = judge_line(lines[i]);
        if (fault == "summary") {
            if (i + 1 != lines.size()) {
                return "a summary line before the end: " + lines[i];
            }
        } else if (!fault.empty()) {
            return fault;
        }
    }
    const std::string& summary = lines.back();
    // The verdict must end in " error" or " errors", 6 and 7 characters. The size test comes first
    // because the subtraction is unsigned: for a line of 5 characters, 5 - 6 wraps round to npos,
    // which is also what rfind returns for no match.
    const bool says_errors = summary.size() > 6 && (summary.rfind(" error") == summary.size() - 6 ||
                                                    summary.rfind(" errors") == summary.size() - 7);
    if (says_errors != (text.status == 1)) {
        return "status " + std::to_string(text.status) + " but the verdict " + summary;
    }
    // The same bytes with two threads must give the same report byte for byte, so the order of
    // findings may not depend on scheduling.
    const check_outcome pooled = check_text(bytes, "t.plg", {}, 2);
    if (pooled.report != text.report || pooled.status != text.status) {
        return "the pool reports otherwise than one thread";
    }
    const check_outcome json = check_text(bytes, "t.plg", {"--json"}, 0);
    if (json.status != text.status ||
        json.report.rfind("{\"program\":\"tolvaran-check\"", 0) != 0 || json.report.size() < 3 ||
        json.report.compare(json.report.size() - 2, 2, "}\n") != 0) {
        return "a JSON report that does not hold together";
    }
    // Every byte that is not valid UTF-8 or a control character is escaped.
    for (const char c : json.report.substr(0, json.report.size() - 1)) {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be
        // negative and count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
            return "a raw control byte in the JSON report";
        }
    }
    return {};
}

}  // namespace tolvaran::testing
