// STL: binary (a header, a count, 50 bytes a triangle) or ASCII (solids of
// facets). A binary header may begin with "solid" too: a file whose size
// is the one its count gives is read as binary.
#include <array>
#include <cmath>
#include <string>

#include "convert/binary.hpp"
#include "convert/messages.hpp"
#include "convert/model.hpp"
#include "convert/text.hpp"
#include "convert/triangles.hpp"

namespace tolvaran::convert {

namespace {

constexpr std::size_t header_size = 80;
constexpr std::size_t triangle_size = 50;

// Tests only five characters after white space, so solidify passes too; read_ascii then compares
// the whole first field.
bool begins_with_solid(std::string_view bytes) {
    while (!bytes.empty() && (bytes.front() == ' ' || bytes.front() == '\t' ||
                              bytes.front() == '\r' || bytes.front() == '\n')) {
        bytes.remove_prefix(1);
    }
    return bytes.substr(0, 5) == "solid";
}

// Reads as many triangles as the count says and ignores bytes after them. Each triangle gets three
// vertices of its own, with no sharing between neighbours.
scene read_binary(std::string_view bytes, const read_context& context) {
    if (bytes.size() < header_size + 4) {
        throw convert_error(context.file, byte_place(bytes.size()), say(message::stl_no_count));
    }
    const std::uint64_t count = load_u32_le(bytes.data() + header_size);
    // 64-bit arithmetic keeps this from wrapping: the largest count, 4294967295, needs
    // 214748364834 bytes. The test has to come before the reserve calls, so that a false count
    // cannot ask for memory out of proportion to the file.
    const std::uint64_t needed = header_size + 4 + count * triangle_size;
    if (needed > bytes.size()) {
        throw convert_error(
            context.file, byte_place(header_size),
            say(message::stl_count_past_end, {{"count", std::to_string(count)},
                                              {"needed", std::to_string(needed)},
                                              {"size", std::to_string(bytes.size())}}));
    }
    scene model;
    object o;
    o.name = file_stem(context.file);
    const std::uint32_t paint = model.material_named("");
    o.xyz.reserve(static_cast<std::size_t>(count) * 9);
    o.indices.reserve(static_cast<std::size_t>(count) * 3);
    const char* p = bytes.data() + header_size + 4;
    for (std::uint64_t t = 0; t < count; ++t, p += triangle_size) {
        for (std::size_t k = 0; k < 3; ++k) {
            // A record is a normal of 12 bytes, three vertices of 12 each and 2 more bytes. The
            // normal is skipped, so the vertices start at 12, 24 and 36.
            const char* v = p + 12 + 12 * k;
            const double x = load_f32_le(v);
            const double y = load_f32_le(v + 4);
            const double z = load_f32_le(v + 8);
            if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
                throw convert_error(
                    context.file,
                    say(message::place_triangle, {{"triangle", std::to_string(t + 1)}}),
                    say(message::coordinate_not_finite));
            }
            o.indices.push_back(static_cast<std::uint32_t>(o.vertex_count()));
            // z changes sign here and again in write_stl, so a round trip restores it. Subtracting
            // from 0, unlike negating, turns a zero into 0 and not -0.
            o.add_vertex(x, y, 0 - z);
        }
        o.end_polygon(paint);
    }
    model.objects.push_back(std::move(o));
    return model;
}

// Works line by line with three pieces of state: current is the open solid, in_loop tells whether
// a loop is open, and loop_vertices counts its corners. Inside a solid, lines with other first
// words, such as facet with its normal, are passed over.
scene read_ascii(std::string_view bytes, const read_context& context) {
    scene model;
    const std::uint32_t paint = model.material_named("");
    line_reader lines(bytes);
    std::string_view line;
    std::vector<std::string_view> f;
    object* current = nullptr;
    std::size_t loop_vertices = 0;
    bool in_loop = false;
    while (lines.next(line)) {
        split_fields(line, f);
        if (f.empty()) {
            continue;
        }
        // Put together only for a message.
        const auto place = [&] { return line_place(lines.number()); };
        if (f[0] == "solid") {
            object o;
            // Only the first word after solid becomes the name: solid left wing gives left.
            o.name = f.size() >= 2 ? std::string(f[1]) : file_stem(context.file);
            model.objects.push_back(std::move(o));
            // push_back may move the objects, so the pointer is taken anew after it.
            current = &model.objects.back();
        } else if (current == nullptr) {
            throw convert_error(context.file, place(), say(message::stl_no_solid));
        } else if (f[0] == "outer") {
            in_loop = true;
            loop_vertices = 0;
        } else if (f[0] == "vertex") {
            if (!in_loop || f.size() != 4) {
                throw convert_error(context.file, place(), say(message::stl_vertex_line));
            }
            double xyz[3];
            for (std::size_t c = 0; c < 3; ++c) {
                if (!read_real(f[c + 1], xyz[c])) {
                    throw convert_error(
                        context.file, place(),
                        say(message::coordinate_text_not_finite, {{"text", quoted(f[c + 1])}}));
                }
            }
            current->indices.push_back(static_cast<std::uint32_t>(current->vertex_count()));
            current->add_vertex(xyz[0], xyz[1], 0 - xyz[2]);
            ++loop_vertices;
        } else if (f[0] == "endloop") {
            if (!in_loop || loop_vertices < 3) {
                throw convert_error(
                    context.file, place(),
                    say(message::stl_facet_too_few, {{"count", std::to_string(loop_vertices)}}));
            }
            current->end_polygon(paint);
            in_loop = false;
        } else if (f[0] == "endsolid") {
            if (in_loop) {
                throw convert_error(context.file, place(), say(message::stl_ends_in_loop));
            }
            current = nullptr;
        }
    }
    // Data that stops inside a solid is refused rather than returned as a smaller model.
    if (in_loop || current != nullptr) {
        throw convert_error(context.file, line_place(lines.number()),
                            say(message::stl_no_endsolid));
    }
    return model;
}

}  // namespace

