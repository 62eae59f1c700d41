// glTF 2.0 and GLB: the default scene's nodes (all root nodes when the file
// has no scene), each mesh instance an object, in the PLG frame.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "convert/binary.hpp"
#include "convert/colour.hpp"
#include "convert/gltf_shared.hpp"
#include "convert/messages.hpp"
#include "convert/model.hpp"
#include "convert/text.hpp"

namespace tolvaran::convert {

namespace {

using json = nlohmann::json;
using pointer = std::string;

// JSON nested deeper than this is refused before it is built: no glTF
// needs it, and a hostile file could nest without end.
constexpr int deepest_json = 64;

// What the reader may keep for each byte of input: see document's budget.
constexpr std::uint64_t values_per_byte = 4;

// Extensions that a reader may ignore even when required: they change
// materials, textures or how numbers are stored (quantized positions are
// read as any component type is), not which triangles there are.
constexpr std::array harmless_extensions{
    std::string_view{"KHR_mesh_quantization"}, std::string_view{"KHR_texture_transform"},
    std::string_view{"KHR_texture_basisu"}, std::string_view{"EXT_texture_webp"},
    std::string_view{"KHR_materials_"}};
// These hold the geometry in a packed form that nothing here unpacks. check_extensions refuses a
// file that requires one; read_primitive refuses a primitive that uses one and has no POSITION.
constexpr std::array compression_extensions{std::string_view{"KHR_draco_mesh_compression"},
                                            std::string_view{"EXT_meshopt_compression"}};

// A 3 x 4 affine transform, column-major like glTF's matrix without its
// last row: x' = m[0] x + m[3] y + m[6] z + m[9].
using affine = std::array<double, 12>;
// The three unit columns, then a translation of zero.
constexpr affine identity{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// The transform that applies `b` first and `a` after it, so a parent goes on the left and its
// child on the right.
affine compose(const affine& a, const affine& b) {
    affine out{};
    for (std::size_t column = 0; column < 4; ++column) {
        for (std::size_t row = 0; row < 3; ++row) {
            double sum = 0;
            for (std::size_t k = 0; k < 3; ++k) {
                sum += a[3 * k + row] * b[3 * column + k];
            }
            // The fourth column of `b` is a point, so it also takes the translation of `a`; the
            // other three are directions and don't. If `a` moves by 5 along x and `b` by 2, the
            // result moves by 7.
            if (column == 3) {
                sum += a[9 + row];
            }
            out[3 * column + row] = sum;
        }
    }
    return out;
}

// Of the 3 x 3 part only, as translation can't mirror. A negative result means the transform turns
// shapes into their mirror image: a scale of (-1, 1, 1) gives -1.
double determinant(const affine& m) {
    return m[0] * (m[4] * m[8] - m[7] * m[5]) - m[3] * (m[1] * m[8] - m[7] * m[2]) +
           m[6] * (m[1] * m[5] - m[4] * m[2]);
}

// How to read one number of an accessor: the code is the file's componentType and the size is in
// bytes.
struct component_type {
    int code;
    std::size_t size;
    bool is_signed;
    bool is_float;
};
// Looked up by find_component; a code that isn't listed here is refused.
constexpr std::array component_types{
    component_type{5120, 1, true, false},  component_type{5121, 1, false, false},
    component_type{5122, 2, true, false},  component_type{5123, 2, false, false},
    component_type{5125, 4, false, false}, component_type{5126, 4, false, true}};

struct element_type {
    std::string_view name;
    std::size_t components;
};
// How many components each accessor type has per element. Names match exactly, with their
// capitals.
constexpr std::array element_types{element_type{"SCALAR", 1}, element_type{"VEC2", 2},
                                   element_type{"VEC3", 3},   element_type{"VEC4", 4},
                                   element_type{"MAT2", 4},   element_type{"MAT3", 9},
                                   element_type{"MAT4", 16}};

// A component at p, as a double; normalized integers to [0, 1] or [-1, 1].
double load_component(const unsigned char* p, const component_type& type, bool normalized) {
    // Put together byte by byte, lowest first, so the address needs no alignment and the byte
    // order of the machine doesn't matter.
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < type.size; ++i) {
        bits |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    }
    if (type.is_float) {
        // Copies the bit pattern into a float; a cast would convert the integer's value instead.
        // Floats leave here, so `normalized` has no effect on them.
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return static_cast<double>(value);
    }
    double value = 0;
    if (type.is_signed) {
        // Extends the sign from the type's top bit. For the byte 0xFE: 254 xor 128 is 126, and 126
        // - 128 is -2.
        const std::uint32_t sign = 1U << (8 * type.size - 1);
        value = static_cast<double>(static_cast<std::int64_t>(bits ^ sign) -
                                    static_cast<std::int64_t>(sign));
    } else {
        value = static_cast<double>(bits);
    }
    if (!normalized) {
        return value;
    }
    const double largest = type.size == 1   ? (type.is_signed ? 127.0 : 255.0)
                           : type.size == 2 ? (type.is_signed ? 32767.0 : 65535.0)
                                            : 4294967295.0;
    // The signed range reaches one further below zero than above: -128 / 127 is about -1.008 and
    // is held at -1.
    return std::max(value / largest, -1.0);
}

// Builds the JSON pointer that error messages show: at("/nodes", 3) gives "/nodes/3".
std::string at(const pointer& base, std::string_view key) { return base + "/" + std::string(key); }
std::string at(const pointer& base, std::size_t index) {
    return base + "/" + std::to_string(index);
}

// An accessor's numbers, one element after another: component c of element e is at e * components
// + c.
struct accessor_values {
    std::size_t count = 0;
    std::size_t components = 0;
    std::vector<double> values;
};

// One primitive's triangles or polygons before they join their object.
struct mesh_part {
    // Parts with the same accessor share one set of vertices in add_instance, so this number
    // decides whether two parts are joined.
    std::size_t position_accessor = 0;
    std::uint32_t material = 0;  // the scene's
    // Starts with a 0, so there is one entry more than there are polygons, and polygon p covers
    // the indices from entry p up to entry p + 1.
    std::vector<std::uint32_t> polygon_start{0};
    std::vector<std::uint32_t> indices;  // into the part's own positions
};

// Reads one parsed file into a scene. It keeps references to the JSON, the context and the notes,
// which must outlive it. Buffers are loaded once at the start, while positions and materials are
// read on first use and kept for later instances. Whatever grows with the file's counts is charged
// to one shared budget.
class document {
public:
    // The budget starts from the size of the input: 1000 bytes give 4 * 1000 + 4194304 = 4198304
    // values. load_buffers raises it for the bytes it loads.
    document(const json& root, const read_context& context, diagnostics& notes,
             std::optional<std::string_view> glb_binary, std::size_t input_bytes)
        : root_(root), context_(context), notes_(notes), glb_binary_(glb_binary) {
        // Every value the reader keeps (a coordinate, an index) costs 8 bytes
        // at most. A file may make 4 of them for each of its bytes (a float
        // is 4 bytes, so a mesh used by a few nodes), and a small file 4
        // million, before it is refused as larger than it can hold: memory
        // stays within some 40 bytes a byte of input, so a hostile file
        // cannot ask for more than its size justifies (instances of a mesh
        // without a buffer view, a count of billions).
        budget_ =
            values_per_byte * static_cast<std::uint64_t>(input_bytes) + (std::uint64_t{1} << 22U);
    }

