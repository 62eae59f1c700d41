// What an object read in full says about its shape: the warnings a viewer
// would show something odd for, and the summary the report gives (closed,
// facing, bounding box, surface values).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "check/reader.hpp"

namespace tolvaran::check {

enum class facing : std::uint8_t {
    unknown,  // not closed, or not read in full
    outward,  // as the format's viewers show a closed object from outside
    inward,
    flat,  // closed but enclosing no volume
};

struct object_summary {
    std::int64_t index = 0;
    std::string name;
    std::uint64_t line = 0;
    std::uint64_t vertices = 0;  // lines read
    std::uint64_t polygons = 0;
    bool complete = false;
    bool analysed = false;  // complete and without errors: the shape was judged
    bool closed = false;
    facing faces = facing::unknown;
    bool has_bounds = false;
    double low[3] = {0, 0, 0};
    double high[3] = {0, 0, 0};
    // Each surface value used (its 16 bits) and how many polygons use it,
    // by value.
    std::vector<std::pair<std::uint16_t, std::uint32_t>> surfaces;
};

// Working arrays for analyse_object, kept from one object to the next so
// that a file of many objects allocates only for its largest.
class analysis_scratch {
public:
    std::vector<std::uint32_t> stamp;          // per vertex: 1 + the last polygon that used it
    std::vector<std::uint32_t> edge_start;     // per vertex: where its edges begin in edges
    std::vector<std::uint32_t> edges;          // half-edges bucketed by their lower vertex
    std::vector<std::uint32_t> parent;         // per polygon, for the orientation parts
    std::vector<std::uint8_t> parity;          // per polygon: turned relative to its parent
    std::vector<std::uint32_t> part_size;      // per part root
    std::vector<std::uint32_t> part_turned;    // per part root: polygons turned relative to it
    std::vector<std::uint8_t> reversed;        // per polygon
    std::vector<std::uint32_t> same_place;     // open addressing over vertex positions
    std::vector<std::uint32_t> surface_count;  // per 16-bit value
    std::vector<std::uint16_t> surface_used;
};

// Adds the object's shape warnings to its findings (for an object read in
// full and without errors) and fills `summary`.
void analyse_object(parsed_object& object, analysis_scratch& scratch, object_summary& summary);

}  // namespace tolvaran::check