scene read_stl(std::string_view bytes, const read_context& context, diagnostics&) {
    if (bytes.size() >= header_size + 4) {
        const std::uint64_t count = load_u32_le(bytes.data() + header_size);
        // Exact equality, not a minimum: a count of 12 asks for 84 + 600 = 684 bytes. Text whose
        // bytes 80 to 83 happen to be read as a count will hardly ever meet it.
        if (header_size + 4 + count * triangle_size == bytes.size()) {
            return read_binary(bytes, context);
        }
    }
    if (begins_with_solid(bytes)) {
        return read_ascii(bytes, context);
    }
    // Without either sign, the bytes still count as binary: extra bytes at the end are let
    // through, and too few give an error about the count.
    return read_binary(bytes, context);
}

written write_stl(const scene& model, const write_options&) {
    written out;
    std::string& b = out.bytes;
    std::string header = "binary STL written by tolvaran-convert";
    // Pads to the fixed 80 bytes. The text must not begin with solid, which readers may take as
    // the mark of ASCII.
    header.resize(header_size, ' ');
    b += header;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::uint64_t count = 0;
    // This pass only counts, since the count stands before the triangles. Both passes have to
    // triangulate alike, or the count would not match the records.
    for (const object& o : model.objects) {
        for (std::size_t p = 0; p < o.polygon_count(); ++p) {
            triangles.clear();
            triangulate(o, p, triangles);
            count += triangles.size();
        }
    }
    store_u32_le(b, static_cast<std::uint32_t>(count));
    b.reserve(b.size() + static_cast<std::size_t>(count * triangle_size));
    for (const object& o : model.objects) {
        for (std::size_t p = 0; p < o.polygon_count(); ++p) {
            triangles.clear();
            triangulate(o, p, triangles);
            for (const auto& t : triangles) {
                // In the right-handed frame: z turned.
                std::array<std::array<float, 3>, 3> v{};
                for (std::size_t k = 0; k < 3; ++k) {
                    const std::size_t at = std::size_t{3} * t[k];
                    // The normal below is worked out from these rounded floats, so it belongs to
                    // the triangle as written and not to the model's doubles.
                    v[k] = {static_cast<float>(o.xyz[at]), static_cast<float>(o.xyz[at + 1]),
                            static_cast<float>(0 - o.xyz[at + 2])};
                }
                const double e1[3] = {double{v[1][0]} - v[0][0], double{v[1][1]} - v[0][1],
                                      double{v[1][2]} - v[0][2]};
                const double e2[3] = {double{v[2][0]} - v[0][0], double{v[2][1]} - v[0][1],
                                      double{v[2][2]} - v[0][2]};
                // Cross product of two edges, following the order of the corners: (0,0,0), (1,0,0)
                // and (0,1,0) give (0,0,1).
                double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                               e1[0] * e2[1] - e1[1] * e2[0]};
                const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                for (double& c : n) {
                    // A triangle without area has length 0 and gets a zero normal instead of a
                    // division by zero.
                    c = length > 0 ? c / length : 0;
                    store_f32_le(b, static_cast<float>(c));
                }
                for (const auto& vertex : v) {
                    for (const float c : vertex) {
                        store_f32_le(b, c);
                    }
                }
                // The attribute count, which brings the record to 50 bytes.
                store_u16_le(b, 0);
            }
        }
    }
    return out;
}

}  // namespace tolvaran::convert