    scene read() {
        // First, so that a file needing an unsupported extension is refused under that name and
        // not for some odd value met later.
        check_extensions();
        // Before any accessor is read: view_elements looks the bytes up in buffers_.
        load_buffers();
        const std::vector<std::size_t> roots = scene_roots();
        // Must pass before the walk below, which has no test of its own for cycles and would go on
        // pushing nodes.
        check_node_graph();
        scene model;
        // One empty slot per glTF material, filled by material_of on first use. A material that no
        // face uses is never added to the scene.
        materials_.assign(array_size("materials"), std::nullopt);
        // A node still to visit, with the world transform of its parent.
        struct pending {
            std::size_t node;
            affine parent;
        };
        std::vector<pending> stack;
        // Pushed in reverse, because the stack gives back the last one first: roots 0 1 2 are
        // visited as 0, 1, 2.
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
            stack.push_back({*it, identity});
        }
        // A file can hold meshes and no nodes to place them. Each mesh is then taken once, where
        // it stands.
        if (!root_.contains("nodes") && roots.empty()) {
            for (std::size_t m = 0; m < array_size("meshes"); ++m) {
                add_instance(model, m, identity, mesh_name(m, std::nullopt));
            }
        }
        // Walks depth first with its own stack, so a long chain of nodes can't exhaust the call
        // stack.
        while (!stack.empty()) {
            const pending next = stack.back();
            stack.pop_back();
            const pointer where = at("/nodes", next.node);
            const json& node = element("nodes", next.node);
            // The local transform applies first, then the parent's, which already holds all the
            // ones above it.
            const affine world = compose(next.parent, local_transform(node, where));
            if (node.contains("mesh")) {
                const std::size_t m = reference(node, "mesh", where, "meshes");
                add_instance(model, m, world, mesh_name(m, string_member(node, "name", where)));
            }
            if (node.contains("children")) {
                const json& children = array_member(node, "children", where);
                // Counts down so that the first child ends on top and is visited next. Testing
                // before the decrement keeps the unsigned counter from wrapping and lets an empty
                // list pass.
                for (std::size_t c = children.size(); c-- > 0;) {
                    stack.push_back(
                        {index_value(children[c], at(at(where, "children"), c), "nodes"), world});
                }
            }
        }
        return model;
    }

private:
    // Every refusal in this class goes through here with the place in the file. It never returns,
    // so code after a failed check may rely on what was checked.
    [[noreturn]] void fail(const pointer& where, std::string reason) const {
        throw convert_error(context_.file, where, std::move(reason));
    }

    void spend(std::uint64_t values, const pointer& where) {
        // Compared before subtracting, so the unsigned budget can't wrap round to a huge one.
        if (values > budget_) {
            fail(where, say(message::gltf_too_many_values, {{"count", std::to_string(values)}}));
        }
        budget_ -= values;
    }

    // An absent array counts as empty, so index_value refuses every reference into it. A member of
    // another kind is an error.
    std::size_t array_size(const char* key) const {
        if (!root_.contains(key)) {
            return 0;
        }
        const json& array = root_[key];
        if (!array.is_array()) {
            // Appended, not summed: g++ 12 at -O3 warns of an overlap in
            // the sum on aarch64.
            std::string where = "/";
            where += key;
            fail(where, say(message::gltf_not_an_array));
        }
        return array.size();
    }

    // Does no checking: `index` must be below array_size(key), or come from index_value or
    // reference.
    const json& element(const char* key, std::size_t index) const { return root_[key][index]; }

    const json& array_member(const json& object, const char* key, const pointer& where) const {
        // at() throws the JSON library's own exception when the key is missing, such as a mesh
        // without primitives; read_document turns that into a convert_error.
        const json& value = object.at(key);
        if (!value.is_array()) {
            fail(at(where, key), say(message::gltf_not_an_array));
        }
        return value;
    }

    // A value of the wrong kind is treated as absent instead of refused. That suits names, which
    // have a fallback; read_accessor refuses an absent type itself.
    static std::optional<std::string> string_member(const json& object, const char* key,
                                                    const pointer& /*where*/) {
        if (!object.is_object() || !object.contains(key) || !object[key].is_string()) {
            return std::nullopt;
        }
        return object[key].get<std::string>();
    }

    std::uint64_t unsigned_value(const json& value, const pointer& where) const {
        // The parser stores a whole number without a sign as unsigned, so -1 and 3.0 are both
        // refused here.
        if (!value.is_number_unsigned()) {
            fail(where, say(message::gltf_not_a_count));
        }
        return value.get<std::uint64_t>();
    }

    std::uint64_t unsigned_member(const json& object, const char* key, const pointer& where,
                                  std::optional<std::uint64_t> fallback = std::nullopt) const {
        // Without a fallback the member is required. A value that isn't an object contains no
        // keys, so it ends here too and is reported as missing the key.
        if (!object.contains(key)) {
            if (!fallback) {
                fail(where, say(message::gltf_missing, {{"key", key}}));
            }
            return *fallback;
        }
        return unsigned_value(object[key], at(where, key));
    }

    // Checks that a value is an index into the root array `into`. Once it returns, element(into,
    // index) may be called.
    std::size_t index_value(const json& value, const pointer& where, const char* into) const {
        const std::uint64_t index = unsigned_value(value, where);
        const std::size_t count = array_size(into);
        if (index >= count) {
            fail(where, say(message::gltf_past_the_end, {{"index", std::to_string(index)},
                                                         {"count", std::to_string(count)},
                                                         {"array", into}}));
        }
        return static_cast<std::size_t>(index);
    }

    // As index_value, for a member that must be there.
    std::size_t reference(const json& object, const char* key, const pointer& where,
                          const char* into) const {
        if (!object.is_object() || !object.contains(key)) {
            fail(where, say(message::gltf_missing, {{"key", key}}));
        }
        return index_value(object[key], at(where, key), into);
    }

    // Looks only at what the file requires. Extensions it merely uses are passed over here, as
    // glTF lets a reader do.
    void check_extensions() const {
        if (!root_.contains("extensionsRequired")) {
            return;
        }
        const json& required = array_member(root_, "extensionsRequired", "");
        for (std::size_t i = 0; i < required.size(); ++i) {
            const pointer where = at("/extensionsRequired", i);
            if (!required[i].is_string()) {
                fail(where, say(message::gltf_not_a_string));
            }
            const auto name = required[i].get<std::string>();
            if (std::find(compression_extensions.begin(), compression_extensions.end(), name) !=
                compression_extensions.end()) {
                fail(where, say(message::gltf_compressed_file, {{"extension", name}}));
            }
            const bool harmless = std::any_of(
                harmless_extensions.begin(), harmless_extensions.end(), [&](std::string_view h) {
                    // An entry ending in an underscore stands for a family: "KHR_materials_"
                    // covers "KHR_materials_unlit". The others must match whole.
                    return h.back() == '_' ? name.starts_with(h) : name == h;
                });
            if (!harmless) {
                fail(where, say(message::gltf_unknown_extension, {{"extension", name}}));
            }
        }
    }

