// PLY: a header of elements and their properties, then a body in ASCII or
// binary of either byte order. The vertex element's x, y, z may have any
// numeric type; a face is a list of vertex indices. The converter's own
// properties carry what the format has no word for: plg_surface (a face's
// PLG value) and plg_object (which object a vertex or face is of, the
// names in "obj_info plg_name N NAME" lines).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "convert/binary.hpp"
#include "convert/colour.hpp"
#include "convert/messages.hpp"
#include "convert/model.hpp"
#include "convert/text.hpp"

namespace tolvaran::convert {

namespace {

// A property's type as the header declares it. It fixes how many bytes a binary value takes and
// how they are turned into a number, and whether an ASCII value must be a whole number. Values of
// either kind then travel on as double.
enum class ply_type : std::uint8_t { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

// PLY has two spellings for each type, the older "uchar" and the sized "uint8", and both give the
// same ply_type. An unknown name gives nullopt, which read_header turns into an error with the
// line's place.
std::optional<ply_type> type_named(std::string_view name) {
    struct row {
        std::string_view name;
        ply_type type;
    };
    static constexpr row rows[] = {
        {"char", ply_type::int8},      {"int8", ply_type::int8},
        {"uchar", ply_type::uint8},    {"uint8", ply_type::uint8},
        {"short", ply_type::int16},    {"int16", ply_type::int16},
        {"ushort", ply_type::uint16},  {"uint16", ply_type::uint16},
        {"int", ply_type::int32},      {"int32", ply_type::int32},
        {"uint", ply_type::uint32},    {"uint32", ply_type::uint32},
        {"float", ply_type::float32},  {"float32", ply_type::float32},
        {"double", ply_type::float64}, {"float64", ply_type::float64},
    };
    for (const row& r : rows) {
        if (r.name == name) {
            return r.type;
        }
    }
    return std::nullopt;
}

// Bytes of one value in a binary body. binary_value steps by this size and least_row_bytes adds it
// up, so a new type has to be entered here as well as in binary_value's second switch.
std::size_t type_size(ply_type t) {
    switch (t) {
    case ply_type::int8:
    case ply_type::uint8:
        return 1;
    case ply_type::int16:
    case ply_type::uint16:
        return 2;
    case ply_type::int32:
    case ply_type::uint32:
    case ply_type::float32:
        return 4;
    case ply_type::float64:
        return 8;
    }
    return 0;
}

bool is_integer(ply_type t) { return t != ply_type::float32 && t != ply_type::float64; }

// For a list, `type` is the type of the items and `count_type` that of the length before them. For
// a single value `count_type` is left at its default and not used.
struct ply_property {
    std::string name;
    ply_type type{};
    bool list = false;
    ply_type count_type{};
};

// The properties stay in header order, which is the order of the values within a body row. `line`
// is the element's header line, kept for errors found once the header has been read.
struct ply_element {
    std::string name;
    std::uint64_t count = 0;
    std::vector<ply_property> properties;
    std::uint64_t line = 0;
};

enum class ply_encoding : std::uint8_t { ascii, little, big };

// Reads the body's values one by one, whatever its encoding.
class body_reader {
public:
    // `file` is held by reference, so the string must outlive the reader. `first_line` is the
    // body's first line in the whole file, so that ASCII errors give the line an editor would
    // show.
    body_reader(std::string_view body, ply_encoding encoding, const std::string& file,
                std::uint64_t first_line)
        : body_(body), encoding_(encoding), file_(file), line_(first_line) {}

