// The streaming reader of PLG files from any writer: it reads fixed blocks,
// splits lines, reads each object into compact arrays and hands every
// complete object (or one cut short) to a handler, with the findings of its
// lines; findings between objects go to the handler as a gap. Peak memory
// follows the largest object, never the file: a line or number longer than
// any real file holds, or a count beyond the format's, is found before
// anything is allocated for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "check/findings.hpp"

namespace tolvaran::check {

// Where the bytes come from: `read` puts up to `size` bytes at `data` and
// gives their count, 0 at the end, or -1 with errno set on a failure.
struct byte_source {
    std::ptrdiff_t (*read)(void* context, char* data, std::size_t size);
    void* context;
};

// The longest line read: a polygon of 32767 six-character indices fits.
inline constexpr std::size_t max_line_length = std::size_t{256} * 1024;
// The format's counts and indices are 16-bit.
inline constexpr std::int64_t max_count = 32767;

// One object as read: its geometry in compact arrays, its lines' findings,
// and (while it can still be the tool's output) its bytes.
struct parsed_object {
    explicit parsed_object(const code_policy& policy) : findings(policy) {}

    std::int64_t index = 0;  // in its file, from 0
    std::string name;
    std::uint64_t line = 0;    // of the object line
    std::uint64_t column = 0;  // of the name
    std::uint32_t declared_vertices = 0;
    std::uint32_t declared_polygons = 0;
    bool complete = false;    // every line the counts call for was read
    bool has_errors = false;  // some line of it could not be read
    // Whether every coordinate is written as a whole number, as the tool
    // writes them; else the largest place value of a last digit among those
    // with a point or an exponent: how coarsely the writer rounded.
    bool whole_only = true;
    double coarsest = 0;
    std::uint64_t last_line = 0;

    std::vector<double> xyz;      // three per vertex; NaN where a line was unreadable
    std::vector<std::uint64_t> vertex_line;
    std::vector<std::uint32_t> vertex_column;
    std::vector<std::uint32_t> polygon_start;  // polygon p's indices are [start[p], start[p + 1])
    std::vector<std::uint16_t> indices;
    std::vector<std::uint16_t> surface;  // the 16 bits of each polygon's surface value
    std::vector<std::uint64_t> polygon_line;
    std::vector<std::uint32_t> polygon_column;

    finding_group findings;

    // The object's bytes, kept only while its counts are a tool shape's and
    // it is no larger than the tool's largest output: from the start of the
    // file for the file's first object (the lines before it included), else
    // from its object line, to the end of its last polygon line.
    bool kept_whole = false;
    bool kept_from_file_start = false;
    std::string kept;
    std::size_t kept_object_offset = 0;  // where the object line starts in `kept`
    std::uint64_t kept_first_line = 1;   // the line `kept` starts on

    [[nodiscard]] std::size_t vertex_count() const { return vertex_line.size(); }
    [[nodiscard]] std::size_t polygon_count() const { return polygon_line.size(); }
    // Empties everything but `kept` and the arrays' capacity.
    void reset_geometry();
};

struct file_facts {
    std::uint64_t bytes = 0;  // read
    std::uint64_t lines = 0;
    std::uint64_t objects = 0;  // object lines read
    bool stopped = false;       // an error ended the reading before the end of the file
    int read_error = 0;         // errno of a failed read, 0 for none
    // Just past the first complete object's last line: its byte offset and
    // line number (0 when there is none).
    std::uint64_t first_object_end = 0;
    std::uint64_t first_object_end_line = 0;
};

class object_handler {
public:
    object_handler() = default;
    virtual ~object_handler() = default;
    object_handler(const object_handler&) = delete;
    object_handler& operator=(const object_handler&) = delete;
    // The findings since the last object, before the next object begins
    // and at the end of the file.
    virtual void gap(finding_group& findings) = 0;
    // An object that is complete, or cut short by the end of the file. The
    // handler may take its contents (swap), leaving an object to reuse.
    virtual void object(parsed_object& object) = 0;
};

file_facts read_plg(byte_source source, const code_policy& policy, object_handler& handler);

}  // namespace tolvaran::check