    // A relative URI as a path beside the file: percent escapes decoded,
    // and refused when it names a network address, an absolute path or a
    // place outside the file's folder.
    std::string beside_path(const std::string& uri, const pointer& where) const {
        const std::size_t colon = uri.find(':');
        // A colon before any slash, question mark or hash ends a scheme, as in "https:". In
        // "a/b:c" the slash comes first, so that one passes here and is refused further down for
        // its colon.
        if (colon != std::string::npos && uri.find_first_of("/?#") > colon) {
            fail(where, say(message::gltf_network_uri, {{"uri", uri}}));
        }
        std::string path;
        for (std::size_t i = 0; i < uri.size(); ++i) {
            // "my%20mesh.bin" becomes "my mesh.bin". A percent sign without two hex digits after
            // it is kept as it stands.
            if (uri[i] == '%' && i + 2 < uri.size() &&
                std::isxdigit(static_cast<unsigned char>(uri[i + 1])) != 0 &&
                std::isxdigit(static_cast<unsigned char>(uri[i + 2])) != 0) {
                path.push_back(static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else if (uri[i] == '?' || uri[i] == '#') {
                // A query or fragment is not part of the file's name. The test looks at the raw
                // URI, so an escaped %3F still puts a question mark in the path.
                break;
            } else {
                path.push_back(uri[i]);
            }
        }
        // Tested after decoding, so that %2F, %3A and %00 are seen as the slash, colon and null
        // they stand for.
        if (path.empty() || path.front() == '/' || path.front() == '\\' ||
            path.find('\0') != std::string::npos || path.find(':') != std::string::npos) {
            fail(where, say(message::gltf_not_beside, {{"uri", uri}}));
        }
        std::size_t start = 0;
        // Takes the path piece by piece between slashes of either kind and refuses any piece that
        // is exactly "..". So "a/../b" is refused although it would stay inside, while "..a"
        // passes.
        while (start <= path.size()) {
            const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
            if (path.compare(start, end - start, "..") == 0 && end - start == 2) {
                fail(where, say(message::gltf_leaves_folder, {{"uri", uri}}));
            }
            start = end + 1;
        }
        return path;
    }

    std::string data_uri(const std::string& uri, const pointer& where) const {
        const std::size_t comma = uri.find(',');
        // "data:" and ";base64" take 12 characters together, so the comma can't come sooner, and
        // the comparison can't start before the text does.
        if (comma == std::string::npos || comma < 12 || uri.compare(comma - 7, 7, ";base64") != 0) {
            fail(where, say(message::gltf_data_not_base64));
        }
        std::string bytes;
        // Four characters carry three bytes, so the string doesn't have to grow on the way.
        bytes.reserve((uri.size() - comma) / 4 * 3);
        std::uint32_t group = 0;
        int bits = 0;
        std::size_t padding = 0;
        for (std::size_t i = comma + 1; i < uri.size(); ++i) {
            const char c = uri[i];
            int value = -1;
            if (c >= 'A' && c <= 'Z') {
                value = c - 'A';
            } else if (c >= 'a' && c <= 'z') {
                value = c - 'a' + 26;
            } else if (c >= '0' && c <= '9') {
                value = c - '0' + 52;
            } else if (c == '+') {
                value = 62;
            } else if (c == '/') {
                // Padding counts only in the last two places. Anywhere else "=" keeps the value -1
                // and is refused, like a space or a line break.
                value = 63;
            } else if (c == '=' && i + 2 >= uri.size()) {
                ++padding;
                continue;
            }
            // The second test refuses a digit that comes after padding has begun.
            if (value < 0 || padding > 0) {
                fail(where, say(message::gltf_base64_character, {{"at", std::to_string(i)}}));
            }
            // Each character brings 6 bits, and a byte is taken off the top as soon as 8 are
            // there. For "TW", 19 and 22 make 12 bits, 1238; shifted right by 4 that is 77, the
            // letter M, and 4 bits wait. Older bits run off the top of `group` and are masked
            // away.
            group = (group << 6U) | static_cast<std::uint32_t>(value);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                bytes.push_back(static_cast<char>((group >> static_cast<unsigned>(bits)) & 0xFFU));
            }
        }
        // Fewer than 8 bits can be left over here, and they are dropped.
        return bytes;
    }

    // Fills buffers_ in file order, so that a buffer's index in the JSON is its index there.
    void load_buffers() {
        const std::size_t count = array_size("buffers");
        for (std::size_t b = 0; b < count; ++b) {
            const pointer where = at("/buffers", b);
            const json& buffer = element("buffers", b);
            if (!buffer.is_object()) {
                fail(where, say(message::gltf_not_an_object));
            }
            const std::uint64_t length = unsigned_member(buffer, "byteLength", where);
            // A GLB's binary chunk is read where it lies in the input; any
            // other buffer's bytes are kept here.
            std::string_view bytes;
            if (buffer.contains("uri")) {
                if (!buffer["uri"].is_string()) {
                    fail(at(where, "uri"), say(message::gltf_not_a_string));
                }
                const auto uri = buffer["uri"].get<std::string>();
                if (uri.starts_with("data:")) {
                    bytes = owned_.emplace_back(data_uri(uri, at(where, "uri")));
                } else {
                    const std::string path = beside_path(uri, at(where, "uri"));
                    // With no function to fetch files beside the input, only data URIs and a GLB's
                    // own chunk can be read.
                    if (!context_.beside) {
                        fail(at(where, "uri"),
                             say(message::gltf_buffer_beside_standard_input, {{"path", path}}));
                    }
                    bytes = owned_.emplace_back(context_.beside(path));
                }
            } else if (b == 0 && glb_binary_) {
                // Only the first buffer may go without a uri, and only when the input came with a
                // binary chunk.
                bytes = *glb_binary_;
            } else {
                fail(where,
                     say(glb_binary_ || b != 0 ? message::gltf_buffer_without_uri
                                               : message::gltf_buffer_without_uri_outside_glb));
            }
            // More bytes than declared are accepted, as a GLB chunk may be padded at its end;
            // fewer are not.
            if (bytes.size() < length) {
                fail(where,
                     say(message::gltf_buffer_short, {{"length", std::to_string(length)},
                                                      {"size", std::to_string(bytes.size())}}));
            }
            // Raises the budget for the bytes loaded, since the input size alone says nothing of a
            // large file beside a small JSON: 1 MB more allows 4 million values more.
            budget_ += values_per_byte * static_cast<std::uint64_t>(bytes.size());
            // Cut to the declared length, so that the checks on buffer views hold against what the
            // file states.
            buffers_.push_back(bytes.substr(0, static_cast<std::size_t>(length)));
        }
    }

    // Gives the nodes to start from: those of the scene named by "scene", else of the first scene,
    // else the nodes that have no parent.
    std::vector<std::size_t> scene_roots() const {
        const std::size_t scenes = array_size("scenes");
        std::vector<std::size_t> roots;
        if (scenes == 0) {
            // No scene: every node that is no node's child.
            const std::size_t nodes = array_size("nodes");
            std::vector<bool> is_child(nodes, false);
            for (std::size_t n = 0; n < nodes; ++n) {
                const json& node = element("nodes", n);
                if (node.is_object() && node.contains("children")) {
                    const pointer where = at("/nodes", n);
                    const json& children = array_member(node, "children", where);
                    for (std::size_t c = 0; c < children.size(); ++c) {
                        is_child[index_value(children[c], at(at(where, "children"), c), "nodes")] =
                            true;
                    }
                }
            }
            for (std::size_t n = 0; n < nodes; ++n) {
                // Nodes on a cycle are all children, so they give no root. check_node_graph runs
                // next and refuses them, so they aren't lost in silence.
                if (!is_child[n]) {
                    roots.push_back(n);
                }
            }
            return roots;
        }
        const std::size_t chosen =
            root_.contains("scene") ? index_value(root_["scene"], "/scene", "scenes") : 0;
        const pointer where = at("/scenes", chosen);
        const json& chosen_scene = element("scenes", chosen);
        if (!chosen_scene.is_object()) {
            fail(where, say(message::gltf_not_an_object));
        }
        // A scene may list no nodes; it then has no roots.
        if (chosen_scene.contains("nodes")) {
            const json& nodes = array_member(chosen_scene, "nodes", where);
            for (std::size_t i = 0; i < nodes.size(); ++i) {
                roots.push_back(index_value(nodes[i], at(at(where, "nodes"), i), "nodes"));
            }
        }
        return roots;
    }

    // The nodes must make a forest: no node a child of two, and no cycle.
    void check_node_graph() const {
        const std::size_t nodes = array_size("nodes");
        // The value `nodes`, one past the last index, stands for having no parent.
        std::vector<std::size_t> parent(nodes, nodes);
        for (std::size_t n = 0; n < nodes; ++n) {
            const pointer where = at("/nodes", n);
            const json& node = element("nodes", n);
            if (!node.is_object()) {
                fail(where, say(message::gltf_not_an_object));
            }
            if (!node.contains("children")) {
                continue;
            }
            const json& children = array_member(node, "children", where);
            for (std::size_t c = 0; c < children.size(); ++c) {
                const pointer child_at = at(at(where, "children"), c);
                const std::size_t child = index_value(children[c], child_at, "nodes");
                // Also catches a child listed twice by the same node, since its parent is set the
                // first time.
                if (parent[child] != nodes) {
                    fail(child_at, say(message::gltf_two_parents,
                                       {{"child", std::to_string(child)},
                                        {"parent", std::to_string(parent[child])}}));
                }
                parent[child] = n;
            }
        }
        // Each node has one parent at most, so a walk up from any node ends
        // at a root unless it runs into a cycle; a node seen on an earlier
        // walk is known to end well.
        std::vector<std::uint8_t> state(nodes, 0);  // 0 unseen, 1 on this walk, 2 ends well
        for (std::size_t n = 0; n < nodes; ++n) {
            std::size_t at_node = n;
            // Climbs until it passes a root or meets a node with a known state. Each node leaves
            // state 0 once, so all the walks together take time in line with the number of nodes.
            while (at_node != nodes && state[at_node] == 0) {
                state[at_node] = 1;
                at_node = parent[at_node];
            }
            // Stopping at a node of this same walk means the climb came round to it. With 0 a
            // child of 1 and 1 a child of 0, the walk from 0 marks both and meets 0 again.
            if (at_node != nodes && state[at_node] == 1) {
                fail(at("/nodes", at_node),
                     say(message::gltf_cycle, {{"node", std::to_string(at_node)}}));
            }
            // Climbs the same path once more to mark it as ending well, so that later walks can
            // stop there.
            for (at_node = n; at_node != nodes && state[at_node] == 1; at_node = parent[at_node]) {
                state[at_node] = 2;
            }
        }
    }

    // Reads a member that must hold exactly `count` numbers. Whole numbers are accepted and become
    // doubles.
    std::vector<double> numbers(const json& object, const char* key, const pointer& where,
                                std::size_t count) const {
        const json& array = array_member(object, key, where);
        if (array.size() != count) {
            fail(at(where, key),
                 say(message::gltf_not_numbers, {{"count", std::to_string(count)}}));
        }
        std::vector<double> out;
        for (std::size_t i = 0; i < count; ++i) {
            if (!array[i].is_number()) {
                fail(at(at(where, key), i), say(message::gltf_not_a_number));
            }
            out.push_back(array[i].get<double>());
        }
        return out;
    }

    affine local_transform(const json& node, const pointer& where) const {
        // A matrix settles the transform alone: rotation, scale and translation are not looked at
        // when there is one.
        if (node.contains("matrix")) {
            const std::vector<double> m = numbers(node, "matrix", where, 16);
            // The matrix is stored by columns, so entries 3, 7, 11 and 15 are its last row. That
            // must be 0 0 0 1, because `affine` has no room for any other.
            if (m[3] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) {
                fail(at(where, "matrix"), say(message::gltf_not_affine));
            }
            return {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10], m[12], m[13], m[14]};
        }
        affine out = identity;
        if (node.contains("rotation")) {
            // Stored as x, y, z, w, and used as a unit quaternion without being normalized. A
            // quarter turn about z, with z and w both about 0.7071, gives the first column (0, 1,
            // 0): x turns into y.
            const std::vector<double> q = numbers(node, "rotation", where, 4);
            const double x = q[0];
            const double y = q[1];
            const double z = q[2];
            const double w = q[3];
            out = {1 - 2 * (y * y + z * z),
                   2 * (x * y + z * w),
                   2 * (x * z - y * w),
                   2 * (x * y - z * w),
                   1 - 2 * (x * x + z * z),
                   2 * (y * z + x * w),
                   2 * (x * z + y * w),
                   2 * (y * z - x * w),
                   1 - 2 * (x * x + y * y),
                   0,
                   0,
                   0};
        }
        // Multiplying whole columns scales before the rotation is applied, as glTF orders it.
        if (node.contains("scale")) {
            const std::vector<double> s = numbers(node, "scale", where, 3);
            for (std::size_t column = 0; column < 3; ++column) {
                for (std::size_t row = 0; row < 3; ++row) {
                    out[3 * column + row] *= s[column];
                }
            }
        }
        // Set last, since the rotation above overwrites all twelve numbers. The translation is
        // neither turned nor scaled.
        if (node.contains("translation")) {
            const std::vector<double> t = numbers(node, "translation", where, 3);
            out[9] = t[0];
            out[10] = t[1];
            out[11] = t[2];
        }
        return out;
    }

