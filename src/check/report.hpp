// The report of a run: each finding on one line as compilers write them
// ("box.plg:12:1: warning: ... [reversed-face]") and a summary line per
// file ending in a plain verdict; or the same as one JSON document.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "check/analysis.hpp"
#include "check/findings.hpp"
#include "check/identity.hpp"

namespace tolvaran::check {

struct file_result {
    std::string name;      // as the report shows it
    std::string given;     // as given (its bytes), "<stdin>" for standard input
    bool readable = true;  // false: it could not be opened, or a read failed
    std::string failure;   // then why, as "cannot open 'x.plg': No such file or directory"
    std::array<std::uint64_t, code_count> counts{};  // by code; muted codes are not counted
    std::uint64_t errors = 0;
    std::uint64_t warnings = 0;
    std::uint64_t notes = 0;
    std::uint64_t left_out = 0;  // findings not printed for the cap
    std::uint64_t max_findings = 0;
    std::string identical_to;  // "tolvaran cap.plg cap 100 4 3 7" when the file is its output
    std::string description;   // "1 object, 8 vertices, 6 polygons, closed, faces outward"
    std::string verdict;       // "ok", "ok with 2 warnings", "3 errors"
};

class report_writer {
public:
    report_writer() = default;
    virtual ~report_writer() = default;
    report_writer(const report_writer&) = delete;
    report_writer& operator=(const report_writer&) = delete;

    // For a file that could be opened, by the name shown and the name as
    // given; end_file follows for every file.
    virtual void begin_file(const std::string& name, const std::string& given) = 0;
    virtual void finding(const std::string& name, const finding& f, severity level) = 0;
    // `command` is the tool's command that the object was compared with,
    // or empty when it was not.
    virtual void object(const object_summary& summary, const identity_result& identity,
                        const std::string& command) = 0;
    virtual void end_file(const file_result& result) = 0;
    virtual void end(int status) = 0;
    // An errno value when the report could not keep what it holds back
    // for later (the JSON findings, past what memory holds, go to a
    // scratch file), else 0.
    [[nodiscard]] virtual int lost() const { return 0; }
};

std::unique_ptr<report_writer> text_report(std::FILE* out);
// `scratch` makes a file for the findings held back past 1 MiB (a file's
// findings follow its objects); without one, or when it gives none, they
// are held in memory.
std::unique_ptr<report_writer> json_report(std::FILE* out, std::FILE* (*scratch)() = nullptr);
// Every call handed to `first`, then to `second`: two reports (the text
// and the JSON) from one reading of a file.
std::unique_ptr<report_writer> both_reports(std::unique_ptr<report_writer> first,
                                            std::unique_ptr<report_writer> second);

// One finding's line without its line feed.
std::string finding_line(const std::string& name, const finding& f, severity level);

// A JSON string literal of any bytes: valid UTF-8 as it is (controls,
// bidirectional controls and line separators escaped), each byte that is
// not valid UTF-8 as U+FFFD.
std::string json_string(std::string_view text);

}  // namespace tolvaran::check
