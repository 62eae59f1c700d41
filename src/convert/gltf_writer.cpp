// glTF 2.0 with its buffer embedded as a data: URI, and GLB: each object a
// mesh and a node, float32 positions in glTF's frame, each material's
// polygons as triangles, and the polygons themselves in the mesh's extras.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "convert/colour.hpp"
#include "convert/gltf_shared.hpp"
#include "convert/model.hpp"

namespace tolvaran::convert {

namespace {

using json = nlohmann::ordered_json;

constexpr int float_type = 5126;
constexpr int uint16_type = 5123;
constexpr int uint32_type = 5125;
constexpr int array_buffer = 34962;
constexpr int element_array_buffer = 34963;

void put_u32(std::string& out, std::uint32_t v) {
    for (unsigned shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<char>((v >> shift) & 0xFFU));
    }
}

double cross(const std::array<double, 2>& a, const std::array<double, 2>& b,
             const std::array<double, 2>& c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Triangles of a polygon's corners (all distinct, three or more), in its
// winding: a fan when the polygon is convex in its plane, else ears clipped
// one by one (a concave polygon's fan would cover what is not its face).
// The corners are projected on the plane of the two axes across the
// largest component of the polygon's normal (Newell's), and worked on as
// the float32 values written, so that any reader that triangulates again
// from the same numbers could agree.
void triangulate(const std::vector<std::uint32_t>& corners, const std::vector<float>& xyz,
                 std::vector<std::uint32_t>& out) {
    const std::size_t n = corners.size();
    const auto coordinate = [&](std::uint32_t v, std::size_t axis) {
        return static_cast<double>(xyz[3 * static_cast<std::size_t>(v) + axis]);
    };
    std::array<double, 3> normal{0, 0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t a = corners[i];
        const std::uint32_t b = corners[(i + 1) % n];
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const std::size_t p = (axis + 1) % 3;
            const std::size_t q = (axis + 2) % 3;
            normal[axis] += (coordinate(a, p) - coordinate(b, p)) * (coordinate(a, q) + coordinate(b, q));
        }
    }
    std::size_t across = 0;
    for (std::size_t axis = 1; axis < 3; ++axis) {
        if (std::abs(normal[axis]) > std::abs(normal[across])) {
            across = axis;
        }
    }
    // (u, v) so that the polygon turns counter-clockwise in them.
    const std::size_t u_axis = (across + 1) % 3;
    const std::size_t v_axis = (across + 2) % 3;
    const double turn = normal[across] < 0 ? -1.0 : 1.0;
    std::vector<std::array<double, 2>> flat(n);
    for (std::size_t i = 0; i < n; ++i) {
        flat[i] = {coordinate(corners[i], u_axis), turn * coordinate(corners[i], v_axis)};
    }
    const auto fan = [&] {
        for (std::size_t i = 1; i + 1 < n; ++i) {
            out.insert(out.end(), {corners[0], corners[i], corners[i + 1]});
        }
    };
    bool convex = true;
    for (std::size_t i = 0; i < n && convex; ++i) {
        convex = cross(flat[(i + n - 1) % n], flat[i], flat[(i + 1) % n]) >= 0;
    }
    if (convex || normal[across] == 0) {
        fan();
        return;
    }
    std::vector<std::size_t> left(n);
    for (std::size_t i = 0; i < n; ++i) {
        left[i] = i;
    }
    const auto is_ear = [&](std::size_t k) {
        const std::size_t m = left.size();
        const auto& a = flat[left[(k + m - 1) % m]];
        const auto& b = flat[left[k]];
        const auto& c = flat[left[(k + 1) % m]];
        if (cross(a, b, c) <= 0) {
            return false;
        }
        for (std::size_t j = 0; j < m; ++j) {
            const auto& p = flat[left[j]];
            if (j == k || j == (k + 1) % m || j == (k + m - 1) % m || p == a || p == b || p == c) {
                continue;
            }
            if (cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0) {
                return false;
            }
        }
        return true;
    };
    std::size_t k = 0;
    std::size_t tried = 0;
    while (left.size() > 3) {
        const std::size_t m = left.size();
        // A polygon that crosses itself may have no ear: a corner is cut
        // anyway, so that it still gets its m - 2 triangles.
        if (is_ear(k) || tried >= m) {
            out.insert(out.end(), {corners[left[(k + m - 1) % m]], corners[left[k]],
                                   corners[left[(k + 1) % m]]});
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(k));
            k = k == 0 ? left.size() - 1 : k - 1;
            tried = 0;
        } else {
            k = (k + 1) % m;
            ++tried;
        }
    }
    out.insert(out.end(), {corners[left[0]], corners[left[1]], corners[left[2]]});
}

struct built {
    json document;
    std::string binary;
};

class gltf_builder {
public:
    explicit gltf_builder(const scene& model) : model_(model) {}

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
            doc["materials"] = materials();
            doc["accessors"] = std::move(accessors_);
            doc["bufferViews"] = std::move(views_);
            doc["buffers"] = json::array({json{{"byteLength", binary_.size()}}});
        }
        return {std::move(doc), std::move(binary_)};
    }

