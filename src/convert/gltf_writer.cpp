// glTF 2.0 with its buffer embedded as a data: URI, and GLB: each object a
// mesh and a node, float32 positions in glTF's frame, each material's
// polygons as triangles (ear clipping, so that a concave polygon's stay
// inside it), and the polygons themselves in the mesh's extras.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/binary.hpp"
#include "convert/colour.hpp"
#include "convert/gltf_shared.hpp"
#include "convert/messages.hpp"
#include "convert/model.hpp"
#include "convert/triangles.hpp"

namespace tolvaran::convert {

namespace {

using json = nlohmann::ordered_json;

constexpr int float_type = 5126;
constexpr int uint16_type = 5123;
constexpr int uint32_type = 5125;
constexpr int array_buffer = 34962;
constexpr int element_array_buffer = 34963;

// The large parts of a document (each mesh's polygons, the embedded
// buffer) are written straight as text, not built as JSON values first,
// which would cost tens of bytes a number: the document holds a
// placeholder string for each, and `spliced` puts the text in its place.
std::string placeholder(std::size_t k) { return "\x01splice " + std::to_string(k); }

void append_number(std::string& out, std::size_t v) {
    std::array<char, 24> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), v);
    out.append(digits.data(), result.ptr);
}

// A position as glTF's frame has it: z turned round (0 stays +0, not -0).
float gltf_coordinate(const object& o, std::size_t i) {
    return static_cast<float>(i % 3 == 2 ? -o.xyz[i] + 0.0 : o.xyz[i]);
}

// A buffer view's bytes: an object's positions, made from the model as
// they are written rather than held beside it, or bytes made already.
struct segment {
    const object* positions = nullptr;
    std::string bytes;
};

// The buffer's segments given to `put` in pieces, each segment at a
// multiple of 4 bytes from the buffer's start, each segment's bytes let go
// of once given.
template <typename put_fn>
void write_buffer(std::vector<segment>& segments, put_fn&& put) {
    std::size_t written = 0;
    const auto give = [&](std::string_view bytes) {
        put(bytes);
        written += bytes.size();
    };
    for (segment& piece : segments) {
        give(std::string_view("\0\0\0", (4 - written % 4) % 4));
        if (piece.positions != nullptr) {
            // Given a few thousand at a time, not one by one.
            std::string block;
            const std::size_t count = piece.positions->xyz.size();
            for (std::size_t i = 0; i < count; ++i) {
                store_f32_le(block, gltf_coordinate(*piece.positions, i));
                if (block.size() >= 16384 || i + 1 == count) {
                    give(block);
                    block.clear();
                }
            }
        } else {
            give(piece.bytes);
            std::string().swap(piece.bytes);
        }
    }
}

// Base64 of bytes given in pieces, appended to `out` as they come.
class base64_writer {
public:
    explicit base64_writer(std::string& out) : out_(out) {}
    void put(std::string_view bytes) {
        for (const char c : bytes) {
            group_ = (group_ << 8U) | static_cast<std::uint32_t>(static_cast<unsigned char>(c));
            if (++held_ == 3) {
                emit(3);
            }
        }
    }
    // The last group, padded with '='.
    void finish() {
        if (held_ > 0) {
            const std::size_t left = held_;
            for (std::size_t j = left; j < 3; ++j) {
                group_ <<= 8U;
            }
            emit(left);
        }
    }

private:
    void emit(std::size_t left) {
        constexpr std::string_view digits =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::size_t j = 0; j < 4; ++j) {
            out_.push_back(j <= left ? digits[(group_ >> (18 - 6 * j)) & 0x3FU] : '=');
        }
        group_ = 0;
        held_ = 0;
    }

    std::string& out_;
    std::uint32_t group_ = 0;
    std::size_t held_ = 0;
};

// A mesh's extras: each polygon's vertex indices and its glTF material.
void append_extras(std::string& out, const object& o,
                   const std::vector<std::uint32_t>& gltf_material_of) {
    out += '{';
    out += json(gltf::polygons_key).dump();
    out += ":[";
    for (std::size_t p = 0; p < o.polygon_count(); ++p) {
        out += p == 0 ? "[" : ",[";
        const std::size_t start = o.polygon_start[p];
        for (std::size_t i = 0; i < o.polygon_size(p); ++i) {
            if (i > 0) {
                out += ',';
            }
            append_number(out, o.indices[start + i]);
        }
        out += ']';
    }
    out += "],";
    out += json(gltf::materials_key).dump();
    out += ":[";
    for (std::size_t p = 0; p < o.polygon_count(); ++p) {
        if (p > 0) {
            out += ',';
        }
        append_number(out, gltf_material_of[o.polygon_material[p]]);
    }
    out += "]}";
}