    // The node's name goes first, then the mesh's, then one made from its index, such as "mesh_3".
    // An empty name counts as none. Nothing here makes names unique, so two nodes without names
    // give the same one for a shared mesh.
    std::string mesh_name(std::size_t mesh, std::optional<std::string> node_name) const {
        if (node_name && !node_name->empty()) {
            return *node_name;
        }
        if (auto name = string_member(element("meshes", mesh), "name", "");
            name && !name->empty()) {
            return *name;
        }
        return "mesh_" + std::to_string(mesh);
    }

    static const component_type* find_component(std::uint64_t code) {
        for (const component_type& t : component_types) {
            // Compared in 64 bits, so a huge code in the file can't be cut down to one in the
            // table.
            if (static_cast<std::uint64_t>(t.code) == code) {
                return &t;
            }
        }
        return nullptr;
    }

    // Where `count` elements of `element_size` bytes lie in a buffer view,
    // `offset` bytes in: the view's bytes and stride, checked to hold them.
    struct view_span {
        // Points into a loaded buffer and carries no length: only the `count` elements that were
        // checked may be read through it.
        const unsigned char* bytes;
        std::uint64_t stride;
    };
    view_span view_elements(std::size_t view_index, std::uint64_t offset, std::uint64_t count,
                            std::uint64_t element_size, const pointer& where,
                            bool may_stride) const {
        const pointer view_at = at("/bufferViews", view_index);
        const json& view = element("bufferViews", view_index);
        if (!view.is_object()) {
            fail(view_at, say(message::gltf_not_an_object));
        }
        const std::size_t buffer = reference(view, "buffer", view_at, "buffers");
        const std::uint64_t view_offset = unsigned_member(view, "byteOffset", view_at, 0);
        const std::uint64_t view_length = unsigned_member(view, "byteLength", view_at);
        const std::uint64_t buffer_length = buffers_[buffer].size();
        // Subtracts instead of adding offset and length, as the sum of two numbers from the file
        // could wrap and pass.
        if (view_offset > buffer_length || view_length > buffer_length - view_offset) {
            fail(view_at,
                 say(message::gltf_view_past_buffer, {{"length", std::to_string(view_length)},
                                                      {"offset", std::to_string(view_offset)},
                                                      {"buffer", std::to_string(buffer)},
                                                      {"size", std::to_string(buffer_length)}}));
        }
        // Without a stride the elements lie end to end. The last one needs only its own size: 10
        // elements of 12 bytes at stride 16 take 16 * 9 + 12 = 156 bytes.
        std::uint64_t stride = element_size;
        if (view.contains("byteStride") && may_stride) {
            stride = unsigned_member(view, "byteStride", view_at);
            // A smaller stride would make elements overlap; 252 is the most glTF allows. It also
            // keeps the product in the check below small.
            if (stride < element_size || stride > 252) {
                fail(at(view_at, "byteStride"),
                     say(message::gltf_stride, {{"stride", std::to_string(stride)},
                                                {"size", std::to_string(element_size)}}));
            }
        }
        // Each element needs a byte of its own at least, so a count beyond
        // the view's length is refused before any product is formed.
        if (offset > view_length || count > view_length ||
            (count > 0 && stride * (count - 1) + element_size > view_length - offset)) {
            fail(where,
                 say(message::gltf_elements_past_view, {{"count", std::to_string(count)},
                                                        {"size", std::to_string(element_size)},
                                                        {"stride", std::to_string(stride)},
                                                        {"offset", std::to_string(offset)},
                                                        {"view", std::to_string(view_index)},
                                                        {"length", std::to_string(view_length)}}));
        }
        const auto* base = reinterpret_cast<const unsigned char*>(buffers_[buffer].data());
        return {base + view_offset + offset, stride};
    }