private:
    std::size_t gltf_material(std::uint32_t m) {
        const auto found = std::find(used_materials_.begin(), used_materials_.end(), m);
        if (found != used_materials_.end()) {
            return static_cast<std::size_t>(found - used_materials_.begin());
        }
        used_materials_.push_back(m);
        return used_materials_.size() - 1;
    }

    json materials() const {
        json out = json::array();
        for (const std::uint32_t m : used_materials_) {
            const material& paint = model_.materials[m];
            const srgb_bytes bytes = to_bytes(paint.colour.value_or(rgb{1, 1, 1}));
            out.push_back({{"name", surface_material_name(paint.surface.value_or(0))},
                           {"pbrMetallicRoughness",
                            {{"baseColorFactor",
                              {gltf::linear_of_byte(bytes[0]), gltf::linear_of_byte(bytes[1]),
                               gltf::linear_of_byte(bytes[2]), 1.0}},
                             {"metallicFactor", 0.0}}}});
        }
        return out;
    }

    // A buffer view of `bytes` at a multiple of 4, and its accessor.
    std::size_t add_accessor(const std::string& bytes, int target, json accessor) {
        while (binary_.size() % 4 != 0) {
            binary_.push_back('\0');
        }
        views_.push_back({{"buffer", 0},
                          {"byteOffset", binary_.size()},
                          {"byteLength", bytes.size()},
                          {"target", target}});
        binary_ += bytes;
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
        return add_accessor(bytes, element_array_buffer,
                            {{"componentType", narrow ? uint16_type : uint32_type},
                             {"count", indices.size()},
                             {"type", "SCALAR"}});
    }

    json mesh_of(const object& o) {
        std::vector<float> xyz(o.xyz.size());
        std::array<float, 3> low{};
        std::array<float, 3> high{};
        for (std::size_t i = 0; i < o.xyz.size(); ++i) {
            // glTF's frame: z turned round (0 stays +0, not -0).
            const double value = i % 3 == 2 ? -o.xyz[i] + 0.0 : o.xyz[i];
            xyz[i] = static_cast<float>(value);
            const std::size_t axis = i % 3;
            if (i < 3 || xyz[i] < low[axis]) {
                low[axis] = xyz[i];
            }
            if (i < 3 || xyz[i] > high[axis]) {
                high[axis] = xyz[i];
            }
        }
        std::string position_bytes;
        position_bytes.reserve(4 * xyz.size());
        for (const float f : xyz) {
            put_u32(position_bytes, std::bit_cast<std::uint32_t>(f));
        }
        const std::size_t positions =
            add_accessor(position_bytes, array_buffer,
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
        json polygons = json::array();
        json polygon_materials = json::array();
        for (std::size_t p = 0; p < o.polygon_count(); ++p) {
            const std::uint32_t m = o.polygon_material[p];
            auto found = std::find(order.begin(), order.end(), m);
            if (found == order.end()) {
                order.push_back(m);
                triangles.emplace_back();
                points.emplace_back();
                found = order.end() - 1;
            }
            const auto k = static_cast<std::size_t>(found - order.begin());
            const std::span<const std::uint32_t> indices(o.indices.data() + o.polygon_start[p],
                                                         o.polygon_size(p));
            const std::vector<std::uint32_t> corners = gltf::faceable_corners(indices);
            if (corners.empty()) {
                for (const std::uint32_t v : indices) {
                    if (std::find(points[k].begin(), points[k].end(), v) == points[k].end()) {
                        points[k].push_back(v);
                    }
                }
            } else {
                triangulate(corners, xyz, triangles[k]);
            }
            polygons.push_back(std::vector<std::uint32_t>(indices.begin(), indices.end()));
            polygon_materials.push_back(gltf_material(m));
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
            primitive["material"] = gltf_material(order[k]);
            primitives.push_back(std::move(primitive));
        }
        if (primitives.empty()) {
            // No polygons: the vertices alone, as points.
            primitives.push_back({{"attributes", {{"POSITION", positions}}}, {"mode", 0}});
        }
        json mesh = json::object();
        mesh["name"] = o.name;
        mesh["primitives"] = std::move(primitives);
        mesh["extras"] = {{gltf::polygons_key, std::move(polygons)},
                          {gltf::materials_key, std::move(polygon_materials)}};
        return mesh;
    }

    const scene& model_;
    std::vector<std::uint32_t> used_materials_;
    json accessors_ = json::array();
    json views_ = json::array();
    std::string binary_;
};

std::string base64(const std::string& bytes) {
    constexpr std::string_view digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            group = (group << 8U) |
                    (j < left ? static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + j])) : 0U);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            out.push_back(j <= left ? digits[(group >> (18 - 6 * j)) & 0x3FU] : '=');
        }
    }
    return out;
}

}  // namespace

written write_gltf(const scene& model, const write_options& /*options*/) {
    built b = gltf_builder(model).build();
    if (b.document.contains("buffers")) {
        b.document["buffers"][0]["uri"] = "data:application/octet-stream;base64," + base64(b.binary);
    }
    return {b.document.dump() + "\n", {}};
}

written write_glb(const scene& model, const write_options& /*options*/) {
    built b = gltf_builder(model).build();
    std::string text = b.document.dump();
    while (text.size() % 4 != 0) {
        text.push_back(' ');
    }
    while (b.binary.size() % 4 != 0) {
        b.binary.push_back('\0');
    }
    const bool has_binary = !b.binary.empty();
    const std::size_t length = 12 + 8 + text.size() + (has_binary ? 8 + b.binary.size() : 0);
    std::string out;
    out.reserve(length);
    put_u32(out, gltf::glb_magic);
    put_u32(out, 2);
    put_u32(out, static_cast<std::uint32_t>(length));
    put_u32(out, static_cast<std::uint32_t>(text.size()));
    put_u32(out, gltf::json_chunk);
    out += text;
    if (has_binary) {
        put_u32(out, static_cast<std::uint32_t>(b.binary.size()));
        put_u32(out, gltf::bin_chunk);
        out += b.binary;
    }
    return {std::move(out), {}};
}

}  // namespace tolvaran::convert