    // `part` of `row` ("a value of vertex 3") names the value in a message,
    // put together only when there is one.
    double value(ply_type t, message part, const std::string& row) {
        return encoding_ == ply_encoding::ascii ? ascii_value(t, part, row)
                                                : binary_value(t, part, row);
    }
    // In ASCII the blanks and line ends after the last value are skipped first, so a closing
    // newline is not taken for more data. In binary a single byte left over counts as data.
    [[nodiscard]] bool at_end() {
        if (encoding_ == ply_encoding::ascii) {
            skip_blanks();
        }
        return at_ >= body_.size();
    }
    // The place is where reading has got to: after a value has been read, the end of that value.
    // ASCII gives a line, binary a byte counted from the start of the file.
    [[nodiscard]] std::string place() const {
        return encoding_ == ply_encoding::ascii ? line_place(line_) : byte_place(offset_ + at_);
    }
    // Without this, binary places would count from the start of the body and be short by the
    // header's length.
    void set_offset(std::size_t offset) { offset_ = offset; }

private:
    // Line ends are blanks like the others, so a row may run over several lines or share one with
    // the next. They are counted here and nowhere else in the body.
    void skip_blanks() {
        while (at_ < body_.size()) {
            const char c = body_[at_];
            if (c == '\n') {
                ++line_;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                break;
            }
            ++at_;
        }
    }

    double ascii_value(ply_type t, message part, const std::string& row) {
        skip_blanks();
        const std::size_t start = at_;
        while (at_ < body_.size() && body_[at_] != ' ' && body_[at_] != '\t' &&
               body_[at_] != '\r' && body_[at_] != '\n') {
            ++at_;
        }
        // An empty token can only mean the end of the body, since the blanks before it have been
        // skipped.
        if (start == at_) {
            throw convert_error(file_, place(),
                                say(message::ply_body_ends, {{"what", say(part, {{"row", row}})}}));
        }
        const std::string_view text = body_.substr(start, at_ - start);
        double v = 0;
        // An integer property goes through read_whole, so text such as "1.5" is refused there
        // instead of being rounded.
        if (is_integer(t)) {
            std::int64_t whole = 0;
            if (!read_whole(text, whole)) {
                throw convert_error(
                    file_, place(),
                    say(message::ply_not_whole,
                        {{"what", say(part, {{"row", row}})}, {"text", quoted(text)}}));
            }
            v = static_cast<double>(whole);
        } else if (!read_real(text, v)) {
            throw convert_error(file_, place(),
                                say(message::ply_not_finite,
                                    {{"what", say(part, {{"row", row}})}, {"text", quoted(text)}}));
        }
        return v;
    }

    double binary_value(ply_type t, message part, const std::string& row) {
        const std::size_t n = type_size(t);
        // `at_` does not pass the end of the body, so this subtraction cannot wrap. The check
        // comes before `at_` moves, so the error names the byte where the missing value should
        // start.
        if (body_.size() - at_ < n) {
            throw convert_error(file_, place(),
                                say(message::ply_body_ends, {{"what", say(part, {{"row", row}})}}));
        }
        std::uint64_t bits = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const auto byte = static_cast<unsigned char>(body_[at_ + k]);
            // The bytes 12 34 (hex) of a two-byte value give 0x3412 in little order, with shifts 0
            // and 8, and 0x1234 in big order, with shifts 8 and 0. The host's own byte order plays
            // no part.
            const std::size_t shift = encoding_ == ply_encoding::little ? 8 * k : 8 * (n - 1 - k);
            bits |= std::uint64_t{byte} << shift;
        }
        at_ += n;
        // The narrowing casts bring back the sign: an int8 byte 0xff becomes -1, a uint8 one 255.
        // Integers of up to 32 bits fit a double exactly. Floats are taken as they are, so
        // infinity and NaN can come out of here.
        switch (t) {
        case ply_type::int8:
            return static_cast<std::int8_t>(bits);
        case ply_type::uint8:
            return static_cast<std::uint8_t>(bits);
        case ply_type::int16:
            return static_cast<std::int16_t>(bits);
        case ply_type::uint16:
            return static_cast<std::uint16_t>(bits);
        case ply_type::int32:
            return static_cast<std::int32_t>(bits);
        case ply_type::uint32:
            return static_cast<std::uint32_t>(bits);
        case ply_type::float32:
            return bits_as<float>(static_cast<std::uint32_t>(bits));
        case ply_type::float64:
            return bits_as<double>(bits);
        }
        return 0;
    }