    // Reads a whole accessor as doubles, from its view or as zeros, and then lays any sparse
    // values over them. Nothing is kept between calls, so each call spends from the budget again;
    // positions() keeps what it reads for that reason.
    accessor_values read_accessor(std::size_t index) {
        const pointer where = at("/accessors", index);
        const json& accessor = element("accessors", index);
        if (!accessor.is_object()) {
            fail(where, say(message::gltf_not_an_object));
        }
        const component_type* type =
            find_component(unsigned_member(accessor, "componentType", where));
        if (type == nullptr) {
            fail(at(where, "componentType"), say(message::gltf_component_type));
        }
        const auto element_name = string_member(accessor, "type", where);
        // An accessor with no type compares unequal to every name, so it meets the same refusal as
        // an unknown type.
        const auto* const kind =
            std::find_if(element_types.begin(), element_types.end(),
                         [&](const element_type& e) { return element_name == e.name; });
        if (kind == element_types.end()) {
            fail(at(where, "type"), say(message::gltf_element_type));
        }
        // Anything but a true boolean counts as not normalized.
        const bool normalized = accessor.contains("normalized") &&
                                accessor["normalized"].is_boolean() &&
                                accessor["normalized"].get<bool>();
        const std::uint64_t count = unsigned_member(accessor, "count", where);
        if (count == 0) {
            fail(at(where, "count"), say(message::gltf_no_elements));
        }
        const std::uint64_t element_size = kind->components * type->size;
        accessor_values out;
        out.components = kind->components;
        // Keeps the product below from wrapping at 64 bits, which would let an enormous count look
        // small to spend.
        if (count > std::numeric_limits<std::uint64_t>::max() / kind->components) {
            fail(at(where, "count"), say(message::gltf_too_many_elements));
        }
        // Charged before the vector is sized. This matters most without a buffer view, where no
        // bytes in the file hold the count down.
        spend(count * kind->components, where);
        out.count = static_cast<std::size_t>(count);
        if (accessor.contains("bufferView")) {
            const std::size_t view = reference(accessor, "bufferView", where, "bufferViews");
            const view_span span =
                view_elements(view, unsigned_member(accessor, "byteOffset", where, 0), count,
                              element_size, where, true);
            out.values.resize(out.count * out.components);
            for (std::size_t e = 0; e < out.count; ++e) {
                const unsigned char* p = span.bytes + e * span.stride;
                for (std::size_t c = 0; c < out.components; ++c) {
                    out.values[e * out.components + c] =
                        load_component(p + c * type->size, *type, normalized);
                }
            }
        } else {
            // glTF defines an accessor without a view as all zeros; sparse values may then replace
            // some of them.
            out.values.assign(out.count * out.components, 0.0);
        }
        if (accessor.contains("sparse")) {
            read_sparse(accessor["sparse"], at(where, "sparse"), *type, normalized, out);
        }
        return out;
    }

    // Replaces single elements of values already read. One view holds the element numbers, another
    // the new elements in the same order and in the accessor's own component type.
    void read_sparse(const json& sparse, const pointer& where, const component_type& type,
                     bool normalized, accessor_values& out) const {
        if (!sparse.is_object() || !sparse.contains("indices") || !sparse.contains("values")) {
            fail(where, say(message::gltf_sparse_not_object));
        }
        const std::uint64_t count = unsigned_member(sparse, "count", where);
        // The indices must rise strictly, so there can't be more of them than elements.
        if (count == 0 || count > out.count) {
            fail(at(where, "count"),
                 say(message::gltf_sparse_count, {{"count", std::to_string(out.count)}}));
        }
        const json& indices = sparse["indices"];
        const pointer indices_at = at(where, "indices");
        const component_type* index_type =
            find_component(unsigned_member(indices, "componentType", indices_at));
        // An index is an unsigned integer; a signed or float type is refused.
        if (index_type == nullptr || index_type->is_signed || index_type->is_float) {
            fail(at(indices_at, "componentType"), say(message::gltf_sparse_index_type));
        }
        // Passing false makes view_elements ignore any byteStride, so both sparse views are read
        // as tightly packed, in step with the address sums in the loop.
        const view_span index_span =
            view_elements(reference(indices, "bufferView", indices_at, "bufferViews"),
                          unsigned_member(indices, "byteOffset", indices_at, 0), count,
                          index_type->size, indices_at, false);
        const json& values = sparse["values"];
        const pointer values_at = at(where, "values");
        const std::uint64_t element_size = out.components * type.size;
        const view_span value_span =
            view_elements(reference(values, "bufferView", values_at, "bufferViews"),
                          unsigned_member(values, "byteOffset", values_at, 0), count, element_size,
                          values_at, false);
        // Below every possible index, so that index 0 is accepted first.
        double previous = -1;
        for (std::size_t i = 0; i < count; ++i) {
            const double target =
                load_component(index_span.bytes + i * index_type->size, *index_type, false);
            // Indices 3 7 9 pass, while 3 7 7 and 3 9 7 don't. A double holds every 32-bit index
            // exactly, so comparing as doubles loses nothing.
            if (target <= previous || target >= static_cast<double>(out.count)) {
                const std::string index = std::to_string(static_cast<std::uint64_t>(target));
                const std::string place = std::to_string(i);
                fail(indices_at, target <= previous ? say(message::gltf_sparse_not_increasing,
                                                          {{"index", index}, {"at", place}})
                                                    : say(message::gltf_sparse_past_accessor,
                                                          {{"index", index},
                                                           {"at", place},
                                                           {"count", std::to_string(out.count)}}));
            }
            previous = target;
            const auto e = static_cast<std::size_t>(target);
            for (std::size_t c = 0; c < out.components; ++c) {
                // Element i of the values goes to the place the i-th index names, all its
                // components together.
                out.values[e * out.components + c] = load_component(
                    value_span.bytes + i * element_size + c * type.size, type, normalized);
            }
        }
    }

    std::uint32_t scene_material(scene& model, const json& primitive, const pointer& where) {
        if (!primitive.contains("material")) {
            // glTF's default material; the converter gives it its colour.
            return model.material_named("default");
        }
        return material_of(model, reference(primitive, "material", where, "materials"));
    }

    std::uint32_t material_of(scene& model, std::size_t m) {
        // Each material is added to the scene once; later primitives and instances get the number
        // kept here.
        if (materials_[m]) {
            return *materials_[m];
        }
        const json& material = element("materials", m);
        const pointer material_at = at("/materials", m);
        std::string name = string_member(material, "name", material_at).value_or("");
        // A material without a usable name is named after its index, such as "material_2".
        if (name.empty()) {
            name = "material_" + std::to_string(m);
        }
        // White is glTF's base colour for a material that gives none.
        rgb colour{1, 1, 1};
        if (material.is_object() && material.contains("pbrMetallicRoughness") &&
            material["pbrMetallicRoughness"].is_object() &&
            material["pbrMetallicRoughness"].contains("baseColorFactor")) {
            const std::vector<double> factor =
                numbers(material["pbrMetallicRoughness"], "baseColorFactor",
                        at(material_at, "pbrMetallicRoughness"), 4);
            // The factor must have four numbers, but only the first three are used: alpha is
            // dropped. Dividing by 255 brings a byte back to the range 0 to 1.
            for (std::size_t c = 0; c < 3; ++c) {
                colour[c] = gltf::byte_of_linear(factor[c]) / 255.0;
            }
        }
        // A plg_0xHHHH material is that value, in the colour the page draws it.
        materials_[m] = model.material_named(
            name, surface_of_material_name(name) ? std::nullopt : std::optional<rgb>(colour));
        return *materials_[m];
    }

