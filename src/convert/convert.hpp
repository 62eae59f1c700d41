// The steps between a reader and a writer: merging identical vertices,
// scaling, rounding for PLG, splitting at the format's limits, and giving
// every material a surface value and a colour.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/model.hpp"

namespace tolvaran::convert {

// Gives every material a surface value (its own, `surface` when given, else
// the value lit by its angle whose drawn colour is nearest its colour) and
// a colour (the one the page draws for its value when it had none).
void resolve_materials(scene& model, std::optional<std::uint16_t> surface);

struct step_options {
    std::optional<double> scale;  // every coordinate times this
    std::optional<double> fit;    // the largest extent becomes this
    bool to_plg = false;          // round, and split at the format's limits
    std::optional<int> decimals;  // PLG: digits after the point (unset: integers)
    bool force = false;           // drop what rounding collapses, with a warning
    bool no_split = false;        // refuse an object over the limits
    std::optional<std::uint16_t> surface;
};

enum class facing : std::uint8_t { outward, inward, flat, open };

// One line of the summary: an object as written.
struct object_summary {
    std::string name;
    std::size_t vertices = 0;
    std::size_t polygons = 0;
    facing faces = facing::open;
    std::size_t merged_vertices = 0;     // identical ones (after rounding too)
    std::size_t dropped_polygons = 0;    // fewer than 3 distinct vertices left
    std::size_t collapsed_polygons = 0;  // of those, by rounding (--force)
};

// The PLG format's limit on an object's vertices and polygons.
inline constexpr std::size_t plg_limit = 32767;

// Runs the steps on `model` for the writer; `input` names the input file
// in messages. Throws convert_error on what it must refuse.
std::vector<object_summary> prepare(scene& model, const step_options& options,
                                    const std::string& input, diagnostics& notes);

}  // namespace tolvaran::convert
