/*
 * Parses an object file strictly from front to back and names the first departure from the layout.
 * The text is split into lines once; a cursor hands them out in order, and small take functions
 * bite matching pieces off the front of the current line. A line is accepted only when nothing is
 * left of it, and the file only when no line is left. The vertex count read early on decides which
 * lines are the two poles and which polygon indices are valid.
 */
#include "helpers/plg_reader.hpp"

#include <charconv>
#include <cstdint>
#include <vector>

#include "helpers/helpers.hpp"

namespace tolvaran::testing {
namespace {

class line_cursor {
public:
    // Keeps a reference and not a copy, so the vector of lines must outlive the cursor.
    explicit line_cursor(const std::vector<std::string_view>& lines) : lines_(lines) {}
    // The next line; false at the end.
    bool next(std::string_view& line) {
        if (at_end()) {
            return false;
        }
        line = lines_[next_++];
        return true;
    }
    [[nodiscard]] bool at_end() const { return next_ == lines_.size(); }

private:
    const std::vector<std::string_view>& lines_;
    std::size_t next_ = 0;
};

// A canonical decimal 16-bit integer at the front of `s`: an optional minus,
// no leading zeros, no plus sign, no "-0".
bool take_number(std::string_view& s, int& value) {
    // A leading minus shifts the first digit to position 1; the digit count below leaves the sign
    // out.
    std::size_t digits_from = s.starts_with('-') ? 1 : 0;
    std::size_t end = digits_from;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9') {
        ++end;
    }
    const std::size_t digits = end - digits_from;
    // Refuses spellings that have a shorter or plainer form, along with no digits at all: "", "-",
    // "007" and "-0" fail, while "0" and "-7" pass.
    if (digits == 0 || (digits > 1 && s[digits_from] == '0') ||
        (digits_from == 1 && digits == 1 && s[1] == '0')) {
        return false;
    }
    const auto parsed = std::from_chars(s.data(), s.data() + end, value);
    // Digits too many for an int come back as an error from from_chars; 40000 fits an int and is
    // caught by the 16-bit bounds. The text is left unconsumed on failure, although value may
    // already have changed.
    if (parsed.ec != std::errc{} || value < INT16_MIN || value > INT16_MAX) {
        return false;
    }
    s.remove_prefix(end);
    return true;
}

// Consumes the text only on a full match, so a failed call leaves the view as it was.
bool take_text(std::string_view& s, std::string_view text) {
    if (!s.starts_with(text)) {
        return false;
    }
    s.remove_prefix(text.size());
    return true;
}

// Uses up a line even when it differs; that is harmless because the callers give up at the first
// mismatch. Running out of lines also counts as a mismatch.
bool expect_line(line_cursor& lines, std::string_view text) {
    std::string_view line;
    return lines.next(line) && line == text;
}

}  // namespace

std::string read_plg(std::string_view text, plg_object& object) {
    // Starts from an empty object, so nothing of an earlier read survives. After a fault it holds
    // whatever was read up to that point.
    object = plg_object{};
    const auto all_lines = crlf_lines(text);
    if (!all_lines) {
        return "a line lacks its CR LF or holds a stray CR or LF";
    }
    line_cursor lines(*all_lines);
    std::string_view line;
    if (!expect_line(lines, "#plg file produced by Tolvaran") ||
        !expect_line(lines, "#written by Dremmick") || !expect_line(lines, "")) {
        return "the two comment lines are not as written";
    }
    if (!lines.next(line)) {
        return "no object line";
    }
    // The name runs to the first blank, so it cannot contain one: "s 8 12" gives name "s" and
    // leaves "8 12" for the counts.
    const std::size_t blank = line.find(' ');
    if (blank == 0 || blank == std::string_view::npos) {
        return "the object line has no name";
    }
    object.name = std::string(line.substr(0, blank));
    line.remove_prefix(blank + 1);
    if (!take_number(line, object.vertex_count) || !take_text(line, " ") ||
        !take_number(line, object.polygon_count) || !line.empty()) {
        return "the object line's counts are malformed";
    }
    // The last two vertices are always read as poles, so fewer than two cannot be laid out. The
    // upper bound, 32767, comes from take_number.
    if (object.vertex_count < 2 || object.polygon_count < 0) {
        return "the object line's counts are out of range";
    }
    if (!expect_line(lines, "") || !expect_line(lines, "#Vertices") || !expect_line(lines, "")) {
        return "the vertex heading is not as written";
    }
    for (int i = 0; i < object.vertex_count; ++i) {
        if (!lines.next(line)) {
            return "vertex " + std::to_string(i) + " is missing";
        }
        plg_vertex v;
        bool ok = true;
        // The last line is the origin pole, with its five blanks matched byte for byte; v keeps
        // its zeros. The line before it is the opposite pole, where only y varies. With 8 vertices
        // these are indices 7 and 6, and 0 to 5 carry three free coordinates.
        if (i == object.vertex_count - 1) {
            ok = take_text(line, "0 0 0     \t #");
        } else if (i == object.vertex_count - 2) {
            ok = take_text(line, "0 ") && take_number(line, v.y) && take_text(line, " 0 \t #");
        } else {
            ok = take_number(line, v.x) && take_text(line, " ") && take_number(line, v.y) &&
                 take_text(line, " ") && take_number(line, v.z) && take_text(line, " \t #");
        }
        int index = -1;
        if (!ok || !take_number(line, index) || !line.empty()) {
            return "vertex line " + std::to_string(i) + " is malformed";
        }
        // The number in the trailing comment has to equal the position, which exposes a skipped,
        // repeated or reordered vertex.
        if (index != i) {
            return "vertex line " + std::to_string(i) + " carries index " + std::to_string(index);
        }
        object.vertices.push_back(v);
    }
    if (!expect_line(lines, "") || !expect_line(lines, "#Polys") || !expect_line(lines, "")) {
        return "the polygon heading is not as written";
    }
    for (int i = 0; i < object.polygon_count; ++i) {
        if (!lines.next(line)) {
            return "polygon " + std::to_string(i) + " is missing";
        }
        plg_polygon p;
        int corners = 0;
        if (!take_number(line, p.color) || !take_text(line, " ") || !take_number(line, corners) ||
            (corners != 3 && corners != 4)) {
            return "polygon line " + std::to_string(i) + " is malformed";
        }
        // Reads exactly as many indices as the line announced: too few fail in the loop, too many
        // are left over for the trailing text check.
        for (int k = 0; k < corners; ++k) {
            int index = 0;
            if (!take_text(line, " ") || !take_number(line, index)) {
                return "polygon line " + std::to_string(i) + " is malformed";
            }
            // Indices count from 0, so with 8 vertices 7 is the last valid one. Later users can
            // index the vertices without a further check.
            if (index < 0 || index >= object.vertex_count) {
                return "polygon " + std::to_string(i) + " names vertex " + std::to_string(index) +
                       " of " + std::to_string(object.vertex_count);
            }
            p.indices.push_back(index);
        }
        if (!line.empty()) {
            return "polygon line " + std::to_string(i) + " has trailing text";
        }
        object.polygons.push_back(std::move(p));
    }
    if (!lines.at_end()) {
        return "text follows the last polygon";
    }
    return {};
}

}  // namespace tolvaran::testing