    // A primitive's faces: triangles, strips and fans as triangles, in
    // order; points and lines have none.
    std::optional<mesh_part> read_primitive(scene& model, const json& primitive,
                                            const pointer& where) {
        if (!primitive.is_object()) {
            fail(where, say(message::gltf_not_an_object));
        }
        // glTF takes triangles, mode 4, when the primitive doesn't say.
        const std::uint64_t mode = unsigned_member(primitive, "mode", where, 4);
        if (mode > 6) {
            fail(at(where, "mode"), say(message::gltf_mode));
        }
        if (mode < 4) {
            constexpr std::array<message, 4> skipped{
                message::gltf_points_skipped, message::gltf_lines_skipped,
                message::gltf_line_loop_skipped, message::gltf_line_strip_skipped};
            notes_.warn(context_.file + ", " + where + ": " +
                        say(skipped[static_cast<std::size_t>(mode)]));
            // No part is an ordinary result: the caller goes on to the next primitive, and the
            // warning is all that tells of this one.
            return std::nullopt;
        }
        if (primitive.contains("extensions") && primitive["extensions"].is_object()) {
            // A primitive with POSITION beside its compressed data goes on and is read through its
            // accessors; only one with nothing else to read is refused.
            for (const std::string_view name : compression_extensions) {
                if (primitive["extensions"].contains(name) &&
                    !(primitive.contains("attributes") && primitive["attributes"].is_object() &&
                      primitive["attributes"].contains("POSITION"))) {
                    fail(at(at(where, "extensions"), name),
                         say(message::gltf_compressed_mesh, {{"extension", name}}));
                }
            }
        }
        if (!primitive.contains("attributes") || !primitive["attributes"].is_object() ||
            !primitive["attributes"].contains("POSITION")) {
            fail(at(where, "attributes"), say(message::gltf_no_position));
        }
        mesh_part part;
        part.position_accessor =
            reference(primitive["attributes"], "POSITION", at(where, "attributes"), "accessors");
        // The positions first: their accessor is checked before anything
        // is made from its count.
        const std::size_t vertices = positions(part.position_accessor).size() / 3;
        part.material = scene_material(model, primitive, where);
        std::vector<std::uint32_t> order;
        if (primitive.contains("indices")) {
            const std::size_t index_accessor = reference(primitive, "indices", where, "accessors");
            const accessor_values indices = read_accessor(index_accessor);
            const pointer index_at = at("/accessors", index_accessor);
            if (indices.components != 1) {
                fail(index_at, say(message::gltf_indices_not_scalar));
            }
            order.reserve(indices.count);
            for (std::size_t i = 0; i < indices.count; ++i) {
                const double v = indices.values[i];
                // Written so that NaN is refused too. It comes before the cast below, since
                // converting a negative or too large double to an unsigned integer is undefined.
                if (!(v >= 0) || v >= static_cast<double>(vertices)) {
                    fail(index_at, say(message::gltf_index_past_vertices,
                                       {{"index", std::to_string(static_cast<std::int64_t>(v))},
                                        {"at", std::to_string(i)},
                                        {"count", std::to_string(vertices)},
                                        {"mesh", where}}));
                }
                order.push_back(static_cast<std::uint32_t>(v));
            }
        } else {
            // Without indices the vertices are used in the order they are stored: 0, 1, 2 and so
            // on.
            order.resize(vertices);
            for (std::size_t i = 0; i < vertices; ++i) {
                order[i] = static_cast<std::uint32_t>(i);
            }
        }
        // Adds one triangle as a polygon. `joins` is set for strips and fans; a plain list keeps a
        // triangle that repeats a vertex, so its triangles can still be matched one by one with
        // the polygons in the extras.
        const auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, bool joins) {
            // A strip joins its runs by triangles that repeat a vertex:
            // they are seams, not faces.
            if (joins && (a == b || b == c || a == c)) {
                return;
            }
            part.indices.insert(part.indices.end(), {a, b, c});
            part.polygon_start.push_back(static_cast<std::uint32_t>(part.indices.size()));
        };
        if (mode == 4) {
            if (order.size() % 3 != 0) {
                fail(where,
                     std::to_string(order.size()) + " corners, not a whole number of triangles");
            }
            for (std::size_t i = 0; i + 2 < order.size(); i += 3) {
                triangle(order[i], order[i + 1], order[i + 2], false);
            }
        } else if (mode == 5) {
            for (std::size_t i = 0; i + 2 < order.size(); ++i) {
                // Each step along a strip turns the winding round, so every second triangle swaps
                // its last two corners. The strip 0 1 2 3 gives (0, 1, 2) and (1, 3, 2), which
                // face the same way.
                if (i % 2 == 0) {
                    triangle(order[i], order[i + 1], order[i + 2], true);
                } else {
                    triangle(order[i], order[i + 2], order[i + 1], true);
                }
            }
        } else {
            // Every triangle of a fan shares the first corner: 0 1 2 3 gives (0, 1, 2) and (0, 2,
            // 3). Fewer than three corners give none.
            for (std::size_t i = 1; i + 1 < order.size(); ++i) {
                triangle(order[0], order[i], order[i + 1], true);
            }
        }
        // Charged on top of the index accessor, because a strip or fan of n corners makes up to 3
        // * (n - 2) indices, nearly three times what was read.
        spend(part.indices.size(), where);
        return part;
    }

    // Takes the count from the JSON without reading the values: in a mesh of points alone the
    // positions haven't been loaded when the extras are checked.
    std::size_t vertex_count(std::size_t accessor_index) const {
        const json& accessor = element("accessors", accessor_index);
        const pointer where = at("/accessors", accessor_index);
        if (!accessor.is_object() || string_member(accessor, "type", where) != "VEC3") {
            fail(where, say(message::gltf_positions_not_vec3));
        }
        return static_cast<std::size_t>(unsigned_member(accessor, "count", where));
    }

    // Positions are read once per accessor, however many primitives and nodes use it. The
    // reference holds only until the next call, which may grow the list and move its entries.
    const std::vector<double>& positions(std::size_t accessor_index) {
        auto found = std::find_if(positions_.begin(), positions_.end(),
                                  [&](const auto& p) { return p.first == accessor_index; });
        if (found != positions_.end()) {
            return found->second;
        }
        accessor_values values = read_accessor(accessor_index);
        const pointer where = at("/accessors", accessor_index);
        for (std::size_t i = 0; i < values.values.size(); ++i) {
            // Checked once here, so a coordinate that isn't finite later can only come from a
            // node's transform.
            if (!std::isfinite(values.values[i])) {
                fail(where,
                     say(message::gltf_vertex_not_finite, {{"vertex", std::to_string(i / 3)}}));
            }
        }
        positions_.emplace_back(accessor_index, std::move(values.values));
        return positions_.back().second;
    }

