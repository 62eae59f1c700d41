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

// What the analysis finds of one connected part of an object: the
// polygons joined by edges that two of them share.
struct part_facts {
    std::uint32_t first_polygon = 0;
    std::uint32_t polygons = 0;
    std::uint32_t reversed = 0;       // polygons that wind against the part's winding
    std::uint8_t edges = 0;           // the worst of its polygons' edge_kind
    bool has_edges = false;           // some polygon of it has two distinct vertices
    std::uint32_t border_vertex = 0;  // the lowest vertex of an edge on its border
    facing faces = facing::unknown;
    bool cavity = false;  // faces inward inside a part that faces outward
    double low[3] = {0, 0, 0};
    double high[3] = {0, 0, 0};
};

// Working arrays for analyse_object, kept from one object to the next so
// that a file of many objects allocates only for its largest. An object has
// at most 32,767 vertices and polygons, so a polygon, a vertex, a part or a
// count of polygons fits in 16 bits: each thread's arrays are the smaller.
class analysis_scratch {
public:
    std::vector<std::uint16_t> seen_in;        // per vertex: 1 + the last polygon seen to use it
    std::vector<std::uint16_t> corners;        // a polygon's distinct vertices, in their order
    std::vector<std::uint8_t> used;            // per vertex: some polygon uses it
    std::vector<std::uint32_t> edge_start;     // per vertex: where its edges begin in edges
    std::vector<std::uint32_t> bucket_fill;    // per bucket (vertex or part): where it is filled to
    std::vector<std::uint8_t> has_edge;        // per polygon: it has two distinct vertices
    std::vector<std::uint32_t> edges;          // half-edges bucketed by their lower vertex
    std::vector<std::uint16_t> parent;         // per polygon, for the orientation parts
    std::vector<std::uint8_t> parity;          // per polygon: turned relative to its parent
    std::vector<std::uint16_t> part_size;      // per part root
    std::vector<std::uint16_t> part_turned;    // per part root: polygons turned relative to it
    std::vector<std::uint8_t> first_winding;   // per part root: its first polygon's
    std::vector<std::uint8_t> reversed;        // per polygon
    std::vector<std::uint8_t> edge_kind;       // per polygon: shared, border or tangled (below)
    std::vector<std::uint32_t> border_vertex;  // per polygon: the lowest vertex of a border edge
    std::vector<std::uint16_t> part_of;        // per polygon root: its part
    std::vector<std::uint16_t> polygon_part;   // per polygon: its part
    std::vector<part_facts> parts;             // in the order of their first polygons
    std::vector<std::uint32_t> part_start;     // per part: where its polygons begin in by_part
    std::vector<std::uint16_t> by_part;        // the polygons, part by part
    std::vector<std::uint16_t> fan;            // a part's triangles, three vertices each
    std::vector<std::uint16_t> listed_in;      // per vertex: 1 + the last part that listed it
    std::vector<std::uint16_t> part_vertices;  // the vertices a part's polygons use
    std::vector<double> relative;              // per vertex: its coordinates less the reference
    std::vector<std::uint32_t> same_place;  // open addressing over vertex positions: hash, vertex
    std::vector<std::uint16_t> surface_count;  // per 16-bit value: polygons that use it
    std::vector<std::uint16_t> surface_used;
};

// Adds the object's shape warnings to its findings (for an object read in
// full and without errors) and fills `summary`.
void analyse_object(parsed_object& object, analysis_scratch& scratch, object_summary& summary);

}  // namespace tolvaran::check
