// The colour the page draws a PLG surface value in (web/site/lib/surface.js
// computes the same numbers; a test holds the two together), and the way
// back from a colour to a value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convert/model.hpp"

namespace tolvaran::convert {

// The colour the page draws a value's 16 bits in, as sRGB bytes: the
// page's colour model rounded to what a screen shows. Bytes, so that every
// platform gives the same colour whatever its cos and pow round to in the
// last place, and the nearest colour is found in integers.
using srgb_bytes = std::array<std::uint8_t, 3>;
srgb_bytes surface_bytes(std::uint16_t bits);
// The same as components from 0 to 1 (byte / 255).
rgb surface_colour(std::uint16_t bits);
// A colour's bytes: each component clamped to [0, 1] and rounded.
srgb_bytes to_bytes(const rgb& colour);

// The value lit by its angle (cosine kind, so that a viewer shades the
// object and shows its shape) whose drawn colour is nearest `colour`.
std::uint16_t nearest_surface(const rgb& colour);

// "plg_0x000A"; and the value such a name gives back (none for any other).
std::string surface_material_name(std::uint16_t bits);
std::optional<std::uint16_t> surface_of_material_name(std::string_view name);

}  // namespace tolvaran::convert