    // The mesh's polygons as its extras give them, when they are true to
    // its triangles: one POSITION accessor, one primitive of triangles per
    // material, and each polygon's triangles, in order, of its own corners.
    struct extras_polygons {
        mesh_part polygons;
        std::vector<std::size_t> materials;  // each polygon's glTF material
    };
    // Walks the polygons of the extras and uses up each material's triangles as it goes. Extras
    // that don't fit the triangles give no result instead of an error, and add_instance then keeps
    // the plain triangles. Extras can go stale when a program edits the mesh and copies them
    // along, so nothing in them is used unchecked.
    std::optional<extras_polygons> polygons_from_extras(
        const json& mesh, const std::vector<mesh_part>& parts,
        const std::vector<std::size_t>& part_materials,
        std::optional<std::size_t> points_accessor) const {
        if (!mesh.contains("extras") || !mesh["extras"].is_object()) {
            return std::nullopt;
        }
        const json& extras = mesh["extras"];
        const auto polygons_at = extras.find(gltf::polygons_key);
        const auto materials_at = extras.find(gltf::materials_key);
        if (polygons_at == extras.end() || materials_at == extras.end() ||
            !polygons_at->is_array() || !materials_at->is_array() ||
            polygons_at->size() != materials_at->size() || (parts.empty() && !points_accessor)) {
            return std::nullopt;
        }
        const std::size_t accessor =
            parts.empty() ? *points_accessor : parts.front().position_accessor;
        // Corner numbers mean something only within one set of vertices, so the points and all the
        // parts must use the same accessor.
        if (points_accessor && *points_accessor != accessor) {
            return std::nullopt;
        }
        const std::size_t vertices = vertex_count(accessor);
        for (const mesh_part& p : parts) {
            if (p.position_accessor != accessor) {
                return std::nullopt;
            }
        }
        // For each part, how many of its triangles earlier polygons have used up.
        std::vector<std::size_t> next_triangle(parts.size(), 0);
        mesh_part out;
        out.position_accessor = accessor;
        std::vector<std::size_t> polygon_materials;
        for (std::size_t p = 0; p < polygons_at->size(); ++p) {
            const json& polygon = (*polygons_at)[p];
            const json& material = (*materials_at)[p];
            if (!polygon.is_array() || !material.is_number_unsigned()) {
                return std::nullopt;
            }
            for (const json& v : polygon) {
                // These numbers come straight from the JSON and no accessor check has covered
                // them, so each corner is held to the vertex count here.
                if (!v.is_number_unsigned() || v.get<std::uint64_t>() >= vertices) {
                    return std::nullopt;
                }
                out.indices.push_back(v.get<std::uint32_t>());
            }
            out.polygon_start.push_back(static_cast<std::uint32_t>(out.indices.size()));
            // Points into out.indices, which may move when the next polygon is added, so the span
            // is used at once and not kept.
            const std::span<const std::uint32_t> own(out.indices.data() + out.polygon_start[p],
                                                     polygon.size());
            const std::vector<std::uint32_t> corners = gltf::faceable_corners(own);
            // A polygon of n corners is cut into n - 2 triangles: 5 corners make 3. One with no
            // faceable corners has none.
            const std::size_t triangles = corners.empty() ? 0 : corners.size() - 2;
            const auto part = std::find(part_materials.begin(), part_materials.end(),
                                        material.get<std::uint64_t>());
            // No part has this material. That is right only for a polygon without a face, and its
            // material must still exist, as material_of will look it up.
            if (part == part_materials.end()) {
                if (triangles == 0 && material.get<std::uint64_t>() < materials_.size()) {
                    polygon_materials.push_back(
                        static_cast<std::size_t>(material.get<std::uint64_t>()));
                    continue;
                }
                return std::nullopt;
            }
            const auto k = static_cast<std::size_t>(part - part_materials.begin());
            for (std::size_t t = 0; t < triangles; ++t, ++next_triangle[k]) {
                // The starts hold one entry more than there are triangles, so this is true when
                // the part has none left for the polygon.
                if (next_triangle[k] + 1 >= parts[k].polygon_start.size()) {
                    return std::nullopt;
                }
                for (std::size_t c = 0; c < 3; ++c) {
                    const std::uint32_t v = parts[k].indices[3 * next_triangle[k] + c];
                    // Each corner of the triangle must be a corner of the polygon. How the polygon
                    // was cut is not compared, only that no foreign vertex appears.
                    if (std::find(corners.begin(), corners.end(), v) == corners.end()) {
                        return std::nullopt;
                    }
                }
            }
            polygon_materials.push_back(static_cast<std::size_t>(material.get<std::uint64_t>()));
        }
        for (std::size_t k = 0; k < parts.size(); ++k) {
            // Triangles left over mean the extras leave out part of the mesh, so taking the
            // polygons would lose faces.
            if (next_triangle[k] + 1 != parts[k].polygon_start.size()) {
                return std::nullopt;
            }
        }
        return extras_polygons{std::move(out), std::move(polygon_materials)};
    }

    // Makes one object from a mesh placed by one node. All primitives are read first; then either
    // the polygons of the extras or the triangles are added, never both.
    void add_instance(scene& model, std::size_t mesh_index, const affine& world, std::string name) {
        const pointer where = at("/meshes", mesh_index);
        const json& mesh = element("meshes", mesh_index);
        if (!mesh.is_object()) {
            fail(where, say(message::gltf_not_an_object));
        }
        const json& primitives = array_member(mesh, "primitives", where);
        std::vector<mesh_part> parts;
        std::vector<std::size_t> part_materials;  // glTF material of each triangles part
        bool only_triangles = true;
        std::optional<std::size_t> points_accessor;
        bool points_agree = true;
        for (std::size_t p = 0; p < primitives.size(); ++p) {
            const pointer primitive_at = at(at(where, "primitives"), p);
            const json& primitive = primitives[p];
            // A primitive that isn't an object is given mode 4 so that it goes on to
            // read_primitive, which reports it.
            const std::uint64_t mode =
                primitive.is_object() ? unsigned_member(primitive, "mode", primitive_at, 4) : 4;
            if (mode == 0 && mesh.contains("extras") && primitive.contains("attributes") &&
                primitive["attributes"].is_object() &&
                primitive["attributes"].contains("POSITION")) {
                // Points stand for polygons with no face, which the extras keep.
                const std::size_t accessor = reference(primitive["attributes"], "POSITION",
                                                       at(primitive_at, "attributes"), "accessors");
                // Points over different accessors can't belong to one list of polygons, so the
                // extras are then not used.
                points_agree = points_agree && (!points_accessor || *points_accessor == accessor);
                points_accessor = accessor;
                continue;
            }
            std::optional<mesh_part> part = read_primitive(model, primitive, primitive_at);
            if (!part) {
                continue;
            }
            // Only indexed triangle lists can be matched with the extras; a strip or fan has
            // already left out its seam triangles.
            only_triangles = only_triangles && mode == 4 && primitive.contains("indices");
            // The largest value stands for no material. A material that is there was checked in
            // read_primitive, so it can be read as a number directly.
            const std::uint64_t material = primitive.contains("material")
                                               ? primitive["material"].get<std::uint64_t>()
                                               : std::numeric_limits<std::uint64_t>::max();
            if (std::find(part_materials.begin(), part_materials.end(), material) !=
                part_materials.end()) {
                // Two parts with one material would leave it open which of them a polygon's
                // triangles come from.
                only_triangles = false;
            }
            part_materials.push_back(static_cast<std::size_t>(material));
            parts.push_back(std::move(*part));
        }
        std::optional<extras_polygons> whole;
        if (only_triangles && points_agree) {
            whole = polygons_from_extras(mesh, parts, part_materials, points_accessor);
        }
        // Without the extras nothing says what the points stand for, so they are left out with a
        // warning.
        if (!whole && points_accessor) {
            notes_.warn(context_.file + ", " + where + ": " +
                        say(message::gltf_mesh_points_skipped));
        }
        object o;
        o.name = std::move(name);
        const bool mirrored = determinant(world) < 0;
        const auto add_vertices = [&](std::size_t accessor) {
            // This reference stays good because nothing in the lambda reads another accessor.
            const std::vector<double>& xyz = positions(accessor);
            // An object costs a few dozen values of its own besides its
            // vertices: counted too, so that many small instances add up.
            spend(xyz.size() + 32, where);
            // The object's vertex count before adding is the offset by which the part's own
            // indices are shifted.
            const std::size_t first = o.vertex_count();
            o.xyz.reserve(o.xyz.size() + xyz.size());
            for (std::size_t i = 0; i + 2 < xyz.size(); i += 3) {
                const double x = xyz[i];
                const double y = xyz[i + 1];
                const double z = xyz[i + 2];
                const double wx = world[0] * x + world[3] * y + world[6] * z + world[9];
                const double wy = world[1] * x + world[4] * y + world[7] * z + world[10];
                const double wz = world[2] * x + world[5] * y + world[8] * z + world[11];
                // The file's positions are finite, but a large scale or translation can still
                // carry them past the range of a double.
                if (!std::isfinite(wx) || !std::isfinite(wy) || !std::isfinite(wz)) {
                    fail(at("/accessors", accessor), say(message::gltf_transformed_not_finite,
                                                         {{"vertex", std::to_string(i / 3)}}));
                }
                // The PLG frame: z turned round (0 stays +0).
                o.add_vertex(wx, wy, -wz + 0.0);
            }
            return static_cast<std::uint32_t>(first);
        };
        // Appends the polygons of a part, shifted to where its vertices begin. The `material_of`
        // passed in gives the scene's material for a polygon number, and hides the method of that
        // name inside this lambda.
        const auto add_polygons = [&](const mesh_part& part, std::uint32_t first,
                                      const auto& material_of) {
            for (std::size_t p = 0; p + 1 < part.polygon_start.size(); ++p) {
                const std::uint32_t begin = part.polygon_start[p];
                const std::uint32_t end = part.polygon_start[p + 1];
                if (mirrored) {
                    // A mirroring node turns the faces inside out in glTF;
                    // reversed, they face as the file shows them.
                    for (std::uint32_t i = end; i-- > begin;) {
                        o.indices.push_back(first + part.indices[i]);
                    }
                } else {
                    for (std::uint32_t i = begin; i < end; ++i) {
                        o.indices.push_back(first + part.indices[i]);
                    }
                }
                o.end_polygon(material_of(p));
            }
        };
        if (whole) {
            const std::uint32_t first = add_vertices(whole->polygons.position_accessor);
            add_polygons(whole->polygons, first,
                         [&](std::size_t p) { return material_of(model, whole->materials[p]); });
        } else {
            // Where each accessor's vertices begin in this object. Two primitives over the same 8
            // positions add 8 vertices, not 16, and stay joined where their materials meet.
            std::vector<std::pair<std::size_t, std::uint32_t>> firsts;
            for (const mesh_part& part : parts) {
                auto found = std::find_if(firsts.begin(), firsts.end(), [&](const auto& f) {
                    return f.first == part.position_accessor;
                });
                std::uint32_t first = 0;
                if (found == firsts.end()) {
                    first = add_vertices(part.position_accessor);
                    firsts.emplace_back(part.position_accessor, first);
                } else {
                    first = found->second;
                }
                add_polygons(part, first, [&](std::size_t) { return part.material; });
            }
        }
        // A mesh with no faces (its primitives skipped) gives no object.
        if (o.vertex_count() > 0) {
            model.objects.push_back(std::move(o));
        }
    }

