/*
 * Turns findings, object summaries and file results into a report for people, one JSON document,
 * or both at once. Each writer is driven in order: a file begins, its objects and findings arrive,
 * the file ends, and one last call closes the report. The text writer prints findings as they
 * come, while the JSON writer sends objects straight out and holds findings back, since they stand
 * after the objects in the file's record. Commas in the JSON come from running counts, so a call
 * out of order would break the document, not just misplace a line.
 */
#include "check/report.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>
#include <vector>

#include "text/quote.hpp"

namespace tolvaran::check {
namespace {

// Writes by size, not up to a terminator, so a zero byte inside the text goes out too. A failed
// write shows only in the stream's error indicator.
void put(std::FILE* out, const std::string& text) { std::fwrite(text.data(), 1, text.size(), out); }

// Null means there is no facing to name, and the JSON writer turns it into a JSON null. With no
// default case, compilers that warn about unhandled enumerators will point here when one is added.
const char* facing_name(facing faces) {
    switch (faces) {
    case facing::outward:
        return "outward";
    case facing::inward:
        return "inward";
    case facing::flat:
        return "flat";
    case facing::unknown:
        break;
    }
    return nullptr;
}

class text_writer : public report_writer {
public:
    explicit text_writer(std::FILE* out) : out_(out) {}

