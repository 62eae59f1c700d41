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
#include <string_view>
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
// The largest file the tool writes: 32767 vertex lines of at most 31 bytes
// ("-16383 -32766 -16383 \t #32766" CR LF), 32767 polygon lines of at most
// 34 ("-32768 4 32766 32766 32766 32766" CR LF), its fixed text, and an
// object line no longer than a line can be.
inline constexpr std::size_t largest_tool_output =
    std::size_t{32767} * (31 + 34) + 128 + max_line_length;

// Readable bytes past an object's bytes (and the reader's buffer), so that
// lines are read many bytes at a time without a test of the end.
inline constexpr std::size_t readable_past_end = 64;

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

    std::vector<double> xyz;  // three per vertex; NaN where a line was unreadable
    std::vector<std::uint64_t> vertex_line;
    std::vector<std::uint32_t> vertex_column;
    std::vector<std::uint32_t> polygon_start;  // polygon p's indices are [start[p], start[p + 1])
    std::vector<std::uint16_t> indices;
    std::vector<std::uint16_t> surface;  // the 16 bits of each polygon's surface value
    // Polygons whose surface value was refused (their `surface` is 0), in
    // order: left out of the surface values reported.
    std::vector<std::uint32_t> unread_surface;
    std::vector<std::uint64_t> polygon_line;
    std::vector<std::uint32_t> polygon_column;

    finding_group findings;

    // The object's bytes, which the object parser reads: from its object
    // line to the end of its last polygon line, and for the file's first
    // object from the start of the file (while the lines before it are no
    // more than the tool's output holds), with readable bytes past them.
    std::string bytes;
    std::size_t byte_count = 0;
    std::size_t object_offset = 0;       // where the object line starts in `bytes`
    std::uint64_t bytes_first_line = 1;  // the line `bytes` starts on
    bool from_file_start = false;
    bool tool_like = false;  // its counts are those of a shape the tool writes
    // Whether a line after the object line holds a byte no line may (a
    // control byte): else the object parser need not look for them.
    bool has_strays = false;

    [[nodiscard]] std::string_view byte_view() const { return {bytes.data(), byte_count}; }
    [[nodiscard]] std::size_t vertex_count() const { return vertex_line.size(); }
    [[nodiscard]] std::size_t polygon_count() const { return polygon_line.size(); }
    // Empties everything but `bytes` and the arrays' capacity.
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

// Reads the vertex and polygon lines of an object the reader handed on,
// from its bytes, into its arrays and findings. Objects are independent, so
// this may run on any thread.
void parse_object(parsed_object& object);

}  // namespace tolvaran::check
