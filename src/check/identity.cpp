#include "check/identity.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "plg/plg_writer.hpp"
#include "sphere/sphere.hpp"
#include "text/quote.hpp"

namespace tolvaran::check {
namespace {

// The lines the tool writes before the object line.
constexpr std::size_t tool_preamble = std::string_view(
                                          "#plg file produced by Tolvaran\r\n"
                                          "#written by Dremmick\r\n"
                                          "\r\n")
                                          .size();

// One comparison of the written stream with expected bytes: stream byte i
// is compared with expected byte i - skip.
struct stream_comparison {
    std::string_view expected;
    std::size_t skip = 0;
    std::size_t first_difference = std::string_view::npos;

    void feed(std::size_t position, const char* data, std::size_t size) {
        if (first_difference != std::string_view::npos || position + size <= skip) {
            return;
        }
        const std::size_t from = position < skip ? skip - position : 0;
        const std::size_t at = position + from - skip;  // in expected
        const std::size_t length = size - from;
        const std::size_t common =
            at < expected.size() ? std::min(length, expected.size() - at) : 0;
        const char* mine = data + from;
        const char* theirs = expected.data() + at;
        if (std::memcmp(mine, theirs, common) != 0) {
            std::size_t i = 0;
            while (mine[i] == theirs[i]) {
                ++i;
            }
            first_difference = at + i;
            return;
        }
        if (common < length) {
            first_difference = expected.size();  // the tool writes more
        }
    }
    void end(std::size_t written) {
        if (first_difference == std::string_view::npos &&
            written - std::min(written, skip) < expected.size()) {
            first_difference = written - std::min(written, skip);  // the file holds more
        }
    }
};

struct comparing_sink {
    stream_comparison whole;
    stream_comparison object;
    bool whole_wanted = false;
    std::size_t written = 0;
    // The stream from the object's first difference to the end of its
    // vertex lines (what came before is the object's own bytes): what the
    // vertices are compared with when the bytes differ.
    std::string* head = nullptr;
    std::size_t head_limit = 0;
};

// The writer's file calls, pointed at the comparison of this thread's
// regeneration, so that the tool's writer itself is used unchanged.
thread_local comparing_sink* sink = nullptr;

std::ptrdiff_t compare_write(int /*fd*/, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    if (sink->whole_wanted) {
        sink->whole.feed(sink->written, bytes, size);
    }
    sink->object.feed(sink->written, bytes, size);
    if (const std::size_t d = sink->object.first_difference; d != std::string_view::npos) {
        const std::size_t from = std::max(sink->written, sink->object.skip + d);
        const std::size_t to = std::min(sink->written + size, sink->head_limit);
        if (from < to) {
            sink->head->append(bytes + (from - sink->written), to - from);
        }
    }
    sink->written += size;
    return static_cast<std::ptrdiff_t>(size);
}

int compare_close(int /*fd*/) { return 0; }

// The longest the tool's text before the end of its last vertex line can
// be: its fixed lines, the object line, and 31 bytes a vertex line.
std::size_t tool_head_bound(const parsed_object& object) {
    return tool_preamble + object.name.size() + 64 + std::size_t{31} * object.vertex_count();
}

// Whether most vertices of the object (more than half) have the
// coordinates the tool writes, as its text `head` from its object line on
// gives them: only then
// can the object be the tool's output, its text or a few of its values
// changed. A hand-made object may have counts that fit the sphere's
// formulas, and one vertex that gives the radius, but not the rest.
bool vertices_are_the_tools(const parsed_object& object, std::string_view head) {
    const char* p = head.data();
    const char* const end = p + head.size();
    const auto next_line = [&] {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        p = lf == nullptr ? end : static_cast<const char*>(lf) + 1;
    };
    // Past the object line and the comment and blank lines after it: each
    // vertex line is "x y z", blanks, a TAB and the index's comment.
    next_line();
    while (p < end && (*p == '#' || *p == '\r')) {
        next_line();
    }
    const std::size_t vertices = object.vertex_count();
    std::size_t same = 0;
    for (std::size_t v = 0; v < vertices && p < end; ++v) {
        bool equal = true;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            int coordinate = 0;
            const auto [after, error] = std::from_chars(p, end, coordinate);
            if (error != std::errc()) {
                return false;
            }
            equal = equal && object.xyz[3 * v + axis] == coordinate;
            p = after + (after < end ? 1 : 0);
        }
        same += equal ? 1 : 0;
        // Decided either way once half are known.
        if (2 * same > vertices || 2 * (v + 1 - same) >= vertices) {
            break;
        }
        next_line();
    }
    return 2 * same > vertices;
}

}  // namespace