    std::string_view body_;
    ply_encoding encoding_;
    const std::string& file_;
    std::size_t at_ = 0;
    std::size_t offset_ = 0;
    std::uint64_t line_;
};

// What the body needs from the header. `names` is keyed by object number and may hold numbers that
// no vertex or face uses; read_ply passes over those.
struct ply_header {
    ply_encoding encoding = ply_encoding::ascii;
    std::vector<ply_element> elements;
    std::unordered_map<std::uint64_t, std::string> names;  // plg_name lines
    std::size_t body_offset = 0;
    std::uint64_t body_line = 1;
};

// Goes line by line until end_header and throws on a line it does not know. The views in `f` point
// into `bytes`, so what must outlast the loop is copied into strings.
ply_header read_header(std::string_view bytes, const std::string& file) {
    ply_header h;
    std::size_t at = 0;
    std::uint64_t line_number = 0;
    bool have_format = false;
    std::vector<std::string_view> f;
    for (;;) {
        // A header line must end in a newline, end_header too. Without one there is no telling
        // where the body starts, so the header counts as unfinished.
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) {
            throw convert_error(file, line_place(line_number + 1), say(message::ply_no_end_header));
        }
        std::string_view line = bytes.substr(at, end - at);
        at = end + 1;
        ++line_number;
        // Takes off the CR of a CRLF line end. `at` already stands after the LF, so a binary body
        // is still found at its first byte.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::string place = line_place(line_number);
        split_fields(line, f);
        if (line_number == 1) {
            if (f.size() != 1 || f[0] != "ply") {
                throw convert_error(file, place, say(message::ply_no_magic));
            }
            continue;
        }
        if (f.empty() || f[0] == "comment") {
            continue;
        }
        if (f[0] == "end_header") {
            break;
        }
        if (f[0] == "obj_info") {
            std::int64_t index = 0;
            if (f.size() >= 3 && f[1] == "plg_name" && read_whole(f[2], index) && index >= 0) {
                // The name is cut from the line itself and not from the fields, so that blanks
                // inside it survive: "obj_info plg_name 0 left wing" gives object 0 the name "left
                // wing". The number cannot be found too early, as the two words before it hold no
                // digits.
                const std::size_t name_at = line.find(f[2]) + f[2].size();
                // Steps over the one blank after the number. A line that ends with the number
                // would put the start one past its end, where substr throws; min makes that an
                // empty name.
                std::string_view name = line.substr(std::min(line.size(), name_at + 1));
                h.names[static_cast<std::uint64_t>(index)] = std::string(name);
            }
            continue;
        }
        if (f[0] == "format") {
            if (f.size() != 3 || f[2] != "1.0") {
                throw convert_error(file, place, say(message::ply_format_line));
            }
            if (f[1] == "ascii") {
                h.encoding = ply_encoding::ascii;
            } else if (f[1] == "binary_little_endian") {
                h.encoding = ply_encoding::little;
            } else if (f[1] == "binary_big_endian") {
                h.encoding = ply_encoding::big;
            } else {
                throw convert_error(
                    file, place, say(message::ply_unknown_encoding, {{"encoding", quoted(f[1])}}));
            }
            have_format = true;
        } else if (f[0] == "element") {
            std::int64_t count = 0;
            if (f.size() != 3 || !read_whole(f[2], count) || count < 0) {
                throw convert_error(file, place, say(message::ply_element_line));
            }
            h.elements.push_back(
                {std::string(f[1]), static_cast<std::uint64_t>(count), {}, line_number});
        } else if (f[0] == "property") {
            // A property belongs to the latest element line, so one that comes before them has no
            // owner.
            if (h.elements.empty()) {
                throw convert_error(file, place, say(message::ply_property_first));
            }
            ply_property p;
            // "property list uchar uint vertex_indices" has five fields: the length's type, then
            // the items' type, then the name. The length must be of an integer type, the items may
            // be of either kind.
            if (f.size() == 5 && f[1] == "list") {
                const auto count_type = type_named(f[2]);
                const auto type = type_named(f[3]);
                if (!count_type || !type || !is_integer(*count_type)) {
                    throw convert_error(file, place, say(message::ply_list_types));
                }
                p = {std::string(f[4]), *type, true, *count_type};
            } else if (f.size() == 3 && type_named(f[1])) {
                p = {std::string(f[2]), *type_named(f[1]), false, {}};
            } else {
                throw convert_error(file, place, say(message::ply_property_line));
            }
            h.elements.back().properties.push_back(std::move(p));
        } else {
            throw convert_error(file, place,
                                say(message::ply_unknown_line, {{"keyword", quoted(f[0])}}));
        }
    }
    // The encoding starts out as ascii, so the flag is what tells a declared ASCII body from a
    // header with no format line.
    if (!have_format) {
        throw convert_error(file, line_place(line_number), say(message::ply_no_format));
    }
    h.body_offset = at;
    h.body_line = line_number + 1;
    return h;
}

// The fewest bytes a row of `e` takes in the body.
std::uint64_t least_row_bytes(const ply_element& e, ply_encoding encoding) {
    std::uint64_t n = 0;
    for (const ply_property& p : e.properties) {
        // An ASCII value counts as one character and a separator. A list counts for its length
        // alone, as it may be empty. Three floats therefore make 12 bytes in binary and 6 in
        // ASCII.
        n += encoding == ply_encoding::ascii ? 2 : type_size(p.list ? p.count_type : p.type);
    }
    return n;
}

// If a name is given twice, the first property with it is used.
std::optional<std::size_t> property_index(const ply_element& e, std::string_view name) {
    for (std::size_t i = 0; i < e.properties.size(); ++i) {
        if (e.properties[i].name == name) {
            return i;
        }
    }
    return std::nullopt;
}

// Integer components run from 0 to 255 and are scaled to 0 to 1, so 51 gives 0.2. Float components
// are taken to be on that scale already.
double colour_component(double value, ply_type t) { return is_integer(t) ? value / 255 : value; }

// The name is made from the bytes alone, so faces whose colours come to the same bytes ask for the
// same material name: 255, 128, 0 gives "rgb_FF8000". That is 10 characters and the closing null,
// within the 16 of `text`.
std::string colour_name(const rgb& c) {
    const srgb_bytes b = to_bytes(c);
    char text[16];
    std::snprintf(text, sizeof text, "rgb_%02X%02X%02X", unsigned{b[0]}, unsigned{b[1]},
                  unsigned{b[2]});
    return text;
}

// Bounds plg_object, as read_ply makes an object for each number up to the highest one used. One
// row with a huge number would otherwise ask for that many objects.
constexpr std::uint64_t most_objects = 65536;

}  // namespace

