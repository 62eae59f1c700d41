/*
 * Turns a command line, a buffer of bytes or a caller's byte source into a findings report and an
 * exit status. The entry points differ in where the bytes come from and which streams they write;
 * they all meet in check_source, which feeds one source through a reader and a pipeline into a
 * fresh file_checker. That checker judges objects without touching its totals, adds them up as
 * objects are published in file order, and at the end turns them into the file's verdict. The
 * report writer and the judging threads are made once per run and shared by its files. For each
 * source the order is begin_file, findings and objects, the checker's finish, then end_file; the
 * report's end comes last, once the status is known.
 */
#include "check/run_check.hpp"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "check/analysis.hpp"
#include "check/identity.hpp"
#include "check/pipeline.hpp"
#include "check/report.hpp"
#include "platform/platform.hpp"
#include "text/quote.hpp"

namespace tolvaran::check {
namespace {

// Printed through %s by way of data(), which works because the view spans a whole string literal
// with its closing zero; a view of part of a string would not do here.
constexpr std::string_view program = "tolvaran-check";

// A line of the program's own on `err`; the report so far goes out first,
// so that the two keep their order where they share a terminal or a pipe.
void complain(std::FILE* err, const std::string& text, std::FILE* out = nullptr) {
    if (out != nullptr) {
        std::fflush(out);
    }
    std::fprintf(err, "%s: %s\n", program.data(), text.c_str());
}

std::string usage_text() {
    std::string text =
        "Usage: tolvaran-check [--json] [--ignore CODE]... [--error CODE]...\n"
        "                      [--max-findings N] [--threads N] [--] FILE...\n"
        "Checks PLG polygon-object files: each finding on a line FILE:LINE:COL, then a\n"
        "summary line per file ending in its verdict. FILE - is standard input.\n"
        "\n"
        "  --json            one JSON document on standard output instead\n"
        "  --ignore CODE     leave out every warning or note of this code\n"
        "  --error CODE      count this code as an error\n"
        "  --max-findings N  print at most N findings a file (default 100)\n"
        "  --threads N       judge objects on N threads beside the reader; 0 in order\n"
        "  --help            this text\n"
        "  --version         the version\n"
        "\n"
        "Exit status: 0 when no file has an error, 1 when some file has one, 2 when a\n"
        "file cannot be read or the command line is wrong.\n"
        "\n"
        "Codes:\n";
    // Walks the codes by number, so a new code appears in the help by itself as long as the enum
    // runs from 0 to code_count - 1 without gaps.
    for (std::size_t i = 0; i < code_count; ++i) {
        const auto code = static_cast<finding_code>(i);
        text += "  " + std::string(code_name(code)) + " (" +
                std::string(severity_name(default_severity(code))) + ")\n";
    }
    return text;
}

// What option_value found: absent lets the caller try the next option, missing means the option
// was the last argument and had no value after it, given means the value was filled in.
enum class value_kind { absent, missing, given };

// Taken from the pipeline, so that the limit checked and the limit named in the message cannot
// drift apart.
constexpr unsigned max_threads = object_pipeline::max_threads;

// `text` as a whole number of at most `digits` digits, or false.
bool whole_number(std::string_view text, std::size_t digits, std::uint64_t& n) {
    // Signs, spaces and an empty text are refused, and n is left as it was. Leading zeros count as
    // digits: with digits = 3, "008" is 8 but "0008" is refused.
    if (text.empty() || text.size() > digits ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    // No overflow check is needed while digits is at most 19, since 10^19 - 1 is below 2^64. "120"
    // goes 0, 1, 12, 120.
    n = 0;
    for (const char c : text) {
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// "--ignore=CODE" or "--ignore CODE": whether `argv[i]` is this option and
// has its value, which is then in `value` (and `i` past it).
value_kind option_value(std::string_view option, int argc, const char* const* argv, int& i,
                        std::string_view& value) {
    const std::string_view arg = argv[i];
    if (arg == option) {
        if (i + 1 >= argc) {
            return value_kind::missing;
        }
        // Whatever comes next is the value, even if it starts with a dash: "--ignore --json" takes
        // "--json" as the code. The caller's loop then steps past it with its own increment.
        value = argv[++i];
        return value_kind::given;
    }
    // The '=' must follow the option's name directly, so "--errors" is not taken for "--error".
    // The size test comes first and keeps arg[option.size()] within the view. "--threads=" counts
    // as given, with an empty value that the caller has to judge.
    if (arg.size() > option.size() && arg.substr(0, option.size()) == option &&
        arg[option.size()] == '=') {
        value = arg.substr(option.size() + 1);
        return value_kind::given;
    }
    return value_kind::absent;
}

// Applies --ignore or --error to the code named `value`; false, said on
// `err`, when it cannot.
bool apply_code_option(std::string_view option, std::string_view value, code_policy& policy,
                       std::FILE* err) {
    const std::optional<finding_code> code = code_named(value);
    if (!code) {
        complain(err, "unknown code " + quote_name(value) + " (tolvaran-check --help lists them)");
        return false;
    }
    if (option == "--error") {
        policy.promote(*code);
        return true;
    }
    // Tests the code's default severity, not its level under the policy so far, so a warning
    // already raised by --error still gets past this test.
    if (default_severity(*code) == severity::error) {
        complain(err, "--ignore " + std::string(value) +
                          ": an error cannot be ignored, only warnings and notes");
        return false;
    }
    policy.ignore(*code);
    return true;
}

// A byte source over a file descriptor. It does not own the descriptor: check_files closes the
// ones it opened and leaves standard input open.
struct fd_source {
    int fd;
    static std::ptrdiff_t read(void* context, char* data, std::size_t size) {
        return platform::read_some(static_cast<fd_source*>(context)->fd, data, size);
    }
};

// A byte source over bytes in memory. Each read cuts what it copied off the front of the view, so
// the view itself is the read position, and at the end reads give 0. The bytes must outlive the
// reading.
struct memory_source {
    std::string_view bytes;
    static std::ptrdiff_t read(void* context, char* data, std::size_t size) {
        auto* self = static_cast<memory_source*>(context);
        const std::size_t n = std::min(size, self->bytes.size());
        if (n > 0) {  // an empty view may hold no pointer at all
            std::memcpy(data, self->bytes.data(), n);
            self->bytes.remove_prefix(n);
        }
        return static_cast<std::ptrdiff_t>(n);
    }
};

// Judges the reader's objects and reports them and the gaps between them
// in file order, the findings capped per file.
class file_checker : public pipeline_stages {
public:
    // Keeps references to the options and the report, so both must outlive the checker. A checker
    // serves one file: its totals start at zero and are never reset.
    file_checker(const check_options& options, report_writer& report, std::string name,
                 std::string tool_file)
        : options_(options), report_(report), tool_file_(std::move(tool_file)) {
        result_.name = std::move(name);
        result_.max_findings = options.max_findings;
    }

    // May run on a judging thread while other objects are judged, hence const, with working memory
    // handed in; what it learns goes into o and judged and is counted later by publish. Parsing
    // must come before the analysis, and the comparison with the tool is made for analysed objects
    // alone.
    void judge(parsed_object& o, analysis_scratch& scratch, judged_object& judged) const override {
        // Clears whatever an earlier object left, so that the early return below cannot pass on a
        // stale identity.
        judged = judged_object{};
        parse_object(o);
        analyse_object(o, scratch, judged.summary);
        if (!judged.summary.analysed) {
            return;
        }
        judged.identity = compare_with_tool(o);
        const identity_result& identity = judged.identity;
        // Asks admit before building the finding, so the message is not put together for one that
        // would be dropped. The finding joins the object's own group and is sorted and counted
        // with the rest in merge.
        if (identity.checked && !identity.object_same &&
            o.findings.admit(finding_code::differs_from_tool)) {
            o.findings.keep({finding_code::differs_from_tool, identity.line, identity.column,
                             o.index, -1, -1, 0,
                             "differs from the output of " + command_for(o, identity)});
        }
    }

    // Findings between objects go through the same merge, so they share the file's counts and its
    // cap. This and publish change the totals without a lock and must not run at the same time.
    void publish_gap(finding_group& findings) override { merge(findings); }

    void publish(parsed_object& o, judged_object& judged) override {
        const object_summary& summary = judged.summary;
        // The sink is called before merge, which keeps the promise that geometry arrives ahead of
        // the object's findings. The view owns nothing: its pointers lead into o.
        if (summary.analysed && options_.geometry.object != nullptr) {
            const object_view view{o.index,
                                   o.name,
                                   o.line,
                                   o.vertex_count(),
                                   o.xyz.data(),
                                   o.polygon_count(),
                                   o.polygon_start.data(),
                                   o.indices.data(),
                                   o.surface.data(),
                                   o.polygon_line.data()};
            options_.geometry.object(options_.geometry.context, view);
        }
        const std::string command =
            judged.identity.checked ? command_for(o, judged.identity) : std::string();
        // Remembered for the first object alone; finish decides whether it speaks for the whole
        // file, which cannot be known until the reader has reached the end.
        if (o.index == 0 && judged.identity.file_same) {
            first_identity_ = command;
        }
        merge(o.findings);
        report_.object(summary, judged.identity, command);
        ++objects_;
        vertices_ += summary.vertices;
        polygons_ += summary.polygons;
        analysed_ += summary.analysed ? 1 : 0;
        closed_ += summary.analysed && summary.closed ? 1 : 0;
        if (summary.analysed) {
            // Indexed by the enum's value, so facing must keep its values within 0 to 3 or the
            // array has to grow.
            ++facing_count_[static_cast<std::size_t>(summary.faces)];
        }
    }

    // After the reader: the file's verdict.
    file_result finish(const file_facts& facts) {
        // The file as a whole is the tool's output when its one object is, reading was not
        // stopped, and nothing follows that object: its end is the file's size in bytes.
        if (objects_ == 1 && !first_identity_.empty() && !facts.stopped &&
            facts.first_object_end == facts.bytes) {
            result_.identical_to = first_identity_;
        }
        // Call finish once, after the last publish: the sums are added to result_, so a second
        // call would count them twice. The counts cover findings left out by the cap as well, so
        // the verdict does not depend on --max-findings.
        for (std::size_t i = 0; i < code_count; ++i) {
            const auto code = static_cast<finding_code>(i);
            switch (options_.policy.level(code)) {
            case severity::error:
                result_.errors += result_.counts[i];
                break;
            case severity::warning:
                result_.warnings += result_.counts[i];
                break;
            case severity::note:
                result_.notes += result_.counts[i];
                break;
            }
        }
        result_.description = describe();
        // Errors hide warnings: 3 errors and 2 warnings give "3 errors". Notes do not change the
        // verdict, so 5 notes alone give "ok".
        if (result_.errors > 0) {
            result_.verdict = plural(result_.errors, "error", "errors");
        } else if (result_.warnings > 0) {
            result_.verdict = "ok with " + plural(result_.warnings, "warning", "warnings");
        } else {
            result_.verdict = "ok";
        }
        return result_;
    }

private:
    // The tool's command that writes this object: the file as the checker
    // was given it (standard input: the object's name and .plg).
    std::string command_for(const parsed_object& o, const identity_result& identity) const {
        // An empty tool_file_ means standard input, where the object's own name stands in for the
        // file's.
        return "tolvaran " + (tool_file_.empty() ? shell_word(o.name + ".plg") : tool_file_) + " " +
               identity.arguments;
    }

    void merge(finding_group& findings) {
        for (std::size_t i = 0; i < code_count; ++i) {
            result_.counts[i] += findings.counts()[i];
        }
        // shown_ runs on from one group to the next, which makes the cap one per file. A finding
        // left out adds itself and the further ones it stands for: with a cap of 2, a third
        // finding whose more is 4 makes left_out 5. A cap of 0 prints none.
        for (const finding& f : findings.sorted()) {
            if (shown_ < options_.max_findings) {
                report_.finding(result_.name, f, options_.policy.level(f.code));
                ++shown_;
            } else {
                result_.left_out += 1 + f.more;
            }
        }
    }

    std::string describe() const {
        if (objects_ == 0) {
            return "no object";
        }
        std::string text = plural(objects_, "object", "objects") + ", " +
                           plural(vertices_, "vertex", "vertices") + ", " +
                           plural(polygons_, "polygon", "polygons");
        // Closedness and facing are known for analysed objects alone, so if one was not analysed
        // the text ends at the plain counts.
        if (analysed_ < objects_) {
            return text;
        }
        const auto count = [&](facing f) { return facing_count_[static_cast<std::size_t>(f)]; };
        // From here analysed_ equals objects_, so comparing a facing's count with objects_ asks
        // whether the whole file agrees.
        if (closed_ == objects_) {
            text += ", closed";
        } else if (closed_ == 0) {
            // Open objects whose winding says which side the viewers show.
            text += ", not closed";
            if (count(facing::outward) == objects_) {
                text += ", faces outward";
            } else if (count(facing::inward) == objects_) {
                text += ", faces inward";
            }
            return text;
        } else {
            // A mix says nothing of facing: 2 closed objects out of 3 give ", 2 of 3 closed" and
            // no more.
            return text + ", " + grouped(closed_) + " of " + grouped(objects_) + " closed";
        }
        // Reached when all the objects are closed. Unlike open objects, which stay silent when
        // they disagree, these get a word in each case, down to "facing mixed".
        if (count(facing::outward) == objects_) {
            text += ", faces outward";
        } else if (count(facing::inward) == objects_) {
            text += ", faces inward";
        } else if (count(facing::flat) == objects_) {
            text += ", flat (no volume)";
        } else {
            text += ", facing mixed";
        }
        return text;
    }

    const check_options& options_;
    report_writer& report_;
    std::string tool_file_;  // as the tool's command would name it; empty for standard input
    analysis_scratch scratch_;
    file_result result_;
    std::uint64_t shown_ = 0;
    std::uint64_t objects_ = 0;
    std::uint64_t vertices_ = 0;
    std::uint64_t polygons_ = 0;
    std::uint64_t analysed_ = 0;
    std::uint64_t closed_ = 0;
    std::array<std::uint64_t, 4> facing_count_{};
    std::string first_identity_;
};

// The threads the options ask for: --threads N from the first object of
// every file, else the default, once a file's bytes justify them.
judge_threads threads_for(const check_options& options) {
    // Any negative number means the default, not just -1. The upper limit is kept by
    // parse_check_options, not here.
    if (options.threads < 0) {
        return judge_threads::by_default();
    }
    return judge_threads(static_cast<unsigned>(options.threads), true);
}

// How a file is named: as the report shows it (`shown`), as given, and as
// the tool's command would name it (empty for standard input).
struct file_names {
    std::string shown;
    std::string given;
    std::string tool;
};

file_names names_of(const std::string& file) {
    // Decided by the string alone, so "-" is standard input even after "--"; a file of that name
    // is reached as "./-".
    if (file == "-") {
        return {"<stdin>", "<stdin>", {}};
    }
    return {display_name(file), file, shell_word(file)};
}

// Reads one source through the checker; gives whether it could be read.
// An object too large for the memory at hand ends this file's check, not
// the run's: the file fails, named, and the next one is checked.
bool check_source(const check_options& options, report_writer& report, judge_threads& threads,
                  const file_names& names, byte_source source, file_result& result) {
    report.begin_file(names.shown, names.given);
    file_checker checker(options, report, names.shown, names.tool);
    file_facts facts;
    bool out_of_memory = false;
    // The pipeline lives inside the try block, after the checker it refers to, so it is finished
    // and destroyed before checker.finish reads the totals. When memory runs out, what was
    // published up to then stays in the result. Exceptions other than bad_alloc pass through to
    // the caller.
    try {
        object_pipeline pipeline(checker, options.policy, threads);
        facts = read_plg(source, options.policy, pipeline);
        pipeline.finish();
    } catch (const std::bad_alloc&) {
        out_of_memory = true;
    }
    // Replaces the whole result, so given and the failure fields have to be set after it.
    result = checker.finish(facts);
    result.given = names.given;
    // Running out of memory takes precedence over a read error. The counts and the verdict's text
    // are left as finish made them; readable = false is what marks the file as failed.
    if (out_of_memory) {
        result.readable = false;
        result.failure = "cannot check " + quote_name(names.given) + ": not enough memory";
    } else if (facts.read_error != 0) {
        result.readable = false;
        result.failure = "cannot read " + quote_name(names.given) + ": " +
                         platform::error_text(facts.read_error);
    }
    report.end_file(result);
    return result.readable;
}

// Whether everything written to `out` got out; if not, says so on `err`.
bool all_written(std::FILE* out, std::FILE* err) {
    // Cleared first because ferror can report a write that failed earlier while this fflush
    // succeeds; errno then stays 0 and the message falls back to EIO rather than to some stale
    // cause.
    errno = 0;
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        complain(err, std::string("cannot write standard output: ") +
                          platform::error_text(errno != 0 ? errno : EIO));
        return false;
    }
    return true;
}

// The end of a run: the report's last words, then whether all of it got
// out; a lost write turns any status into a failure.
int end_report(report_writer& report, int status, std::FILE* out, std::FILE* err) {
    // The report is closed with the status known at this point, because a loss is not looked for
    // until afterwards; the exit status can therefore be 2 where the report was given 0 or 1.
    report.end(status);
    if (report.lost() != 0) {
        complain(err, std::string("cannot keep the findings for the report: ") +
                          platform::error_text(report.lost()));
        status = check_failed;
    }
    return all_written(out, err) ? status : check_failed;
}

}  // namespace

int parse_check_options(int argc, const char* const* argv, check_options& options, std::FILE* out,
                        std::FILE* err) {
    bool only_files = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The empty test must stand before arg[0], which an empty view does not have. An empty
        // argument is thus taken as a file name, and so is a lone "-".
        if (only_files || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            only_files = true;
            continue;
        }
        // Acts as soon as it is reached: a wrong option before --help is still an error, while
        // anything after it is not looked at.
        if (arg == "--help") {
            std::fputs(usage_text().c_str(), out);
            return check_ok;
        }
        if (arg == "--version") {
            std::fputs("tolvaran-check " TOLVARAN_VERSION "\n", out);
            return check_ok;
        }
        if (arg == "--json") {
            options.json = true;
            continue;
        }
        std::string_view value;
        bool taken = false;
        // A given value has already moved i past itself, so the loop must stop there; trying the
        // next option name would test the value as if it were an option.
        for (const std::string_view option : {"--ignore", "--error"}) {
            const value_kind kind = option_value(option, argc, argv, i, value);
            if (kind == value_kind::missing) {
                complain(err,
                         std::string(option) + " needs a code (tolvaran-check --help lists them)");
                return check_failed;
            }
            if (kind == value_kind::given) {
                if (!apply_code_option(option, value, options.policy, err)) {
                    return check_failed;
                }
                taken = true;
                break;
            }
        }
        if (taken) {
            continue;
        }
        if (const value_kind kind = option_value("--max-findings", argc, argv, i, value);
            kind != value_kind::absent) {
            // 18 digits reach 999,999,999,999,999,999, which fits 64 bits. A missing value and a
            // malformed one share this message.
            if (kind != value_kind::given || !whole_number(value, 18, options.max_findings)) {
                complain(err, "--max-findings needs a whole number of findings (got " +
                                  quote_name(value) + ")");
                return check_failed;
            }
            continue;
        }
        if (const value_kind kind = option_value("--threads", argc, argv, i, value);
            kind != value_kind::absent) {
            std::uint64_t n = 0;
            // Three digits keep n at 999 or less before it is compared with max_threads, so the
            // cast to int below cannot lose anything.
            if (kind != value_kind::given || !whole_number(value, 3, n) || n > max_threads) {
                complain(err, "--threads needs a whole number from 0 to " +
                                  std::to_string(max_threads) + " (got " + quote_name(value) + ")");
                return check_failed;
            }
            options.threads = static_cast<int>(n);
            continue;
        }
        complain(err, "unknown option " + quote_name(arg) + " (tolvaran-check --help lists them)");
        return check_failed;
    }
    if (options.files.empty()) {
        complain(err, "no file given (- reads standard input)");
        return check_failed;
    }
    // Outside the values of check_status, which are all 0 or more; run_check tells "go on" from a
    // finished run by the sign.
    return -1;
}

int check_files(const check_options& options, std::FILE* out, std::FILE* err) {
    // The JSON report gets a scratch file here, so findings past what it holds in memory can go to
    // disk; the other entry points give it none.
    const std::unique_ptr<report_writer> report =
        options.json ? json_report(out, platform::scratch_file) : text_report(out);
    judge_threads threads = threads_for(options);
    bool any_errors = false;
    bool any_failed = false;
    for (const std::string& file : options.files) {
        const file_names names = names_of(file);
        file_result result;
        if (file == "-") {
            fd_source input{platform::standard_input()};
            check_source(options, *report, threads, names, {fd_source::read, &input}, result);
        } else {
            const platform::opened_file opened = platform::open_for_reading(file);
            // check_source is not reached for a file that does not open, so its result is filled
            // in here, and end_file is called without a begin_file, as the report's interface
            // allows.
            if (opened.fd < 0) {
                result.name = names.shown;
                result.given = names.given;
                result.readable = false;
                result.failure =
                    "cannot open " + quote_name(file) + ": " + platform::error_text(opened.error);
                complain(err, result.failure, out);
                report->end_file(result);
                any_failed = true;
                continue;
            }
            fd_source input{opened.fd};
            check_source(options, *report, threads, names, {fd_source::read, &input}, result);
            platform::close_file(opened.fd);
        }
        // Said after end_file, where a failed open is said before it. A failed file does not stop
        // the run: the next one is still checked.
        if (!result.readable) {
            complain(err, result.failure, out);
            any_failed = true;
        }
        any_errors = any_errors || result.errors > 0;
    }
    // A failed file outranks errors: one unreadable file and one with 3 errors give 2, not 1.
    const int status = any_failed ? check_failed : any_errors ? check_errors : check_ok;
    return end_report(*report, status, out, err);
}

int check_bytes(const check_options& options, const std::string& name, std::string_view bytes,
                std::FILE* out) {
    const std::unique_ptr<report_writer> report =
        options.json ? json_report(out) : text_report(out);
    judge_threads threads = threads_for(options);
    memory_source input{bytes};
    file_result result;
    // The names are built here instead of by names_of, so a name of "-" has no special meaning and
    // the report shows the name as it was passed.
    check_source(options, *report, threads, {name, name, shell_word(name)},
                 {memory_source::read, &input}, result);
    const int status = result.errors > 0 ? check_errors : check_ok;
    report->end(status);
    // Without an error stream there is nowhere to complain, so a failed flush leaves the status as
    // it is.
    std::fflush(out);
    return status;
}

int check_named(const check_options& options, const std::string& file, byte_source source,
                report_streams streams) {
    std::unique_ptr<report_writer> report;
    if (streams.text != nullptr && streams.json != nullptr) {
        report = both_reports(text_report(streams.text), json_report(streams.json));
    } else if (streams.text != nullptr) {
        report = text_report(streams.text);
    } else if (streams.json != nullptr) {
        report = json_report(streams.json);
    } else {
        // Thrown before anything is read from source, so the caller's bytes are untouched.
        throw std::invalid_argument("check_named: no stream for the report");
    }
    judge_threads threads = threads_for(options);
    file_result result;
    check_source(options, *report, threads, names_of(file), source, result);
    // The failed read is tested first, so errors found before it do not turn status 2 into 1. The
    // status must be settled before end, which passes it to each report.
    const int status = !result.readable    ? check_failed
                       : result.errors > 0 ? check_errors
                                           : check_ok;
    report->end(status);
    for (std::FILE* out : {streams.text, streams.json}) {
        if (out != nullptr) {
            std::fflush(out);
        }
    }
    return status;
}

int run_check(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    check_options options;
    const int parsed = parse_check_options(argc, argv, options, out, err);
    // Zero and above mean that the run ends here: 0 after --help or --version, 2 after a wrong
    // command line.
    if (parsed >= 0) {
        // --help and --version too: text that did not get out is a failure.
        return all_written(out, err) ? parsed : check_failed;
    }
    return check_files(options, out, err);
}

}  // namespace tolvaran::check
