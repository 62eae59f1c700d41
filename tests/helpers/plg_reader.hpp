// A strict reader for the files the tool writes: every fixed byte of the
// layout is checked, every number must be a canonical 16-bit decimal, and the
// counts of the object line must match the sections. Used by the tests and
// the fuzz target to judge an object, so it depends on nothing but the
// standard library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvaran::testing {

struct plg_vertex {
    int x = 0;
    int y = 0;
    int z = 0;
};

struct plg_polygon {
    int color = 0;
    std::vector<int> indices;
};

struct plg_object {
    std::string name;
    int vertex_count = 0;
    int polygon_count = 0;
    std::vector<plg_vertex> vertices;  // in file order; the index comments are checked
    std::vector<plg_polygon> polygons;
};

// Reads `text` into `object`. Returns an empty string for a sound object, or
// what is wrong with it (the first fault found).
std::string read_plg(std::string_view text, plg_object& object);

}  // namespace tolvaran::testing