struct built {
    json document;
    std::vector<segment> buffer;
    std::size_t buffer_size = 0;
    // Each placeholder's text, in order: a mesh's extras, made as they are
    // written (the text of them all is as large as the buffer), and its size.
    std::vector<const object*> extras;
    std::vector<std::size_t> extras_size;
    std::vector<std::uint32_t> gltf_material_of;  // of each model material
};

// The document's text appended to `out`, the extras made in their places.
void append_spliced(std::string& out, const std::string& dumped, const built& b) {
    std::size_t from = 0;
    for (std::size_t k = 0; k < b.extras.size(); ++k) {
        // A name holding the same characters is dumped with its backslash
        // doubled, so only the placeholder itself matches.
        const std::string pattern = json(placeholder(k)).dump();
        const std::size_t at = dumped.find(pattern, from);
        out.append(dumped, from, at - from);
        append_extras(out, *b.extras[k], b.gltf_material_of);
        from = at + pattern.size();
    }
    out += std::string_view(dumped).substr(from);
}

// The length append_spliced gives.
std::size_t spliced_size(const std::string& dumped, const built& b) {
    std::size_t size = dumped.size();
    for (std::size_t k = 0; k < b.extras.size(); ++k) {
        size = size - json(placeholder(k)).dump().size() + b.extras_size[k];
    }
    return size;
}

class gltf_builder {
public:
    gltf_builder(const scene& model, std::string file)
        : model_(model), file_(std::move(file)), gltf_material_of_(model.materials.size(), 0) {}

    built build() {
        json nodes = json::array();
        json meshes = json::array();
        for (const object& o : model_.objects) {
            json node = json::object();
            node["name"] = o.name;
            if (o.vertex_count() > 0) {
                node["mesh"] = meshes.size();
                meshes.push_back(mesh_of(o));
            }
            nodes.push_back(std::move(node));
        }
        json scene_nodes = json::array();
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            scene_nodes.push_back(i);
        }
        json doc = json::object();
        doc["asset"] = {{"version", "2.0"}, {"generator", "tolvaran-convert " TOLVARAN_VERSION}};
        doc["scene"] = 0;
        doc["scenes"] = json::array({json{{"nodes", std::move(scene_nodes)}}});
        doc["nodes"] = std::move(nodes);
        if (!meshes.empty()) {
            doc["meshes"] = std::move(meshes);
            if (!used_surfaces_.empty()) {
                doc["materials"] = materials();
            }
            doc["accessors"] = std::move(accessors_);
            doc["bufferViews"] = std::move(views_);
            doc["buffers"] = json::array({json{{"byteLength", buffer_size_}}});
        }
        return {std::move(doc),     std::move(buffer_),      buffer_size_,
                std::move(extras_), std::move(extras_size_), std::move(gltf_material_of_)};
    }