    void begin_file(const std::string& /*name*/, const std::string& /*given*/) override {}
    void finding(const std::string& name, const check::finding& f, severity level) override {
        put(out_, finding_line(name, f, level) + "\n");
    }
    void object(const object_summary& /*summary*/, const identity_result& /*identity*/,
                const std::string& /*command*/) override {}
    void end_file(const file_result& r) override {
        // Nothing is printed here for a file that could not be read; the JSON record, by contrast,
        // carries r.failure.
        if (!r.readable) {
            return;
        }
        if (r.left_out > 0) {
            put(out_, r.name + ": " + grouped(r.left_out) +
                          (r.left_out == 1 ? " more finding" : " more findings") +
                          " not shown (at most " + grouped(r.max_findings) +
                          " a file: --max-findings)\n");
        }
        if (!r.identical_to.empty()) {
            put(out_, r.name + ": identical to the output of " + r.identical_to + "\n");
        }
        put(out_, r.name + ": " + r.description + ": " + r.verdict + "\n");
    }
    void end(int /*status*/) override {}

private:
    std::FILE* out_;
};

// JSON has no infinity or NaN, so these become null. Whole values lose their point: 3.0 gives 3,
// and -0.0 gives 0.
std::string json_number(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    // Below 1e15 a double holds every whole number exactly and the cast fits a long long, so no
    // digit is lost. Larger whole values take the path below.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    // Seventeen significant digits are enough to read back the same double, so 0.1 becomes
    // 0.10000000000000001. The longest such text, with sign, point and a three-digit exponent, is
    // 24 characters and fits.
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A negative index means the finding belongs to no such element; 0 is a real index and is written
// as 0.
std::string json_index(std::int64_t value) { return value < 0 ? "null" : std::to_string(value); }

// Text that goes out later than it is made (a file's findings follow its
// objects in the document): held in memory up to a bound, past it in a
// scratch file, so that a file of a million findings costs no more memory
// than one of a hundred. Without a scratch file it stays in memory.
class deferred_text {
public:
    // One MiB. The test comes after the text is added, so the held text can pass this by the
    // length of the last piece.
    static constexpr std::size_t held_at_most = std::size_t{1} << 20U;

    explicit deferred_text(std::FILE* (*scratch)()) : scratch_(scratch) {}
    ~deferred_text() {
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }
    // A copy would close the same scratch file a second time.
    deferred_text(const deferred_text&) = delete;
    deferred_text& operator=(const deferred_text&) = delete;

    // The scratch file holds the older text and held_ the newer, which is the order drain relies
    // on. When spilling fails, held_ is kept and goes on growing in memory; after a write error no
    // further spill is tried.
    void append(const std::string& text) {
        held_ += text;
        if (held_.size() >= held_at_most && error_ == 0 && spill()) {
            held_.clear();
        }
    }
    // Everything appended, in order, to `out`; then empty again.
    void drain(std::FILE* out) {
        if (spilled_ > 0 && error_ == 0) {
            std::rewind(file_);
            std::vector<char> block(std::size_t{64} * 1024);
            // Reading stops at the count spilled, not at the end of the file, because the scratch
            // file is reused without being truncated. If one input spilled 3 MiB and the next 1
            // MiB, 2 MiB of old text still lie past the new.
            std::size_t left = spilled_;
            while (left > 0) {
                const std::size_t n =
                    std::fread(block.data(), 1, std::min(left, block.size()), file_);
                // The file ended or failed before the promised bytes came back. The error is kept
                // for good, so that lost() can report it at the end of the run.
                if (n == 0) {
                    error_ = std::ferror(file_) != 0 && errno != 0 ? errno : EIO;
                    break;
                }
                std::fwrite(block.data(), 1, n, out);
                left -= n;
            }
            // Puts the next input's first spill at the start again. C also requires a
            // repositioning between reading a stream and writing to it.
            std::rewind(file_);
        }
        spilled_ = 0;
        put(out, held_);
        held_.clear();
    }
    [[nodiscard]] int error() const { return error_; }

private:
    // True only when all of held_ is in the scratch file, so the caller may clear it. The file is
    // made on the first need, and a failure to make it is remembered in no_file_ and not tried
    // again.
    bool spill() {
        if (file_ == nullptr && !no_file_) {
            file_ = scratch_ != nullptr ? scratch_() : nullptr;
            no_file_ = file_ == nullptr;
        }
        if (file_ == nullptr) {
            return false;
        }
        // Cleared so that an older errno is not taken for this write's; EIO stands in when the
        // library sets none.
        errno = 0;
        if (std::fwrite(held_.data(), 1, held_.size(), file_) != held_.size()) {
            error_ = errno != 0 ? errno : EIO;
            return false;
        }
        spilled_ += held_.size();
        return true;
    }

    std::FILE* (*scratch_)();
    std::string held_;
    std::FILE* file_ = nullptr;
    bool no_file_ = false;  // none could be made: keep to memory
    std::size_t spilled_ = 0;
    int error_ = 0;
};

class json_writer : public report_writer {
public:
    json_writer(std::FILE* out, std::FILE* (*scratch)()) : out_(out), findings_(scratch) {
        // Opens the document and its files array at once, so the stream must be ready when the
        // writer is made. end() closes both.
        put(out_,
            "{\"program\":\"tolvaran-check\",\"version\":\"" TOLVARAN_VERSION "\",\"files\":[");
    }

    void begin_file(const std::string& name, const std::string& given) override {
        open_file(name, given);
        begun_ = true;
    }
    // Must follow begin_file, which resets the count that decides the leading comma. The text
    // waits in findings_ until end_file.
    void finding(const std::string& /*name*/, const check::finding& f, severity level) override {
        findings_.append(
            std::string(finding_count_ > 0 ? "," : "") + "\n{\"line\":" + std::to_string(f.line) +
            ",\"column\":" + std::to_string(f.column) + ",\"severity\":\"" +
            std::string(severity_name(level)) + "\",\"code\":\"" + std::string(code_name(f.code)) +
            "\",\"message\":" + json_string(f.message) + ",\"more\":" + std::to_string(f.more) +
            ",\"object\":" + json_index(f.object) + ",\"polygon\":" + json_index(f.polygon) +
            ",\"vertex\":" + json_index(f.vertex) + "}");
        ++finding_count_;
    }
    void object(const object_summary& s, const identity_result& identity,
                const std::string& command) override {
        // Goes straight to the stream, inside the objects array that open_file left open. Closed
        // and facing are null for an object that was not analysed, which keeps "not known" apart
        // from "false".
        std::string text =
            std::string(objects_ > 0 ? "," : "") + "\n{\"index\":" + std::to_string(s.index) +
            ",\"name\":" + json_string(s.name) + ",\"line\":" + std::to_string(s.line) +
            ",\"vertices\":" + std::to_string(s.vertices) +
            ",\"polygons\":" + std::to_string(s.polygons) +
            ",\"complete\":" + (s.complete ? "true" : "false") +
            ",\"closed\":" + (s.analysed ? (s.closed ? "true" : "false") : "null") + ",\"facing\":";
        const char* faces = s.analysed ? facing_name(s.faces) : nullptr;
        text += faces != nullptr ? std::string("\"") + faces + "\"" : "null";
        text += ",\"bounds\":";
        if (s.has_bounds) {
            text += "{\"min\":[" + json_number(s.low[0]) + "," + json_number(s.low[1]) + "," +
                    json_number(s.low[2]) + "],\"max\":[" + json_number(s.high[0]) + "," +
                    json_number(s.high[1]) + "," + json_number(s.high[2]) + "]}";
        } else {
            text += "null";
        }
        text += ",\"surfaces\":[";
        for (std::size_t i = 0; i < s.surfaces.size(); ++i) {
            text += std::string(i > 0 ? "," : "") +
                    "{\"value\":" + std::to_string(s.surfaces[i].first) +
                    ",\"count\":" + std::to_string(s.surfaces[i].second) + "}";
        }
        text += "],\"tool\":";
        if (command.empty()) {
            text += "null";
        } else {
            text += "{\"command\":" + json_string(command) +
                    ",\"identical\":" + (identity.object_same ? "true" : "false");
            // The place of the difference is given only when there is one.
            if (!identity.object_same) {
                text += ",\"line\":" + std::to_string(identity.line) +
                        ",\"column\":" + std::to_string(identity.column);
            }
            text += "}";
        }
        text += "}";
        put(out_, text);
        ++objects_;
    }
    void end_file(const file_result& r) override {
        // A file that ends without having begun still gets a record, with an empty objects array,
        // so the closing brackets below match.
        if (!begun_) {
            open_file(r.name, r.given);
        }
        begun_ = false;
        put(out_, "],\"findings\":[");
        findings_.drain(out_);
        std::string text = "],\"findings_left_out\":" + std::to_string(r.left_out) +
                           ",\"counts\":{\"error\":" + std::to_string(r.errors) +
                           ",\"warning\":" + std::to_string(r.warnings) +
                           ",\"note\":" + std::to_string(r.notes) + "},\"codes\":{";
        bool first = true;
        for (std::size_t i = 0; i < code_count; ++i) {
            // Codes that never occurred are left out. The index doubles as the enumerator, so
            // finding_code must run from 0 without gaps up to code_count.
            if (r.counts[i] > 0) {
                text += std::string(first ? "" : ",") + "\"" +
                        std::string(code_name(static_cast<finding_code>(i))) +
                        "\":" + std::to_string(r.counts[i]);
                first = false;
            }
        }
        text += "},\"identical_to\":" +
                (r.identical_to.empty() ? std::string("null") : json_string(r.identical_to));
        if (r.readable) {
            text += ",\"error\":null,\"summary\":" + json_string(r.description) +
                    ",\"verdict\":" + json_string(r.verdict) + "}";
        } else {
            text += ",\"error\":" + json_string(r.failure) + ",\"summary\":null,\"verdict\":null}";
        }
        put(out_, text);
        total_errors_ += r.errors;
        total_warnings_ += r.warnings;
        total_notes_ += r.notes;
    }
    // Call once, after the last end_file: it closes the files array and the document with the
    // totals over all files.
    void end(int status) override {
        put(out_, "\n],\"counts\":{\"error\":" + std::to_string(total_errors_) +
                      ",\"warning\":" + std::to_string(total_warnings_) +
                      ",\"note\":" + std::to_string(total_notes_) +
                      "},\"exit_status\":" + std::to_string(status) + "}\n");
    }
    [[nodiscard]] int lost() const override { return findings_.error(); }

private:
    // A file's record up to its objects. Its name is the bytes given; where
    // the text report quotes it, the quoted form (which gives back every
    // byte in a POSIX shell) stands beside it.
    void open_file(const std::string& name, const std::string& given) {
        put(out_, std::string(files_ > 0 ? "," : "") + "\n{\"file\":" + json_string(given) +
                      (name != given ? ",\"file_quoted\":" + json_string(name) : std::string()) +
                      ",\"objects\":[");
        ++files_;
        objects_ = 0;
        finding_count_ = 0;
    }

    std::FILE* out_;
    std::size_t files_ = 0;
    bool begun_ = false;
    std::size_t objects_ = 0;
    deferred_text findings_;
    std::size_t finding_count_ = 0;
    std::uint64_t total_errors_ = 0;
    std::uint64_t total_warnings_ = 0;
    std::uint64_t total_notes_ = 0;
};

// Passes each call to both writers, the first one before the second. Neither pointer may be null,
// as they are used without a test.
class paired_writer : public report_writer {
public:
    paired_writer(std::unique_ptr<report_writer> first, std::unique_ptr<report_writer> second)
        : first_(std::move(first)), second_(std::move(second)) {}

    void begin_file(const std::string& name, const std::string& given) override {
        first_->begin_file(name, given);
        second_->begin_file(name, given);
    }
    void finding(const std::string& name, const check::finding& f, severity level) override {
        first_->finding(name, f, level);
        second_->finding(name, f, level);
    }
    void object(const object_summary& summary, const identity_result& identity,
                const std::string& command) override {
        first_->object(summary, identity, command);
        second_->object(summary, identity, command);
    }
    void end_file(const file_result& result) override {
        first_->end_file(result);
        second_->end_file(result);
    }
    void end(int status) override {
        first_->end(status);
        second_->end(status);
    }
    [[nodiscard]] int lost() const override {
        // When both writers lost text, the first one's error is the one returned.
        return first_->lost() != 0 ? first_->lost() : second_->lost();
    }

private:
    std::unique_ptr<report_writer> first_;
    std::unique_ptr<report_writer> second_;
};

}  // namespace

std::unique_ptr<report_writer> text_report(std::FILE* out) {
    return std::make_unique<text_writer>(out);
}

// Neither stream is owned through out, which stays open afterwards. The scratch function may be
// null; otherwise it must return a stream open for both writing and reading, which the writer
// closes.
std::unique_ptr<report_writer> json_report(std::FILE* out, std::FILE* (*scratch)()) {
    return std::make_unique<json_writer>(out, scratch);
}

std::unique_ptr<report_writer> both_reports(std::unique_ptr<report_writer> first,
                                            std::unique_ptr<report_writer> second) {
    return std::make_unique<paired_writer>(std::move(first), std::move(second));
}

// Gives name:line:column: severity: message [code], without a line end, which the caller adds.
// Name and message go in as they are, so any quoting must be done before.
std::string finding_line(const std::string& name, const finding& f, severity level) {
    std::string line = name + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + ": " +
                       std::string(severity_name(level)) + ": " + f.message;
    if (f.more > 0) {
        line += ", and " + grouped(f.more) + " more";
    }
    return line + " [" + std::string(code_name(f.code)) + "]";
}

// Gives the text in quotes as valid JSON whatever bytes it holds.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t code = 0;
        const std::size_t length = decode_utf8(text.substr(i), code);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (code == '"' || code == '\\') {
            // JSON demands escapes only below 0x20. The other control characters and those that
            // reorder text are escaped as well, so that they cannot change how the report looks in
            // a terminal.
            out += '\\';
            out += static_cast<char>(code);
        } else if (code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0) ||
                   reorders_text(code)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
            out += escape;
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out + "\"";
}

}  // namespace tolvaran::check
