/*
 * Puts one input through a reader and prepare, then writes the model as PLG and reads that back.
 * The result is the text of a fault, empty for both a refused input and a good round trip, so
 * callers need only test for emptiness.
 */
#include "convert/judge_convert.hpp"

#include <exception>
#include <string_view>

#include "convert/convert.hpp"
#include "convert/formats.hpp"

namespace tolvaran::testing {

std::string judge_convert_input(const std::string& format, const std::uint8_t* data,
                                std::size_t size) {
    const convert::format* reader = convert::find_format(format);
    if (reader == nullptr) {
        return "no format " + format;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    convert::diagnostics notes;
    convert::read_context context;
    context.file = "fuzz";
    convert::scene model;
    try {
        model = reader->read(bytes, context, notes);
        convert::step_options steps;
        steps.to_plg = true;
        steps.force = true;  // rounding may collapse what it likes
        (void)convert::prepare(model, steps, context.file, notes);
    } catch (const convert::convert_error&) {
        // A refusal is a proper outcome, and there is no model to write, so the judging ends here.
        return {};
    } catch (const std::exception& e) {
        return std::string("the reader threw: ") + e.what();
    }
    // The model has been accepted by now, so a refusal no longer excuses anything: a
    // std::exception from the writer or the PLG reader counts as a fault.
    try {
        const convert::written plg = convert::write_plg(model, {});
        convert::diagnostics again;
        (void)convert::read_plg(plg.bytes, context, again);
    } catch (const std::exception& e) {
        return std::string("its PLG output does not read again: ") + e.what();
    }
    return {};
}

}  // namespace tolvaran::testing
