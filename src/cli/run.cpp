#include "cli/run.hpp"

#include <cerrno>
#include <string>
#include <utility>

#include "cli/decimal.hpp"
#include "platform/platform.hpp"
#include "plg/plg_writer.hpp"
#include "sphere/sphere.hpp"
#include "text/quote.hpp"

namespace tolvaran {
namespace {

constexpr const char* usage_text =
    "Command line should be ... \n"
    "tolvaran <filename> objname radius lng lat color\n"
    "for example...\n"
    "tolvaran  ball.plg     ball    300  30  15    10\n";

constexpr const char* banner = "Tolvaran 1.0 by Dremmick\n";

void report_io_failure(std::FILE* err, const plg_writer& writer) {
    complain(err, std::string("cannot ") + writer.failure().action + " " +
                      quote_name(writer.filename()) + ": " +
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
        complain(err, plan.refusal);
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
    shape_judgement judgement = judge_shape(params);
    if (!judgement.shape) {
        plan.what = run_plan::kind::refused;
        plan.refusal = refusal_text(judgement.refused, params);
        return plan;
    }
    plan.what = run_plan::kind::sphere;
    plan.shape = judgement.shape;
    return plan;
}

void complain(std::FILE* err, const std::string& text) {
    std::fprintf(err, "tolvaran: %s\n", text.c_str());
}

std::string refusal_text(refusal_rule rule, const sphere_params& p) {
    const auto n = [](long value) { return std::to_string(value); };
    const std::string name = quote_name(p.objname);
    const long vertices = (long{p.lat} - 1) * p.lng + 2;
    const long polygons = long{p.lat} * p.lng;
    const std::string counts = "lat " + n(p.lat) + " and lng " + n(p.lng) + " give ";
    switch (rule) {
    case refusal_rule::objname_empty:
        return "objname must not be empty (got " + name + ")";
    case refusal_rule::objname_begins_with_hash:
        return "objname must not begin with '#' (got " + name + ")";
    case refusal_rule::objname_blank_or_control:
        return "objname must not contain blanks or control characters (got " + name + ")";
    case refusal_rule::radius_out_of_range:
        return "radius must be between -16383 and 16383 (got " + n(p.radius) + ")";
    case refusal_rule::lng_below_1:
        return "lng must be at least 1 (got " + n(p.lng) + ")";
    case refusal_rule::lat_below_2:
        return "lat must be at least 2 (got " + n(p.lat) + ")";
    case refusal_rule::too_many_vertices:
        return counts + n(vertices) + " vertices, more than 32767";
    case refusal_rule::too_many_polygons:
        return counts + n(polygons) + " polygons, more than 32767";
    case refusal_rule::none:
        break;
    }
    return {};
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
        complain(err,
                 std::string("cannot write standard output: ") + platform::error_text(out_error));
        status = exit_io_failure;
    }
    return status;
}

}  // namespace tolvaran