private:
    // The glTF material of a model material: one for each surface value,
    // as its name is the value's (two materials of one value would be read
    // back as one).
    std::uint32_t gltf_material(std::uint32_t m) {
        const std::uint16_t value = model_.materials[m].surface.value_or(0);
        const auto found = std::find(used_surfaces_.begin(), used_surfaces_.end(), value);
        if (found != used_surfaces_.end()) {
            return static_cast<std::uint32_t>(found - used_surfaces_.begin());
        }
        used_surfaces_.push_back(value);
        return static_cast<std::uint32_t>(used_surfaces_.size() - 1);
    }

    json materials() const {
        json out = json::array();
        for (const std::uint16_t value : used_surfaces_) {
            // The colour the page draws the value in, whatever colour the
            // material came with: the name says the value, and read again
            // it gives this colour, so a second conversion writes the same.
            const srgb_bytes bytes = surface_bytes(value);
            out.push_back({{"name", surface_material_name(value)},
                           {"pbrMetallicRoughness",
                            {{"baseColorFactor",
                              {gltf::linear_of_byte(bytes[0]), gltf::linear_of_byte(bytes[1]),
                               gltf::linear_of_byte(bytes[2]), 1.0}},
                             {"metallicFactor", 0.0}}}});
        }
        return out;
    }

    // A buffer view of `size` bytes at a multiple of 4, and its accessor.
    std::size_t add_accessor(segment bytes, std::size_t size, int target, json accessor) {
        buffer_size_ = (buffer_size_ + 3) / 4 * 4;
        views_.push_back({{"buffer", 0},
                          {"byteOffset", buffer_size_},
                          {"byteLength", size},
                          {"target", target}});
        buffer_size_ += size;
        buffer_.push_back(std::move(bytes));
        accessor["bufferView"] = views_.size() - 1;
        accessors_.push_back(std::move(accessor));
        return accessors_.size() - 1;
    }

    std::size_t add_indices(const std::vector<std::uint32_t>& indices, std::size_t vertices) {
        std::string bytes;
        const bool narrow = vertices <= 65535;
        for (const std::uint32_t v : indices) {
            bytes.push_back(static_cast<char>(v & 0xFFU));
            bytes.push_back(static_cast<char>((v >> 8U) & 0xFFU));
            if (!narrow) {
                bytes.push_back(static_cast<char>((v >> 16U) & 0xFFU));
                bytes.push_back(static_cast<char>((v >> 24U) & 0xFFU));
            }
        }
        const std::size_t size = bytes.size();
        return add_accessor({nullptr, std::move(bytes)}, size, element_array_buffer,
                            {{"componentType", narrow ? uint16_type : uint32_type},
                             {"count", indices.size()},
                             {"type", "SCALAR"}});
    }

    json mesh_of(const object& o) {
        std::array<float, 3> low{};
        std::array<float, 3> high{};
        for (std::size_t i = 0; i < o.xyz.size(); ++i) {
            const float value = gltf_coordinate(o, i);
            if (!std::isfinite(value)) {
                throw convert_error(
                    file_, "",
                    say(message::gltf_float32_overflow,
                        {{"name", o.name},
                         {"value", json(i % 3 == 2 ? -o.xyz[i] + 0.0 : o.xyz[i]).dump()}}));
            }
            const std::size_t axis = i % 3;
            if (i < 3 || value < low[axis]) {
                low[axis] = value;
            }
            if (i < 3 || value > high[axis]) {
                high[axis] = value;
            }
        }
        const std::size_t positions = add_accessor({&o, {}}, 4 * o.xyz.size(), array_buffer,
                                                   {{"componentType", float_type},
                                                    {"count", o.vertex_count()},
                                                    {"type", "VEC3"},
                                                    {"min", {low[0], low[1], low[2]}},
                                                    {"max", {high[0], high[1], high[2]}}});
        // Each material's triangles, in the order the polygons first use
        // it; a material whose polygons have no face gets their corners as
        // points, so that every material is some primitive's.
        std::vector<std::uint32_t> order;
        std::vector<std::vector<std::uint32_t>> triangles;
        std::vector<std::vector<std::uint32_t>> points;
        std::vector<std::vector<bool>> pointed;  // each material's points so far
        for (std::size_t p = 0; p < o.polygon_count(); ++p) {
            const std::uint32_t m = gltf_material(o.polygon_material[p]);
            gltf_material_of_[o.polygon_material[p]] = m;
            auto found = std::find(order.begin(), order.end(), m);
            if (found == order.end()) {
                order.push_back(m);
                triangles.emplace_back();
                points.emplace_back();
                pointed.emplace_back();
                found = order.end() - 1;
            }
            const auto k = static_cast<std::size_t>(found - order.begin());
            const std::span<const std::uint32_t> indices(o.indices.data() + o.polygon_start[p],
                                                         o.polygon_size(p));
            const std::vector<std::uint32_t> corners = gltf::faceable_corners(indices);
            if (corners.empty()) {
                pointed[k].resize(o.vertex_count(), false);
                for (const std::uint32_t v : indices) {
                    if (!pointed[k][v]) {
                        pointed[k][v] = true;
                        points[k].push_back(v);
                    }
                }
            } else {
                add_triangles(o, corners, triangles[k]);
            }
        }
        json primitives = json::array();
        for (std::size_t k = 0; k < order.size(); ++k) {
            json primitive = {{"attributes", {{"POSITION", positions}}}};
            if (!triangles[k].empty()) {
                primitive["indices"] = add_indices(triangles[k], o.vertex_count());
            } else {
                primitive["indices"] = add_indices(points[k], o.vertex_count());
                primitive["mode"] = 0;
            }
            primitive["material"] = order[k];
            primitives.push_back(std::move(primitive));
        }
        if (primitives.empty()) {
            // No polygons: the vertices alone, as points.
            primitives.push_back({{"attributes", {{"POSITION", positions}}}, {"mode", 0}});
        }
        json mesh = json::object();
        mesh["name"] = o.name;
        mesh["primitives"] = std::move(primitives);
        mesh["extras"] = placeholder(extras_.size());
        // Only its size is kept now.
        text_.clear();
        append_extras(text_, o, gltf_material_of_);
        extras_.push_back(&o);
        extras_size_.push_back(text_.size());
        return mesh;
    }

    // The corners' triangles (the converter's triangulation, on a polygon
    // of the corners alone), as the object's vertex indices.
    void add_triangles(const object& o, const std::vector<std::uint32_t>& corners,
                       std::vector<std::uint32_t>& out) {
        scratch_.xyz.clear();
        scratch_.indices.clear();
        scratch_.polygon_start.assign(1, 0);
        scratch_.polygon_material.clear();
        for (std::uint32_t k = 0; k < corners.size(); ++k) {
            const std::size_t v = corners[k];
            scratch_.add_vertex(o.xyz[3 * v], o.xyz[3 * v + 1], o.xyz[3 * v + 2]);
            scratch_.indices.push_back(k);
        }
        scratch_.end_polygon(0);
        triangles_.clear();
        triangulate(scratch_, 0, triangles_);
        for (const auto& t : triangles_) {
            out.insert(out.end(), {corners[t[0]], corners[t[1]], corners[t[2]]});
        }
    }

    const scene& model_;
    std::string file_;  // the output's name, for an error
    object scratch_;
    std::vector<std::array<std::uint32_t, 3>> triangles_;
    std::vector<std::uint16_t> used_surfaces_;
    std::vector<std::uint32_t> gltf_material_of_;
    std::string text_;  // a mesh's extras, to measure them
    std::vector<const object*> extras_;
    std::vector<std::size_t> extras_size_;
    json accessors_ = json::array();
    json views_ = json::array();
    std::vector<segment> buffer_;
    std::size_t buffer_size_ = 0;
};

}  // namespace

