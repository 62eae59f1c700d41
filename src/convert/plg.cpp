// PLG through the checker's reader: the same objects, the same errors.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

#include "check/codes.hpp"
#include "check/reader.hpp"
#include "convert/colour.hpp"
#include "convert/messages.hpp"
#include "convert/model.hpp"
#include "convert/text.hpp"

namespace tolvaran::convert {

namespace {

struct memory_source {
    std::string_view bytes;
    static std::ptrdiff_t read(void* context, char* data, std::size_t size) {
        auto* self = static_cast<memory_source*>(context);
        const std::size_t n = std::min(size, self->bytes.size());
        std::memcpy(data, self->bytes.data(), n);
        self->bytes.remove_prefix(n);
        return static_cast<std::ptrdiff_t>(n);
    }
};

// The checker's first error in a group of findings, if it comes before `first`.
void keep_first_error(check::finding_group& findings, std::optional<check::finding>& first) {
    for (const check::finding& f : findings.sorted()) {
        if (findings.policy().level(f.code) != check::severity::error) {
            continue;
        }
        if (!first || f.line < first->line || (f.line == first->line && f.column < first->column)) {
            first = f;
        }
        return;  // sorted: the group's first
    }
}

class plg_collector : public check::object_handler {
public:
    plg_collector(scene& model, const read_context& context, diagnostics& notes)
        : model_(model), context_(context), notes_(notes) {}

    void gap(check::finding_group& findings) override { keep_first_error(findings, first_error_); }

    void object(check::parsed_object& o) override {
        check::parse_object(o);
        std::optional<check::finding> error;
        keep_first_error(o.findings, error);
        if (error || o.has_errors || !o.complete) {
            if (error) {
                keep_first_error(o.findings, first_error_);
            } else if (cut_short_line_ == 0) {
                cut_short_line_ = o.line;
            }
            if (context_.options.force) {
                notes_.warn(located(
                    context_.file, line_place(o.line),
                    say(message::plg_object_left_out,
                        {{"name", quoted(o.name)},
                         {"reason", error ? error_reason(*error) : say(message::plg_cut_short)}})));
            }
            return;
        }
        object_from(o);
    }

    // After the reader: refuses the file on its first error, unless forced.
    void finish() {
        if (context_.options.force) {
            if (first_error_ && !model_.objects.empty()) {
                notes_.warn(located(
                    context_.file, place(*first_error_),
                    say(message::plg_rest_converted, {{"reason", error_reason(*first_error_)}})));
            }
            if (model_.objects.empty() && first_error_) {
                throw convert_error(context_.file, place(*first_error_),
                                    error_reason(*first_error_));
            }
            return;
        }
        if (first_error_) {
            throw convert_error(context_.file, place(*first_error_), error_reason(*first_error_));
        }
        if (cut_short_line_ != 0) {
            throw convert_error(context_.file, line_place(cut_short_line_),
                                say(message::plg_cut_short));
        }
    }

private:
    static std::string place(const check::finding& f) {
        return line_column_place(f.line, f.column);
    }
    static std::string error_reason(const check::finding& f) {
        return f.message + " [" + std::string(check::code_name(f.code)) + "]";
    }

    // Takes the parsed object's coordinates and lets go of its bytes and
    // line numbers first, so that an object is not held twice over; the
    // reader clears what is left before the next.
    void object_from(check::parsed_object& o) {
        std::string().swap(o.bytes);
        std::vector<std::uint64_t>().swap(o.vertex_line);
        std::vector<std::uint32_t>().swap(o.vertex_column);
        std::vector<std::uint64_t>().swap(o.polygon_line);
        std::vector<std::uint32_t>().swap(o.polygon_column);
        convert::object out;
        out.name = o.name;
        out.xyz = std::move(o.xyz);
        out.polygon_start.assign(o.polygon_start.begin(), o.polygon_start.end());
        out.indices.assign(o.indices.begin(), o.indices.end());
        out.polygon_material.reserve(o.polygon_count());
        for (const std::uint16_t bits : o.surface) {
            auto [slot, added] = material_of_.try_emplace(bits, 0);
            if (added) {
                slot->second = model_.material_of_surface(bits);
            }
            out.polygon_material.push_back(slot->second);
        }
        model_.objects.push_back(std::move(out));
    }

