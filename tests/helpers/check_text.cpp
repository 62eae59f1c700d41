#include "helpers/check_text.hpp"

#include <cstdio>
#include <stdexcept>

#include "check/run_check.hpp"

namespace tolvaran::testing {

check_outcome check_text(std::string_view bytes, const std::string& name,
                         const std::vector<std::string>& args, int threads) {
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
    outcome.status = check::parse_check_options(static_cast<int>(argv.size()) - 1, argv.data(),
                                                options, out, err);
    if (outcome.status < 0) {
        options.threads = threads;
        outcome.status = check::check_bytes(options, name, bytes, out);
    }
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
        const std::size_t open = line.rfind('[');
        if (colon1 == std::string::npos || colon2 == std::string::npos ||
            colon3 == std::string::npos || open == std::string::npos) {
            continue;
        }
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
    const std::size_t end = report.back() == '\n' ? report.size() - 1 : report.size();
    const std::size_t start = report.rfind('\n', end - 1);
    const std::string line = report.substr(start == std::string::npos ? 0 : start + 1,
                                           end - (start == std::string::npos ? 0 : start + 1));
    return line.rfind(name + ": ", 0) == 0 ? line.substr(name.size() + 2) : line;
}

}  // namespace tolvaran::testing
