// The steps between a reader and a writer: merging identical vertices,
// scaling, rounding for PLG, splitting at the format's limits, and giving
// every material a surface value and a colour.
#pragma once

#include <cstdint>
#include <optional>

#include "convert/model.hpp"

namespace tolvaran::convert {

// Gives every material a surface value (its own, `surface` when given, else
// the value lit by its angle whose drawn colour is nearest its colour) and
// a colour (the one the page draws for its value when it had none).
void resolve_materials(scene& model, std::optional<std::uint16_t> surface);

}  // namespace tolvaran::convert
