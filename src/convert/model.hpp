// The converter's model: what every reader fills and every writer reads.
// Positions are doubles in the PLG frame (left-handed: x right, y up, z into
// the screen); a reader of a right-handed format (OBJ, STL, PLY, glTF) turns
// (x, y, z) into (x, y, -z) and keeps each polygon's vertex order, and its
// writer turns them back, so that a polygon seen counter-clockwise on a PLG
// viewer's screen is counter-clockwise (front, outward) there too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvaran::convert {

// sRGB components from 0 to 1.
using rgb = std::array<double, 3>;

// What a polygon is painted with. A PLG value is exact (`surface` set); a
// material from another format has a name and perhaps a colour, and gets
// its value when a PLG is written (the nearest drawn colour, or --surface).
// A material named plg_0xHHHH is read as that value again.
struct material {
    std::string name;
    std::optional<std::uint16_t> surface;
    std::optional<rgb> colour;
};

// One object: vertex i is xyz[3i .. 3i + 2]; polygon p has the vertex
// indices [polygon_start[p], polygon_start[p + 1]) of `indices`, in their
// order, and is painted with scene::materials[polygon_material[p]].
struct object {
    std::string name;
    std::vector<double> xyz;
    std::vector<std::uint32_t> polygon_start{0};
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> polygon_material;

    [[nodiscard]] std::size_t vertex_count() const { return xyz.size() / 3; }
    [[nodiscard]] std::size_t polygon_count() const { return polygon_material.size(); }
    [[nodiscard]] std::size_t polygon_size(std::size_t p) const {
        return polygon_start[p + 1] - polygon_start[p];
    }
    void add_vertex(double x, double y, double z) {
        xyz.push_back(x);
        xyz.push_back(y);
        xyz.push_back(z);
    }
    // Gives back what the arrays took beyond their size while they grew,
    // once a reader is done with the object.
    void shrink() {
        xyz.shrink_to_fit();
        polygon_start.shrink_to_fit();
        indices.shrink_to_fit();
        polygon_material.shrink_to_fit();
    }
    // Closes the polygon whose indices were pushed since the last one.
    void end_polygon(std::uint32_t paint) {
        polygon_start.push_back(static_cast<std::uint32_t>(indices.size()));
        polygon_material.push_back(paint);
    }
};

struct scene {
    std::vector<object> objects;
    std::vector<material> materials;

    // The index of the material named `name`, added with `colour` (and the
    // value its name gives, if it is plg_0xHHHH) when it is new.
    std::uint32_t material_named(std::string_view name, std::optional<rgb> colour = std::nullopt);
    // The index of the material of PLG value `surface` (named plg_0xHHHH).
    std::uint32_t material_of_surface(std::uint16_t surface);
};

// The most bytes a writer gives for each part of a scene, for one
// reservation of its output: the pages of it no row reaches are never
// touched, where growing by doubling would hold the old and the new copy.
struct size_bound {
    std::size_t per_object = 0;  // beside the object's name
    std::size_t per_vertex = 0;
    std::size_t per_polygon = 0;
    std::size_t per_corner = 0;  // each vertex index of a polygon
};
// Reserves `out` for the scene's largest output; where the reservation is
// refused (an address-space limit), the output grows as it is written.
void reserve_output(std::string& out, const scene& model, const size_bound& bound);

// A refused input or output: the file, the place in it ("line 12",
// "byte 84", "/accessors/3"; empty for the whole file) and the reason.
// Readers throw it; the command prints it as one line and exits 1.
// The line of such an error, or of a warning: "FILE: PLACE: REASON", the
// place left out when empty.
std::string located(const std::string& file, const std::string& place, const std::string& reason);

class convert_error : public std::runtime_error {
public:
    convert_error(std::string file_name, std::string where, std::string why);
    std::string file;
    std::string place;
    std::string reason;
};

// What a reader or a step tells the user without refusing: one line each,
// printed on standard error as warnings.
struct diagnostics {
    std::vector<std::string> warnings;
    void warn(std::string line) { warnings.push_back(std::move(line)); }
};

// The options a reader takes.
struct read_options {
    // Convert the objects that read whole and drop the rest (with a
    // warning), rather than refuse the file.
    bool force = false;
};

// Gives the bytes of a file beside the input, named as the input names it
// (a relative path: an OBJ's mtllib, a glTF buffer's URI); throws
// convert_error when it cannot be read or would leave the input's folder.
using side_reader = std::function<std::string(std::string_view relative_name)>;

// Everything a reader is given with the bytes.
struct read_context {
    std::string file;  // the input's name, for messages ("-" for standard input)
    read_options options;
    side_reader beside;  // may be empty (standard input): side files are then refused
};

// A writer's options.
struct write_options {
    // PLG: digits after the point for real coordinates; unset: integers.
    std::optional<int> decimals;
    // PLY: ASCII rather than binary little-endian.
    bool ascii = false;
    // The output's file name without its folder ("-" for standard output),
    // for the names of side files (an OBJ's MTL) and the text that names them.
    std::string file;
};

// A writer's result: the output's bytes, and files to write beside it
// (an OBJ's MTL), each named relative to the output's folder.
struct side_file {
    std::string name;
    std::string bytes;
};
struct written {
    std::string bytes;
    std::vector<side_file> beside;
};

// Readers and writers, one pair per format; the format table (formats.hpp)
// names them by extension. A reader throws convert_error on bad input.
scene read_plg(std::string_view bytes, const read_context& context, diagnostics& notes);
scene read_obj(std::string_view bytes, const read_context& context, diagnostics& notes);
scene read_stl(std::string_view bytes, const read_context& context, diagnostics& notes);
scene read_ply(std::string_view bytes, const read_context& context, diagnostics& notes);
scene read_gltf(std::string_view bytes, const read_context& context, diagnostics& notes);
scene read_glb(std::string_view bytes, const read_context& context, diagnostics& notes);

// Writers take a scene whose every material has a surface value and a
// colour (resolve_materials in convert.hpp gives them).
written write_plg(const scene& model, const write_options& options);
written write_obj(const scene& model, const write_options& options);
written write_stl(const scene& model, const write_options& options);
written write_ply(const scene& model, const write_options& options);
written write_gltf(const scene& model, const write_options& options);
written write_glb(const scene& model, const write_options& options);

}  // namespace tolvaran::convert
