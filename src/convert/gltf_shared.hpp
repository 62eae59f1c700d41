// What the glTF reader and writer agree on: the names of the extras that
// keep a PLG object's polygons, which polygons get triangles, and the
// linear colour of each sRGB byte (baseColorFactor is linear).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tolvaran::convert::gltf {

// A mesh's extras: "plg_polygons" lists each polygon's vertex indices (into
// the mesh's one POSITION accessor) in the PLG order, "plg_materials" each
// polygon's glTF material. A reader that finds them true to the mesh's
// triangles gives these polygons back rather than the triangles.
inline constexpr std::string_view polygons_key = "plg_polygons";
inline constexpr std::string_view materials_key = "plg_materials";

inline constexpr std::uint32_t json_chunk = 0x4E4F534A;  // "JSON"
inline constexpr std::uint32_t bin_chunk = 0x004E4942;   // "BIN\0"
inline constexpr std::uint32_t glb_magic = 0x46546C67;   // "glTF"

// The corners that get triangles: the polygon's indices with consecutive
// repeats (also last to first) taken out. Empty when fewer than three
// remain or a corner still comes twice: such a polygon has no face a
// triangle could show, and is kept in the extras alone. A polygon with k
// corners here is written as k - 2 triangles of these corners.
std::vector<std::uint32_t> faceable_corners(std::span<const std::uint32_t> indices);

// The linear value of sRGB byte b, as baseColorFactor holds it; and the
// byte whose linear value is nearest `linear`. A table, so that the same
// numbers come out on every platform.
double linear_of_byte(std::uint8_t b);
std::uint8_t byte_of_linear(double linear);

}  // namespace tolvaran::convert::gltf