    scene& model_;
    const read_context& context_;
    diagnostics& notes_;
    std::optional<check::finding> first_error_;
    std::uint64_t cut_short_line_ = 0;
    std::unordered_map<std::uint16_t, std::uint32_t> material_of_;
};

// A name as a PLG line holds it: one field, no blank or control byte, and
// not read as a comment.
std::string plg_name(std::string_view name) {
    std::string out;
    if (!name.empty() && (name.front() == '#' || name.front() == ';')) {
        out += '_';
    }
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        out += (u <= 0x20 || u == 0x7f) ? '_' : c;
    }
    return out.empty() ? std::string("object") : out;
}

void append_integer(std::string& out, std::int64_t value) {
    char text[24];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
}

// `scaled` is the coordinate times 10^decimals, a whole number: written with
// its point put back, trailing zeros left off.
void append_fixed(std::string& out, std::int64_t scaled, int decimals) {
    if (decimals <= 0 || scaled == 0) {
        append_integer(out, scaled);
        return;
    }
    if (scaled < 0) {
        out += '-';
    }
    std::string digits = std::to_string(scaled < 0 ? -static_cast<std::uint64_t>(scaled)
                                                   : static_cast<std::uint64_t>(scaled));
    const auto places = static_cast<std::size_t>(decimals);
    if (digits.size() <= places) {
        digits.insert(0, places + 1 - digits.size(), '0');
    }
    std::string whole = digits.substr(0, digits.size() - places);
    std::string fraction = digits.substr(digits.size() - places);
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    out += whole;
    if (!fraction.empty()) {
        out += '.';
        out += fraction;
    }
}

}  // namespace

scene read_plg(std::string_view bytes, const read_context& context, diagnostics& notes) {
    scene model;
    const check::code_policy policy;
    plg_collector collector(model, context, notes);
    memory_source source{bytes};
    check::read_plg({memory_source::read, &source}, policy, collector);
    collector.finish();
    return model;
}

written write_plg(const scene& model, const write_options& options) {
    const int decimals = options.decimals.value_or(0);
    const double factor = std::pow(10.0, decimals);
    written out;
    std::string& text = out.bytes;
    // A first line of its own, so that no name is read as a byte order mark.
    // A coordinate is at most 20 digits, a sign and a point; a value 6
    // characters, a count or an index 10.
    reserve_output(text, model,
                   {.per_object = 32,
                    .per_vertex = 3 * 23 + 2,
                    .per_polygon = 6 + 1 + 10 + 2,
                    .per_corner = 1 + 10});
    text += "# written by tolvaran-convert\r\n";
    for (const object& o : model.objects) {
        text += plg_name(o.name);
        text += ' ';
        append_integer(text, static_cast<std::int64_t>(o.vertex_count()));
        text += ' ';
        append_integer(text, static_cast<std::int64_t>(o.polygon_count()));
        text += "\r\n";
        for (std::size_t v = 0; v < o.vertex_count(); ++v) {
            for (std::size_t c = 0; c < 3; ++c) {
                if (c > 0) {
                    text += ' ';
                }
                append_fixed(text, std::llround(o.xyz[3 * v + c] * factor), decimals);
            }
            text += "\r\n";
        }
        for (std::size_t p = 0; p < o.polygon_count(); ++p) {
            const material& m = model.materials[o.polygon_material[p]];
            // Signed, as the tool writes a value: 0x8000 is -32768.
            append_integer(text, static_cast<std::int16_t>(m.surface.value_or(0)));
            text += ' ';
            append_integer(text, static_cast<std::int64_t>(o.polygon_size(p)));
            for (std::uint32_t i = o.polygon_start[p]; i < o.polygon_start[p + 1]; ++i) {
                text += ' ';
                append_integer(text, o.indices[i]);
            }
            text += "\r\n";
        }
    }
    return out;
}

}  // namespace tolvaran::convert