written write_gltf(const scene& model, const write_options& options) {
    built b = gltf_builder(model, options.file).build();
    constexpr std::string_view uri_start = "\"data:application/octet-stream;base64,";
    if (!b.document.contains("buffers")) {
        const std::string dumped = b.document.dump();
        std::string out;
        out.reserve(spliced_size(dumped, b) + 1);
        append_spliced(out, dumped, b);
        return {std::move(out) + "\n", {}};
    }
    // The buffer's text is written straight into the output, where its
    // placeholder is (the document's last: "buffers" is its last member).
    b.document["buffers"][0]["uri"] = placeholder(b.extras.size());
    const std::string dumped = b.document.dump();
    const std::string pattern = json(placeholder(b.extras.size())).dump();
    const std::size_t at = dumped.find(pattern);
    std::string out;
    out.reserve(spliced_size(dumped, b) - pattern.size() + uri_start.size() +
                (b.buffer_size + 2) / 3 * 4 + 2);
    append_spliced(out, dumped.substr(0, at), b);
    out += uri_start;
    base64_writer encoded(out);
    write_buffer(b.buffer, [&](std::string_view bytes) { encoded.put(bytes); });
    encoded.finish();
    out += '"';
    out += std::string_view(dumped).substr(at + pattern.size());
    out += '\n';
    return {std::move(out), {}};
}

written write_glb(const scene& model, const write_options& options) {
    built b = gltf_builder(model, options.file).build();
    const std::string dumped = b.document.dump();
    const std::size_t text_size = (spliced_size(dumped, b) + 3) / 4 * 4;
    const std::size_t binary_size = (b.buffer_size + 3) / 4 * 4;
    const bool has_binary = binary_size > 0;
    const std::size_t length = 12 + 8 + text_size + (has_binary ? 8 + binary_size : 0);
    // Made once at its length: the JSON's large parts and the buffer's
    // segments go in one by one and are let go of as they do.
    std::string out;
    out.reserve(length);
    store_u32_le(out, gltf::glb_magic);
    store_u32_le(out, 2);
    store_u32_le(out, static_cast<std::uint32_t>(length));
    store_u32_le(out, static_cast<std::uint32_t>(text_size));
    store_u32_le(out, gltf::json_chunk);
    append_spliced(out, dumped, b);
    while (out.size() % 4 != 0) {
        out.push_back(' ');
    }
    if (has_binary) {
        store_u32_le(out, static_cast<std::uint32_t>(binary_size));
        store_u32_le(out, gltf::bin_chunk);
        write_buffer(b.buffer, [&](std::string_view bytes) { out += bytes; });
        while (out.size() % 4 != 0) {
            out.push_back('\0');
        }
    }
    return {std::move(out), {}};
}

}  // namespace tolvaran::convert
