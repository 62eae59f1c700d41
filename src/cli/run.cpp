#include "cli/run.hpp"

#include <cerrno>
#include <string>
#include <utility>

#include "cli/decimal.hpp"
#include "cli/quote.hpp"
#include "platform/platform.hpp"
#include "plg/plg_writer.hpp"
#include "sphere/sphere.hpp"

namespace tolvaran {
namespace {

constexpr const char* usage_text =
    "Command line should be ... \n"
    "tolvaran <filename> objname radius lng lat color\n"
    "for example...\n"
    "tolvaran  ball.plg     ball    300  30  15    10\n";

constexpr const char* banner = "Tolvaran 1.0 by Dremmick\n";

// The refusal of an object name, naming it as file names are named in
// messages, so that no byte of it can break the line or drive a terminal.
std::string objname_refusal(objname_fault fault, std::string_view objname) {
    const char* rule = "";
    switch (fault) {
    case objname_fault::empty:
        rule = "must not be empty";
        break;
    case objname_fault::begins_with_hash:
        rule = "must not begin with '#'";
        break;
    case objname_fault::blank_or_control:
        rule = "must not contain blanks or control characters";
        break;
    case objname_fault::none:
        break;
    }
    return std::string("objname ") + rule + " (got " + quote_name(objname) + ")";
}

void report_io_failure(std::FILE* err, const plg_writer& writer) {
    std::fprintf(err, "tolvaran: cannot %s %s: %s\n", writer.failure().action,
                 quote_name(writer.filename()).c_str(),
                 platform::error_text(writer.failure().code));
}

// Console text reaches standard output in full at the point of the run where
// it is printed, before the output file is created: the output file may be
// standard output itself (/dev/stdout), or share a pipe or a log with it.
// A failure is kept, with its reason, and reported once the object is
// written; it does not stop the run.
void say(std::FILE* out, const char* text, int& out_error) {
    errno = 0;
    if (std::fputs(text, out) < 0 || std::fflush(out) != 0) {
        if (out_error == 0) {
            out_error = errno != 0 ? errno : EIO;
        }
    }
}

int run_sequence(int argc, const char* const* argv, std::FILE* out, std::FILE* err,
                 int& out_error) {
    const run_plan plan = plan_run(argc, argv);
    if (plan.what == run_plan::kind::usage) {
        say(out, usage_text, out_error);
        return exit_ok;
    }
    say(out, banner, out_error);
    if (plan.what == run_plan::kind::refused) {
        std::fprintf(err, "tolvaran: %s\n", plan.refusal.c_str());
        return exit_refused;
    }

    plg_writer writer;
    if (plan.what == run_plan::kind::zero_count) {
        // Nothing is written: an absent file is created empty, as the stop
        // promises, and an existing one keeps every byte.
        if (!writer.create_or_keep(std::string(plan.filename))) {
            report_io_failure(err, writer);
            return exit_io_failure;
        }
        writer.close();
        std::fputs("Floating point error: Divide by 0.\nAbnormal program termination\n", err);
        return exit_zero_count;
    }
    if (!writer.create(std::string(plan.filename))) {
        report_io_failure(err, writer);
        return exit_io_failure;
    }
    make_sphere(writer, *plan.shape);
    if (!writer.close()) {
        report_io_failure(err, writer);
        return exit_io_failure;
    }
    return exit_ok;
}

}  // namespace

run_plan plan_run(int argc, const char* const* argv) {
    run_plan plan;
    if (argc < 7) {
        return plan;
    }
    plan.filename = argv[1];
    sphere_params params;
    params.objname = argv[2];
    params.radius = decimal_to_int16(argv[3]);
    params.lng = decimal_to_int16(argv[4]);
    params.lat = decimal_to_int16(argv[5]);
    params.color = decimal_to_int16(argv[6]);

    // A zero count has its own stop, after the file is created, whatever the
    // other arguments are; every other argument that gives no consistent
    // object is refused before the file is touched.
    if (params.lat == 0 || params.lng == 0) {
        plan.what = run_plan::kind::zero_count;
        return plan;
    }
    if (const objname_fault fault = objname_problem(params.objname); fault != objname_fault::none) {
        plan.what = run_plan::kind::refused;
        plan.refusal = objname_refusal(fault, params.objname);
        return plan;
    }
    shape_judgement judgement = judge_shape(params);
    if (!judgement.shape) {
        plan.what = run_plan::kind::refused;
        plan.refusal = std::move(judgement.refusal);
        return plan;
    }
    plan.what = run_plan::kind::sphere;
    plan.shape = judgement.shape;
    return plan;
}

int run(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    int out_error = 0;
    int status = run_sequence(argc, argv, out, err, out_error);
    // The usage text and the banner count as output too: a lost one is
    // reported rather than passed over. The stream is checked once more in
    // case anything failed that was not seen when it was written.
    errno = 0;
    if ((std::fflush(out) != 0 || std::ferror(out) != 0) && out_error == 0) {
        out_error = errno != 0 ? errno : EIO;
    }
    if (out_error != 0 && status == exit_ok) {
        std::fprintf(err, "tolvaran: cannot write standard output: %s\n",
                     platform::error_text(out_error));
        status = exit_io_failure;
    }
    return status;
}

}  // namespace tolvaran
