/*
 * Gives readers and writers the shared parts of the model: error lines, the material table and the
 * output's reservation. Materials are found by name, so a PLG value and a material read under that
 * value's name end in one entry. New entries go at the end, so an index given earlier stays good.
 */
#include "convert/model.hpp"

#include <new>
#include <utility>

#include "convert/colour.hpp"

namespace tolvaran::convert {

std::string located(const std::string& file, const std::string& place, const std::string& reason) {
    std::string line = file;
    if (!place.empty()) {
        line += ": " + place;
    }
    return line + ": " + reason;
}

// The base is built first, from strings not yet moved; the members then take them over.
convert_error::convert_error(std::string file_name, std::string where, std::string why)
    : std::runtime_error(located(file_name, where, why)),
      file(std::move(file_name)),
      place(std::move(where)),
      reason(std::move(why)) {}

std::uint32_t scene::material_named(std::string_view name, std::optional<rgb> colour) {
    for (std::size_t i = 0; i < materials.size(); ++i) {
        if (materials[i].name == name) {
            // The first known colour stays: a later call fills a gap but does not repaint.
            if (!materials[i].colour && colour) {
                materials[i].colour = colour;
            }
            return static_cast<std::uint32_t>(i);
        }
    }
    material m{std::string(name), surface_of_material_name(name), colour};
    if (m.surface && !m.colour) {
        m.colour = surface_colour(*m.surface);
    }
    materials.push_back(std::move(m));
    return static_cast<std::uint32_t>(materials.size() - 1);
}

void reserve_output(std::string& out, const scene& model, const size_bound& bound) {
    std::size_t total = 4096;  // headers and a file's first lines
    for (const object& o : model.objects) {
        total += bound.per_object + 2 * o.name.size() + bound.per_vertex * o.vertex_count() +
                 bound.per_polygon * o.polygon_count() + bound.per_corner * o.indices.size();
    }
    try {
        out.reserve(total);
    } catch (const std::bad_alloc&) {
        // Growing needs less address space than the bound, if more copying.
    }
}

std::uint32_t scene::material_of_surface(std::uint16_t surface) {
    return material_named(surface_material_name(surface));
}

}  // namespace tolvaran::convert