// Works in two passes. The first reads the rows into flat arrays numbered as in the file; the
// second shares them out to objects, once the number of objects is known. It adds no notes to the
// diagnostics: what it finds wrong is thrown.
scene read_ply(std::string_view bytes, const read_context& context, diagnostics&) {
    const std::string& file = context.file;
    const ply_header h = read_header(bytes, file);
    const std::string_view body = bytes.substr(h.body_offset);
    body_reader in(body, h.encoding, file, h.body_line);
    in.set_offset(h.body_offset);
    std::uint64_t least = 0;
    for (const ply_element& e : h.elements) {
        const std::uint64_t row = least_row_bytes(e, h.encoding);
        // Refuses a row count the body cannot hold before anything is read or stored for it.
        // `least` is what the earlier elements need: with 100 bytes of body and 5 vertices of 12,
        // 40 are left, so a face row of at least 1 byte may come 40 times at most. Dividing, not
        // multiplying, keeps a huge count from wrapping, and min keeps the subtraction from going
        // below zero.
        if (row > 0 &&
            e.count > (body.size() - std::min<std::uint64_t>(least, body.size())) / row) {
            throw convert_error(
                file, line_place(e.line),
                say(message::ply_rows_past_body, {{"count", std::to_string(e.count)},
                                                  {"element", e.name},
                                                  {"needed", std::to_string(e.count * row)},
                                                  {"size", std::to_string(body.size())}}));
        }
        least += e.count * row;
    }

    std::vector<double> xyz;
    // Runs in step with `xyz` and `vertex_colour`: vertex v has entry v here and its coordinates
    // from 3 * v on. Faces look up both by the file's vertex number.
    std::vector<std::uint32_t> vertex_object;
    std::vector<std::optional<rgb>> vertex_colour;
    // A face has no end of its own: its corners run from `start` to the next face's `start`, or to
    // the end of `face_indices` for the last one.
    struct face_row {
        std::uint32_t start;
        std::uint32_t object;
        std::optional<rgb> colour;
        std::optional<std::uint16_t> surface;
    };
    std::vector<face_row> faces;
    std::vector<std::uint32_t> face_indices;
    bool have_vertices = false;
    std::vector<double> row;

    // The body holds the elements in header order with nothing to mark where one stops, so the
    // rows of unknown elements are read as well and their values dropped.
    for (const ply_element& e : h.elements) {
        const bool vertices = e.name == "vertex";
        const bool face = e.name == "face";
        std::optional<std::size_t> x;
        std::optional<std::size_t> y;
        std::optional<std::size_t> z;
        std::optional<std::size_t> surface;
        std::optional<std::size_t> list;
        if (vertices) {
            x = property_index(e, "x");
            y = property_index(e, "y");
            z = property_index(e, "z");
            if (!x || !y || !z) {
                throw convert_error(file, line_place(e.line), say(message::ply_no_xyz));
            }
            have_vertices = true;
        }
        if (face) {
            // Both names for the index list are in common use, so the second is tried when the
            // first is absent.
            list = property_index(e, "vertex_indices");
            if (!list) {
                list = property_index(e, "vertex_index");
            }
            if (!list || !e.properties[*list].list) {
                throw convert_error(file, line_place(e.line), say(message::ply_no_index_list));
            }
            surface = property_index(e, "plg_surface");
        }
        const std::optional<std::size_t> red = property_index(e, "red");
        const std::optional<std::size_t> green = property_index(e, "green");
        const std::optional<std::size_t> blue = property_index(e, "blue");
        const std::optional<std::size_t> owner = property_index(e, "plg_object");
        // A colour needs its three parts; with one or two of them the row counts as having none.
        const bool coloured = red && green && blue;
        for (std::uint64_t r = 0; r < e.count; ++r) {
            const std::string what = e.name + " " + std::to_string(r);
            // Set to zero for each row. A list leaves its entry at 0, as its items are not kept
            // here.
            row.assign(e.properties.size(), 0);
            std::uint32_t start = static_cast<std::uint32_t>(face_indices.size());
            for (std::size_t k = 0; k < e.properties.size(); ++k) {
                const ply_property& p = e.properties[k];
                if (!p.list) {
                    row[k] = in.value(p.type, message::ply_value_of, what);
                    continue;
                }
                const double n = in.value(p.count_type, message::ply_list_length_of, what);
                // The length may be of a signed type, so it can be negative. The upper bound stops
                // an absurd length before its items are read.
                if (n < 0 || n > 1e9) {
                    throw convert_error(file, in.place(),
                                        say(message::ply_list_length, {{"length", shortest(n)}}));
                }
                const bool indices = face && k == *list;
                // Applies to the face's index list alone; other lists may be short or empty.
                if (indices && n < 3) {
                    throw convert_error(
                        file, in.place(),
                        say(message::ply_face_too_few, {{"row", what}, {"count", shortest(n)}}));
                }
                const auto length = static_cast<std::uint64_t>(n);
                const std::size_t vertex_total = xyz.size() / 3;
                for (std::uint64_t i = 0; i < length; ++i) {
                    const double v = in.value(p.type, message::ply_list_value_of, what);
                    if (indices) {
                        // An index is checked against the vertices read so far, so the vertex
                        // element has to come before the faces. With 8 vertices, 7 passes and 8
                        // does not. The last test is for lists of a float type, where 1.5 is no
                        // index.
                        if (v < 0 || v >= static_cast<double>(vertex_total) ||
                            v != static_cast<double>(static_cast<std::uint64_t>(v))) {
                            throw convert_error(file, in.place(),
                                                say(message::ply_index_out_of_range,
                                                    {{"index", shortest(v)},
                                                     {"row", what},
                                                     {"count", std::to_string(xyz.size() / 3)}}));
                        }
                        face_indices.push_back(static_cast<std::uint32_t>(v));
                    }
                }
            }
            std::uint32_t object_index = 0;
            if (owner) {
                const double v = row[*owner];
                // The check comes before the cast to 32 bits. Numbers from 0 to 65535 pass; a
                // fraction is dropped, so 2.7 means object 2.
                if (v < 0 || v >= static_cast<double>(most_objects)) {
                    throw convert_error(file, in.place(),
                                        say(message::ply_object_out_of_range, {{"row", what}}));
                }
                object_index = static_cast<std::uint32_t>(v);
            }
            std::optional<rgb> colour;
            if (coloured) {
                colour = rgb{colour_component(row[*red], e.properties[*red].type),
                             colour_component(row[*green], e.properties[*green].type),
                             colour_component(row[*blue], e.properties[*blue].type)};
            }
            if (vertices) {
                for (const std::size_t c : {*x, *y, *z}) {
                    // ASCII reals were checked when they were read, binary ones were not. The test
                    // out here saves building the place string for each good coordinate.
                    if (!std::isfinite(row[c])) {
                        require_finite(row[c], file, in.place());
                    }
                }
                xyz.push_back(row[*x]);
                xyz.push_back(row[*y]);
                // The model's z axis points the other way, and write_ply turns it back.
                // Subtracting from 0 instead of negating keeps a zero from becoming -0.
                xyz.push_back(0 - row[*z]);
                vertex_object.push_back(object_index);
                vertex_colour.push_back(colour);
            } else if (face) {
                std::optional<std::uint16_t> value;
                // Keeps the low 16 bits, so the signed and unsigned forms of a value agree: -32768
                // and 32768 both give 0x8000.
                if (surface) {
                    value = static_cast<std::uint16_t>(static_cast<std::int64_t>(row[*surface]) &
                                                       0xffff);
                }
                // A face without plg_object goes to the object of its first corner. The lookup is
                // within bounds because the index was checked when it was read. The colour below
                // falls back on the same corner.
                if (!owner && face_indices.size() > start) {
                    object_index = vertex_object[face_indices[start]];
                }
                if (!colour && face_indices.size() > start) {
                    colour = vertex_colour[face_indices[start]];
                }
                faces.push_back({start, object_index, colour, value});
            }
        }
    }
    // Data after the last row means that the header and the body disagree, so the rows already
    // read are not trusted either.
    if (!in.at_end()) {
        throw convert_error(file, in.place(), say(message::ply_body_goes_on));
    }
    if (!have_vertices) {
        throw convert_error(file, "", say(message::ply_no_vertices));
    }

    // The objects, each vertex in the object it is given for, in order.
    scene model;
    std::uint32_t objects = 0;
    for (const std::uint32_t o : vertex_object) {
        // Numbers that are skipped still get an object, an empty one: vertices of objects 0 and 2
        // make three objects. A face may also name an object that has no vertex of its own.
        objects = std::max(objects, o + 1);
    }
    for (const face_row& f : faces) {
        objects = std::max(objects, f.object + 1);
    }
    objects = std::max<std::uint32_t>(objects, 1);
    model.objects.resize(objects);
    for (std::uint32_t o = 0; o < objects; ++o) {
        const auto named = h.names.find(o);
        // A plg_name line wins. Otherwise a single object takes the file's stem, and several add
        // their number counted from 1, so object 0 ends in ".1".
        model.objects[o].name = named != h.names.end() ? named->second
                                : objects == 1         ? file_stem(file)
                                               : file_stem(file) + "." + std::to_string(o + 1);
    }
    std::vector<std::uint32_t> local(vertex_object.size());
    for (std::size_t v = 0; v < vertex_object.size(); ++v) {
        object& o = model.objects[vertex_object[v]];
        // The count before the vertex is added is its index within its object. `local` turns the
        // file's numbering into that one for the faces below.
        local[v] = static_cast<std::uint32_t>(o.vertex_count());
        o.add_vertex(xyz[3 * v], xyz[3 * v + 1], xyz[3 * v + 2]);
    }
    // For each object, the vertices it borrows from others, by file number, with their index in
    // the borrowing object. If two faces of object 1 use vertex 5 of object 0, it is copied once
    // and both share the copy.
    std::vector<std::unordered_map<std::uint32_t, std::uint32_t>> copies(objects);
    std::unordered_map<std::uint32_t, std::uint32_t> paint_of_surface;
    const std::uint32_t plain = model.material_named("");
    for (std::size_t f = 0; f < faces.size(); ++f) {
        const face_row& row_of = faces[f];
        const std::uint32_t end = f + 1 < faces.size()
                                      ? faces[f + 1].start
                                      : static_cast<std::uint32_t>(face_indices.size());
        object& o = model.objects[row_of.object];
        for (std::uint32_t i = row_of.start; i < end; ++i) {
            const std::uint32_t v = face_indices[i];
            if (vertex_object[v] == row_of.object) {
                o.indices.push_back(local[v]);
                continue;
            }
            auto [slot, added] = copies[row_of.object].try_emplace(v, 0);
            if (added) {
                // Copies go after the object's own vertices, which are all in place by now, so the
                // numbers in `local` stay right.
                slot->second = static_cast<std::uint32_t>(o.vertex_count());
                // Widened before the multiplication: in 32 bits, 3 * 1431655766 would wrap round
                // to 2.
                const std::size_t at = std::size_t{3} * v;
                o.add_vertex(xyz[at], xyz[at + 1], xyz[at + 2]);
            }
            o.indices.push_back(slot->second);
        }
        std::uint32_t paint = plain;
        // The surface value goes before the colour. write_ply works the colour out from the
        // surface, so in its files the value says more.
        if (row_of.surface) {
            auto [slot, added] = paint_of_surface.try_emplace(*row_of.surface, 0);
            if (added) {
                slot->second = model.material_of_surface(*row_of.surface);
            }
            paint = slot->second;
        } else if (row_of.colour) {
            paint = model.material_named(colour_name(*row_of.colour), row_of.colour);
        }
        // Closes the polygon over the corners pushed above, so it has to come after the last of
        // them.
        o.end_polygon(paint);
    }
    return model;
}