identity_result compare_with_tool(const parsed_object& object) {
    identity_result result;
    if (!object.tool_like || object.byte_count > largest_tool_output ||
        object.declared_polygons == 0) {
        return result;
    }
    const std::int64_t vertices = object.declared_vertices;
    const std::int64_t polygons = object.declared_polygons;
    const std::int64_t lng = polygons - vertices + 2;
    if (vertices < 2 || lng < 1 || lng > 32767) {
        return result;
    }
    const std::int64_t lat = polygons / lng;
    // The opposite pole, the last vertex but one, lies at (0, 2 radius, 0).
    const double pole_y = object.xyz[3 * static_cast<std::size_t>(vertices - 2) + 1];
    if (!(std::fabs(pole_y) <= 32767) || pole_y != std::trunc(pole_y) ||
        std::fmod(pole_y, 2) != 0) {
        return result;
    }
    sphere_params params;
    params.objname = object.name;
    params.radius = static_cast<std::int16_t>(pole_y / 2);
    params.lng = static_cast<std::int16_t>(lng);
    params.lat = static_cast<std::int16_t>(lat);
    params.color = static_cast<std::int16_t>(object.surface[0]);
    const shape_judgement judgement = judge_shape(params);
    if (!judgement.shape) {
        return result;
    }

    // Kept from object to object, so that a thread allocates it once.
    thread_local std::string head;
    head.clear();
    const std::string_view object_lines = object.byte_view().substr(object.object_offset);
    comparing_sink comparison;
    comparison.head = &head;
    comparison.head_limit = tool_head_bound(object);
    comparison.whole_wanted = object.from_file_start;
    comparison.whole.expected = object.byte_view();
    comparison.object.expected = object_lines;
    comparison.object.skip = tool_preamble;
    sink = &comparison;
    {
        plg_writer writer({compare_write, compare_close});
        if (writer.attach(0, "memory")) {
            make_sphere(writer, *judgement.shape);
        }
        writer.close();
    }
    sink = nullptr;
    comparison.whole.end(comparison.written);
    comparison.object.end(comparison.written);
    const bool object_same = comparison.object.first_difference == std::string_view::npos;
    if (!object_same) {
        // The bytes before the first difference are the object's own.
        const std::size_t same_bytes =
            std::min(comparison.object.first_difference, object_lines.size());
        head.insert(0, object_lines.substr(0, same_bytes));
    }
    if (!object_same && !vertices_are_the_tools(object, head)) {
        return result;
    }

    result.checked = true;
    result.arguments = shell_word(object.name) + " " + std::to_string(params.radius) + " " +
                       std::to_string(params.lng) + " " + std::to_string(params.lat) + " " +
                       std::to_string(params.color);
    result.object_same = object_same;
    result.file_same = result.object_same && object.from_file_start &&
                       comparison.whole.first_difference == std::string_view::npos;
    if (!result.object_same) {
        const std::string_view lines = comparison.object.expected;
        const std::size_t at = comparison.object.first_difference;
        const std::string_view before = lines.substr(0, at);
        const std::size_t breaks =
            static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
        const std::size_t line_start = breaks == 0 ? 0 : before.rfind('\n') + 1;
        result.line = object.line + breaks;
        result.column = at - line_start + 1;
    }
    return result;
}

}  // namespace tolvaran::check
