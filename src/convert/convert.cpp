#include "convert/convert.hpp"

#include "convert/colour.hpp"

namespace tolvaran::convert {

// The value of a material with no colour: grey, lit by its angle, at its
// lightest, so that the shape shows.
constexpr std::uint16_t uncoloured_surface = 0x10FF;

void resolve_materials(scene& model, std::optional<std::uint16_t> surface) {
    for (material& m : model.materials) {
        if (!m.surface) {
            if (surface) {
                m.surface = surface;
            } else if (m.colour) {
                m.surface = nearest_surface(*m.colour);
            } else {
                m.surface = uncoloured_surface;
            }
        }
        if (!m.colour) {
            m.colour = surface_colour(*m.surface);
        }
    }
}

}  // namespace tolvaran::convert
