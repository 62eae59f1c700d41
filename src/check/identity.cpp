#include "check/identity.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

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

    // Chunks come in stream order, and once a difference is found later ones are ignored. With
    // skip 60, a chunk of 30 bytes at position 50 gives from 10 and at 0, so its last 20 bytes
    // meet the start of expected.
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
            // memcmp found a difference within the common bytes, so this loop stops without a
            // bound.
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
    // A stream that ends early shows only here, because feed() meets no byte that differs.
    void end(std::size_t written) {
        if (first_difference == std::string_view::npos &&
            written - std::min(written, skip) < expected.size()) {
            first_difference = written - std::min(written, skip);  // the file holds more
        }
    }
};

// Whether most vertices of the object (more than half) have the
// coordinates the tool writes, told from the tool's text as it is written:
// only then can the object be the tool's output, its text or a few of its
// values changed. A hand-made object may have counts that fit the
// sphere's formulas, and one vertex that gives the radius, but not the
// rest. The text is the object line, blank and comment lines, then a line
// "x y z", blanks, a TAB and the index's comment for each vertex; it is
// read a line at a time, so nothing of it is kept but a line cut by a
// block's end, and no further than it takes to decide.
class vertex_tally {
public:
    explicit vertex_tally(const parsed_object& object) : object_(object) {}

    void feed(std::string_view bytes) {
        while (!bytes.empty() && !decided_) {
            const std::size_t lf = bytes.find('\n');
            if (lf == std::string_view::npos) {
                cut_.append(bytes);
                return;
            }
            if (cut_.empty()) {
                line(bytes.substr(0, lf));
            } else {
                cut_.append(bytes.substr(0, lf));
                line(cut_);
                cut_.clear();
            }
            bytes.remove_prefix(lf + 1);
        }
    }
    [[nodiscard]] bool most_are_the_tools() const { return 2 * same_ > object_.vertex_count(); }

private:
    void line(std::string_view text) {
        if (!past_object_line_) {
            past_object_line_ = true;
            return;
        }
        if (text.empty() || text.front() == '#' || text.front() == '\r') {
            return;
        }
        const char* p = text.data();
        const char* const end = p + text.size();
        bool equal = true;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            int coordinate = 0;
            const auto [after, error] = std::from_chars(p, end, coordinate);
            if (error != std::errc()) {
                same_ = 0;  // not the tool's text as it is known here
                decided_ = true;
                return;
            }
            equal = equal && object_.xyz[3 * vertex_ + axis] == coordinate;
            p = after + (after < end ? 1 : 0);
        }
        same_ += equal ? 1 : 0;
        ++vertex_;
        const std::size_t vertices = object_.vertex_count();
        decided_ = vertex_ == vertices || 2 * same_ > vertices || 2 * (vertex_ - same_) >= vertices;
    }

    const parsed_object& object_;
    std::string cut_;
    bool past_object_line_ = false;
    bool decided_ = false;
    std::size_t vertex_ = 0;
    std::size_t same_ = 0;
};

struct comparing_sink {
    stream_comparison whole;
    stream_comparison object;
    bool whole_wanted = false;
    std::size_t written = 0;
    // Fed from the object's first difference on, after the bytes before it,
    // which are the object's own.
    vertex_tally* vertices = nullptr;
    bool tallying = false;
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
        const std::string_view expected = sink->object.expected;
        const std::size_t from = std::max(sink->written, sink->object.skip + d);
        if (!std::exchange(sink->tallying, true)) {
            sink->vertices->feed(expected.substr(0, std::min(d, expected.size())));
        }
        if (from < sink->written + size) {
            sink->vertices->feed({bytes + (from - sink->written), sink->written + size - from});
        }
    }
    sink->written += size;
    return static_cast<std::ptrdiff_t>(size);
}

int compare_close(int /*fd*/) { return 0; }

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

    const std::string_view object_lines = object.byte_view().substr(object.object_offset);
    vertex_tally vertices_seen(object);
    comparing_sink comparison;
    comparison.vertices = &vertices_seen;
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
    // Without a difference while the tool wrote, every byte it wrote is the
    // object's (the file holds more), its vertex lines too.
    if (!object_same && comparison.tallying && !vertices_seen.most_are_the_tools()) {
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