// Writes one vertex list and one face list for the whole scene. The header promises counts, types
// and an order of properties, and the loops below must write just that, as a binary body has
// nothing else to be read by.
written write_ply(const scene& model, const write_options& options) {
    written out;
    std::string& b = out.bytes;
    std::size_t vertices = 0;
    std::size_t polygons = 0;
    // The longest polygon decides the type of the list length, which must be known before the
    // header is written.
    std::size_t largest = 0;
    for (const object& o : model.objects) {
        vertices += o.vertex_count();
        polygons += o.polygon_count();
        for (std::size_t p = 0; p < o.polygon_count(); ++p) {
            largest = std::max(largest, o.polygon_size(p));
        }
    }
    const bool several = model.objects.size() > 1;
    // Only the ASCII form keeps the coordinates as doubles; the binary one rounds them to 32-bit
    // floats.
    const char* coordinate = options.ascii ? "double" : "float";
    // Binary rows are exact; an ASCII value is at most 24 characters and
    // a blank.
    reserve_output(b, model,
                   options.ascii ? size_bound{.per_object = 40,
                                              .per_vertex = 3 * 25 + 11,
                                              .per_polygon = 4 + 3 * 4 + 6 + 11,
                                              .per_corner = 11}
                                 : size_bound{.per_object = 40,
                                              .per_vertex = 3 * 4 + 4,
                                              .per_polygon = 4 + 3 + 2 + 4,
                                              .per_corner = 4});
    b += "ply\n";
    b += options.ascii ? "format ascii 1.0\n" : "format binary_little_endian 1.0\n";
    b += "comment written by tolvaran-convert\n";
    for (std::size_t o = 0; o < model.objects.size(); ++o) {
        std::string name = model.objects[o].name;
        // A line end inside a name would cut the header line in two, and the rest would be read as
        // a keyword.
        std::erase_if(name, [](char c) { return c == '\n' || c == '\r'; });
        b += "obj_info plg_name " + std::to_string(o) + " " + name + "\n";
    }
    b += "element vertex " + std::to_string(vertices) + "\n";
    for (const char* axis : {"x", "y", "z"}) {
        b += std::string("property ") + coordinate + " " + axis + "\n";
    }
    if (several) {
        b += "property uint plg_object\n";
    }
    b += "element face " + std::to_string(polygons) + "\n";
    // The type holds for the whole element: one polygon of 256 corners gives every face a 4-byte
    // length. The size used for the length in the face loop follows the same flag.
    const bool short_lists = largest <= 255;
    b += short_lists ? "property list uchar uint vertex_indices\n"
                     : "property list uint uint vertex_indices\n";
    b += "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    b += "property ushort plg_surface\n";
    if (several) {
        b += "property uint plg_object\n";
    }
    b += "end_header\n";
    // `size` is the width declared in the header and matters in binary only; a width other than 1
    // or 2 is written as 4 bytes. In ASCII each number is followed by a blank.
    const auto whole = [&](std::uint64_t v, std::size_t size) {
        if (options.ascii) {
            b += std::to_string(v);
            b += ' ';
        } else if (size == 1) {
            b += static_cast<char>(v);
        } else if (size == 2) {
            store_u16_le(b, static_cast<std::uint16_t>(v));
        } else {
            store_u32_le(b, static_cast<std::uint32_t>(v));
        }
    };
    const auto end_row = [&] {
        if (options.ascii) {
            // Turns the blank after the row's last value into the line end, so a row must have
            // written something first.
            b.back() = '\n';
        }
    };
    for (std::size_t o = 0; o < model.objects.size(); ++o) {
        const object& ob = model.objects[o];
        for (std::size_t v = 0; v < ob.vertex_count(); ++v) {
            const double c[3] = {ob.xyz[3 * v], ob.xyz[3 * v + 1], 0 - ob.xyz[3 * v + 2]};
            for (const double value : c) {
                if (options.ascii) {
                    append_shortest(b, value);
                    b += ' ';
                } else {
                    store_f32_le(b, static_cast<float>(value));
                }
            }
            if (several) {
                // The object's position in the scene, the same number as in its plg_name line,
                // which is how read_ply matches the two.
                whole(o, 4);
            }
            end_row();
        }
    }
    // The vertices of the objects already done. Indices in the model start at 0 in each object, so
    // after an object of 8 vertices the next one's index 0 is written as 8.
    std::size_t offset = 0;
    for (std::size_t o = 0; o < model.objects.size(); ++o) {
        const object& ob = model.objects[o];
        for (std::size_t p = 0; p < ob.polygon_count(); ++p) {
            whole(ob.polygon_size(p), short_lists ? 1 : 4);
            for (std::uint32_t i = ob.polygon_start[p]; i < ob.polygon_start[p + 1]; ++i) {
                whole(offset + ob.indices[i], 4);
            }
            // A material without a surface value is written as 0. The three colour bytes are
            // worked out from the value, not taken from the material.
            const std::uint16_t value = model.materials[ob.polygon_material[p]].surface.value_or(0);
            for (const std::uint8_t c : surface_bytes(value)) {
                whole(c, 1);
            }
            whole(value, 2);
            if (several) {
                whole(o, 4);
            }
            end_row();
        }
        // Moves on only after the object's faces, which need the offset of its own first vertex.
        offset += ob.vertex_count();
    }
    return out;
}

}  // namespace tolvaran::convert
