/*
 * Pairs each file extension with its reader and writer in a fixed table, and finds a row by name
 * in any case.
 */
#include "convert/formats.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace tolvaran::convert {

namespace {

// One row per format; --help, the manual and the tests' loops come from it.
constexpr std::array format_table{
    format{"plg", "plg", "PLG polygon objects (text, CR LF)", read_plg, write_plg, false},
    format{"obj", "obj", "Wavefront OBJ, with its MTL beside it (text)", read_obj, write_obj,
           false},
    format{"stl", "stl", "STL, read binary or ASCII, written binary", read_stl, write_stl, true},
    format{"ply", "ply", "PLY, read ASCII or binary, written binary (--ascii: ASCII)", read_ply,
           write_ply, true},
    format{"gltf", "gltf", "glTF 2.0 (JSON; written with its buffer embedded)", read_gltf,
           write_gltf, false},
    format{"glb", "glb", "GLB, glTF 2.0 in one binary file", read_glb, write_glb, true},
};

}  // namespace

// The table lasts for the whole run, so the span and pointers into it stay valid.
std::span<const format> formats() { return format_table; }

const format* find_format(std::string_view name) {
    for (const format& f : format_table) {
        // Lengths are compared too, so "gl" doesn't match "glb". Only `name` is lowered: a row
        // with a capital letter would never match.
        if (std::equal(
                name.begin(), name.end(), f.extension.begin(), f.extension.end(),
                [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; })) {
            return &f;
        }
    }
    return nullptr;
}

}  // namespace tolvaran::convert