    // Borrowed from the caller, like the context and the notes: it must live until read() has
    // returned.
    const json& root_;
    const read_context& context_;
    diagnostics& notes_;
    std::optional<std::string_view> glb_binary_;
    // How many more values may be kept. spend lowers it and load_buffers raises it.
    std::uint64_t budget_ = 0;
    std::deque<std::string> owned_;  // a deque: its strings stay where they are as it grows
    // One view per buffer of the file, into owned_ or into the input itself, cut to its
    // byteLength.
    std::vector<std::string_view> buffers_;
    // Positions as the file gives them, before any node's transform, since instances share them.
    // Searched by accessor index.
    std::vector<std::pair<std::size_t, std::vector<double>>> positions_;
    // The scene's number for each glTF material, or none while no face has used it.
    std::vector<std::optional<std::uint32_t>> materials_;
};

// The deepest nesting of arrays and objects in `text`, outside strings;
// the text need not be JSON. (The library's parser with a callback could
// say it too, but rescans an array's elements at the end of each one, so
// a long array of objects would take time by the square of its length.)
int nesting(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                // Steps over the escaped character, so that an escaped quote doesn't end the
                // string and "\\" doesn't escape what follows it.
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Raised before it is compared, so "[[]]" gives 2.
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            // Closing brackets without a partner take this below zero. That does no harm: such a
            // text isn't JSON, and the parser refuses it.
            --depth;
        }
    }
    return deepest;
}

json parse_json(std::string_view text, const read_context& context) {
    // Measured on the bare text, before the parser builds any value.
    if (nesting(text) > deepest_json) {
        throw convert_error(
            context.file, "",
            say(message::gltf_nested_too_deep, {{"depth", std::to_string(deepest_json)}}));
    }
    try {
        return json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        // A syntax error, or a number beyond a double (out_of_range).
        std::string reason = e.what();
        // The library puts its own name and error number in square brackets before the message;
        // only the words after them are kept.
        if (const std::size_t bracket = reason.find("] "); bracket != std::string::npos) {
            reason.erase(0, bracket + 2);
        }
        throw convert_error(context.file, "", say(message::gltf_not_json, {{"reason", reason}}));
    }
}

scene read_document(const json& root, const read_context& context, diagnostics& notes,
                    std::optional<std::string_view> binary, std::size_t input_bytes) {
    if (!root.is_object()) {
        throw convert_error(context.file, "", say(message::gltf_not_an_object_document));
    }
    // The version must be a string that begins with "2.", so "2.0" and "2.1" pass while "20",
    // "1.0" and the number 2.0 don't.
    const auto asset = root.find("asset");
    if (asset == root.end() || !asset->is_object() || !asset->contains("version") ||
        !(*asset)["version"].is_string() ||
        !(*asset)["version"].get<std::string>().starts_with("2.")) {
        throw convert_error(context.file, "/asset/version", say(message::gltf_not_version_2));
    }
    try {
        // The reader is a temporary and goes once the scene is returned, along with its kept
        // buffers and positions. Only the library's exceptions are caught below, so a
        // convert_error with its exact place passes through.
        return document(root, context, notes, binary, input_bytes).read();
    } catch (const json::exception& e) {
        // A member of the wrong kind that a check above did not foresee.
        std::string reason = e.what();
        if (const std::size_t bracket = reason.find("] "); bracket != std::string::npos) {
            reason.erase(0, bracket + 2);
        }
        throw convert_error(context.file, "", say(message::gltf_unreadable, {{"reason", reason}}));
    }
}

}  // namespace

scene read_gltf(std::string_view bytes, const read_context& context, diagnostics& notes) {
    // Goes by the content, so a GLB under the wrong extension is still read. The length is tested
    // first, as the magic number takes four bytes.
    if (bytes.size() >= 4 && load_u32_le(bytes.data()) == gltf::glb_magic) {
        return read_glb(bytes, context, notes);
    }
    const json root = parse_json(bytes, context);
    return read_document(root, context, notes, std::nullopt, bytes.size());
}

scene read_glb(std::string_view bytes, const read_context& context, diagnostics& notes) {
    const char* data = bytes.data();
    const auto fail = [&](std::size_t byte, std::string reason) {
        throw convert_error(context.file, byte_place(byte), std::move(reason));
    };
    // The header is 12 bytes: magic, version and length. The size is tested first so that none of
    // the three reads passes the end.
    if (bytes.size() < 12 || load_u32_le(data) != gltf::glb_magic) {
        fail(0, say(message::glb_no_header));
    }
    if (load_u32_le(data + 4) != 2) {
        fail(4, say(message::glb_version, {{"version", std::to_string(load_u32_le(data + 4))}}));
    }
    // Kept in 64 bits, like the offset, so that the sums below can't wrap where size_t has 32.
    const std::uint64_t length = load_u32_le(data + 8);
    // A file longer than its stated length is accepted, and the bytes after it are not read.
    if (length > bytes.size()) {
        fail(8, say(message::glb_length_past_end,
                    {{"length", std::to_string(length)}, {"size", std::to_string(bytes.size())}}));
    }
    std::optional<std::string_view> json_text;
    std::optional<std::string_view> binary;
    std::uint64_t offset = 12;
    while (offset < length) {
        // Each chunk begins with 8 bytes, its length and its type. This test also keeps the
        // subtraction below from going under zero.
        if (length - offset < 8) {
            fail(static_cast<std::size_t>(offset), say(message::glb_chunk_header_cut));
        }
        const std::uint64_t chunk_length = load_u32_le(data + offset);
        const std::uint32_t chunk_type = load_u32_le(data + offset + 4);
        if (chunk_length > length - offset - 8) {
            fail(static_cast<std::size_t>(offset),
                 say(message::glb_chunk_past_end, {{"length", std::to_string(chunk_length)},
                                                   {"left", std::to_string(length - offset - 8)}}));
        }
        const std::string_view chunk = bytes.substr(static_cast<std::size_t>(offset + 8),
                                                    static_cast<std::size_t>(chunk_length));
        // The first chunk must be the JSON. After it the first binary chunk is taken; further ones
        // and chunks of other types are stepped over.
        if (!json_text) {
            if (chunk_type != gltf::json_chunk) {
                fail(static_cast<std::size_t>(offset + 4), say(message::glb_first_not_json));
            }
            json_text = chunk;
        } else if (chunk_type == gltf::bin_chunk && !binary) {
            binary = chunk;
        }
        // Past the header and the data: a first chunk of 100 bytes begins at 12, and the next one
        // at 12 + 8 + 100 = 120.
        offset += 8 + chunk_length;
    }
    // Reached without JSON only when the stated length leaves no room for a chunk, since any other
    // first chunk is refused in the loop.
    if (!json_text) {
        fail(12, say(message::glb_no_json));
    }
    const json root = parse_json(*json_text, context);
    // The whole input's size sets the budget, the binary chunk included.
    return read_document(root, context, notes, binary, bytes.size());
}

}  // namespace tolvaran::convert
