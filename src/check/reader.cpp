#include "check/reader.hpp"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "check/line_scan.hpp"
#include "check/numbers.hpp"
#include "text/quote.hpp"

namespace tolvaran::check {

void parsed_object::reset_geometry() {
    name.clear();
    complete = false;
    has_errors = false;
    last_line = 0;
    xyz.clear();
    whole_only = true;
    coarsest = 0;
    byte_count = 0;
    tool_like = false;
    has_strays = false;
    vertex_line.clear();
    vertex_column.clear();
    polygon_start.assign(1, 0);
    indices.clear();
    surface.clear();
    unread_surface.clear();
    polygon_line.clear();
    polygon_column.clear();
    findings.clear();
}

namespace {

// Bytes are read in blocks of this size, and the first block is what the
// reader judges "text or not" by.
constexpr std::size_t block_size = std::size_t{256} * 1024;
// A partial line of up to max_line_length bytes, moved to the front, and a
// whole block after it; then readable bytes past the end, so that a line's
// start can be sorted scan_width bytes at a time and its fields read eight
// bytes at a time.
constexpr std::size_t buffer_size = max_line_length + block_size;
constexpr std::size_t buffer_slack = readable_past_end;
static_assert(buffer_slack >= scan_width + 8);
// Bytes a line of an object is expected to take, at most, for the room
// kept for its bytes.
constexpr std::size_t reserved_per_line = 32;
constexpr std::size_t no_stray = static_cast<std::size_t>(-1);

// Lines before the first object are gathered with it for identity only up
// to the size of the tool's largest output.
constexpr std::size_t keep_limit = largest_tool_output;

constexpr double not_read = std::numeric_limits<double>::quiet_NaN();

// Ctrl-Z: DOS editors ended a file's text with it, and DOS readers stopped
// there.
constexpr char dos_end_of_file = '\x1A';

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Every C0 control but TAB (LF never reaches a line's text; a CR there is
// not part of a line ending), and DEL.
bool is_control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

const char* first_control(const char* p, const char* end) {
    for (; p < end; ++p) {
        if (is_control(*p)) {
            return p;
        }
    }
    return end;
}

const char* skip_blanks(const char* p, const char* end) {
    while (p < end && is_blank(*p)) {
        ++p;
    }
    return p;
}

// A field ends at a blank or at a '#', which begins a comment even glued to
// the field ("3#bottom").
const char* field_end(const char* p, const char* end) {
    while (p < end && !is_blank(*p) && *p != '#') {
        ++p;
    }
    return p;
}

// Whether a line whose first field begins at p is a comment line: '#' and
// '*' lines as the format describes them, and ';' lines as some writers
// make them.
bool is_comment_line(const char* p) { return *p == '#' || *p == '*' || *p == ';'; }

// The end of a whole number written plainly ("12", "-3", at most eight
// digits), with its value, or nullptr for anything else: the common case
// of every field, taken eight bytes at a time without a branch per digit
// (the buffer has readable bytes past every line).
[[gnu::always_inline]] inline const char* plain_whole(const char* p, const char* end,
                                                      std::int64_t& value) {
    const bool negative = *p == '-';
    const char* q = p + (negative ? 1 : 0);
    // Each byte less '0': a digit is 0 to 9, anything else has its top bit
    // set here or after adding 0x76 (borrows and carries only reach bytes
    // after the first non-digit, which are not looked at).
    const std::uint64_t t = load_le8(q) - 0x3030303030303030ULL;
    const std::uint64_t non_digit = (t | (t + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
    auto length = static_cast<std::size_t>(non_digit == 0 ? 8 : std::countr_zero(non_digit) / 8);
    length = std::min(length, static_cast<std::size_t>(end - q));
    const char* after = q + length;
    if (length == 0 || (after < end && !is_blank(*after))) {
        return nullptr;
    }
    // The digits moved to the top, zeros before them; then pairs, fours and
    // eights of digits combined in place.
    std::uint64_t v = t << (8 * (8 - length));
    v = (v * 10 + (v >> 8U)) & 0x00FF00FF00FF00FFULL;
    v = (v * 100 + (v >> 16U)) & 0x0000FFFF0000FFFFULL;
    v = (v * 10000 + (v >> 32U)) & 0xFFFFFFFFULL;
    value = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    return after;
}

// The bits set in w, in a few operations where the machine has no
// instruction for it (a call into the compiler's library otherwise).
int ones_in(std::uint64_t w) {
    w -= (w >> 1U) & 0x5555555555555555ULL;
    w = (w & 0x3333333333333333ULL) + ((w >> 2U) & 0x3333333333333333ULL);
    w = (w + (w >> 4U)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<int>((w * 0x0101010101010101ULL) >> 56U);
}

// The fields of a line's first scan_width bytes, found from the kinds of
// its bytes: each field's first byte and the byte after its last, and the
// bytes no plain whole number holds (all but digits and a '-' before one).
// Bytes from `length` on count as blanks, so that the last field ends
// where the line does.
struct plain_fields {
    plain_fields(const byte_kinds& kinds, std::size_t length) {
        const std::uint64_t inside = (std::uint64_t{1} << length) - 1;
        const std::uint64_t blank = kinds.blank | ~inside;
        const std::uint64_t field = ~blank;
        starts = field & ~(field << 1U);
        ends = blank & (field << 1U);
        minus = kinds.minus;
        const std::uint64_t sign = kinds.minus & starts & (kinds.digit >> 1U);
        not_plain = field & ~kinds.digit & ~sign;
    }
    // The next field of [line, line + length) as a whole number of at most
    // eight digits; false when there is none or it is longer. Whether it
    // and the fields before it are plain is told by plain(). Bytes past
    // the line are readable.
    bool next(const char* line, std::int64_t& value, std::size_t& at) {
        if (starts == 0) {
            return false;
        }
        const auto first = static_cast<unsigned>(std::countr_zero(starts));
        last = static_cast<unsigned>(std::countr_zero(ends));
        starts &= starts - 1;
        ends &= ends - 1;
        const unsigned negative = static_cast<unsigned>(minus >> first) & 1U;
        const unsigned length = last - first - negative;
        if (length - 1 >= 8) {
            return false;
        }
        // The digits moved to the top, zeros before them; then pairs, fours
        // and eights of digits combined in place, each step one multiply
        // (a * 10 * 2^8 + a, then shifted down: 10 times a digit plus the
        // next, with no carry into the byte above).
        std::uint64_t v = (load_le8(line + first + negative) - 0x3030303030303030ULL)
                          << (8 * (8 - length));
        v = ((v * (10 * 256 + 1)) >> 8U) & 0x00FF00FF00FF00FFULL;
        v = ((v * (100 * 65536 + 1)) >> 16U) & 0x0000FFFF0000FFFFULL;
        v = (v * (10000 * 0x100000000ULL + 1)) >> 32U;
        value = negative != 0 ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
        at = first;
        return true;
    }

    // Whether the fields read so far are all plain whole numbers.
    [[nodiscard]] bool plain() const { return (not_plain & ((std::uint64_t{1} << last) - 1)) == 0; }

    std::uint64_t starts;
    std::uint64_t ends;
    std::uint64_t minus;
    std::uint64_t not_plain;
    unsigned last = 0;  // the end of the last field read
};

// The first LF in [p, end), or nullptr: eight bytes at a time, inline,
// since most lines are a few dozen bytes and a call costs as much as the
// search; bytes past `end` are readable but not looked at.
[[gnu::always_inline]] inline const char* find_lf(const char* p, const char* end) {
#if defined(__GNUC__) && (defined(__SSE2__) || defined(__ARM_NEON) || defined(__wasm_simd128__))
    // Sixteen bytes a step where the machine has vectors (elsewhere they
    // would be taken apart byte by byte): most lines are found in two.
    using bytes16 = unsigned char __attribute__((vector_size(16)));
    while (end - p >= 16) {
        bytes16 v;
        std::memcpy(&v, p, sizeof v);
        const auto lf = v == '\n';
        char lanes[16];
        std::memcpy(lanes, &lf, sizeof lanes);
        const std::uint64_t low = load_le8(lanes);
        const std::uint64_t high = load_le8(lanes + 8);
        if ((low | high) != 0) {
            return low != 0 ? p + std::countr_zero(low) / 8 : p + 8 + std::countr_zero(high) / 8;
        }
        p += 16;
    }
#endif
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    while (end - p >= 8) {
        const std::uint64_t x = load_le8(p) ^ (ones * '\n');
        // The top bit of the first zero byte is exact (borrows only reach
        // bytes after it).
        const std::uint64_t zero = (x - ones) & ~x & highs;
        if (zero != 0) {
            return p + std::countr_zero(zero) / 8;
        }
        p += 8;
    }
    for (; p < end; ++p) {
        if (*p == '\n') {
            return p;
        }
    }
    return nullptr;
}

// The first byte at or after `from` and before `to` that no line may hold:
// a control byte other than TAB, LF and the CR of a CR LF, DEL, or a CR not
// before an LF; `to` when there is none. data[to] must be readable. Sixteen
// bytes at a time, so that a file without any costs the reader a glance.
std::size_t first_stray(const char* data, std::size_t from, std::size_t to) {
    std::size_t i = from;
#if defined(__GNUC__)
    using bytes16 = unsigned char __attribute__((vector_size(16)));
    // Non-zero when one of the 16 bytes from `at` is stray.
    const auto strays = [data](std::size_t at) {
        bytes16 v;
        bytes16 next;
        std::memcpy(&v, data + at, sizeof v);
        std::memcpy(&next, data + at + 1, sizeof next);
        const auto stray = ((v < 0x20) & (v != '\t') & (v != '\n') & (v != '\r')) | (v == 0x7F) |
                           ((v == '\r') & (next != '\n'));
        std::uint64_t halves[2];
        std::memcpy(halves, &stray, sizeof halves);
        return halves[0] | halves[1];
    };
    // Two blocks a test: the test, not the comparisons, is what costs.
    for (; i + 32 <= to; i += 32) {
        if ((strays(i) | strays(i + 16)) != 0) {
            break;
        }
    }
    for (; i + 16 <= to; i += 16) {
        if (strays(i) != 0) {
            break;
        }
    }
#endif
    for (; i < to; ++i) {
        const char c = data[i];
        if ((is_control(c) && c != '\r' && c != '\n') || (c == '\r' && data[i + 1] != '\n')) {
            return i;
        }
    }
    return to;
}

// The first CR alone (a classic Mac line end) before `to`, given `stray`,
// the first byte from the line's start that first_stray finds (every CR
// alone is one); `to` when there is none. data[to] must be readable.
std::size_t first_lone_cr(const char* data, std::size_t stray, std::size_t to) {
    while (stray < to && data[stray] != '\r') {
        stray = first_stray(data, stray + 1, to);
    }
    return std::min(stray, to);
}

// The finding's words for a control byte in a line (a CR there ends the
// line, so it is never one).
std::string control_message(char c) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(c));
    return say(phrase::control_byte, {{"byte", code}});
}

std::string quoted_field(const char* first, const char* last) {
    constexpr std::size_t shown = 24;
    const auto length = static_cast<std::size_t>(last - first);
    if (length <= shown) {
        return quote_name(std::string_view(first, length));
    }
    return quote_name(std::string_view(first, shown)) + "...";
}

// What the first block looks like when it is not text, in the finding's
// words, or nothing.
std::string judge_text(const char* data, std::size_t size) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    if (size >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        return say(phrase::utf16_le_marked);
    }
    if (size >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        return say(phrase::utf16_be_marked);
    }
    std::size_t nul_even = 0;
    std::size_t nul_odd = 0;
    std::size_t controls = 0;
    std::size_t first_nul = size;
    for (std::size_t i = 0; i < size; ++i) {
        if (byte(i) == 0) {
            (i % 2 == 0 ? nul_even : nul_odd) += 1;
            first_nul = std::min(first_nul, i);
        } else if (is_control(data[i]) && data[i] != '\r' && data[i] != '\n') {
            ++controls;
        }
    }
    // UTF-16 of Latin text: every other byte is NUL, on one side.
    const std::size_t nuls = nul_even + nul_odd;
    if (nuls * 4 >= size && nuls >= 2 && (nul_even * 10 <= nuls || nul_odd * 10 <= nuls)) {
        return say(nul_odd > nul_even ? phrase::utf16_le : phrase::utf16_be);
    }
    if (nuls > 0) {
        return say(phrase::binary_nul, {{"byte", grouped(first_nul + 1)}});
    }
    // A stray control byte in text is reported where it is; many of them
    // say the file is something else.
    if (controls * 32 > size) {
        return say(phrase::binary_controls,
                   {{"controls", grouped(controls)}, {"size", grouped(size)}});
    }
    return {};
}

// Whether an object of these counts can be one the tool writes: lng points
// a ring and lat bands give (lat - 1) * lng + 2 vertices and lat * lng
// polygons.
bool tool_counts(std::int64_t vertices, std::int64_t polygons) {
    const std::int64_t lng = polygons - vertices + 2;
    if (lng < 1 || polygons % lng != 0) {
        return false;
    }
    const std::int64_t lat = polygons / lng;
    return lat >= 2 && (lat - 1) * lng + 2 == vertices;
}

// What the splitter and the object parser share: the line being read, its
// columns, and the finding of a control byte in it, which `reader` reports
// as it reports every finding of the line.
template <typename reader>
class line_reader {
protected:
    std::uint64_t column(const char* p) const {
        return static_cast<std::uint64_t>(p - line_first_) + 1;
    }
    // Reports the first control byte in [first, last), if there is one.
    bool control_in(const char* first, const char* last) {
        const char* control = first_control(first, last);
        if (control == last) {
            return false;
        }
        static_cast<reader*>(this)->report(finding_code::control_character, column(control),
                                           [&] { return control_message(*control); });
        return true;
    }

    std::uint64_t line_ = 0;
    const char* line_first_ = nullptr;  // column 1 of the line being read
};

// Reads the lines of one object from its bytes in memory: every field of
// its vertex and polygon lines, and the control bytes of any line after
// the object line, which the splitter has judged already.
class object_parser : public line_reader<object_parser> {
public:
    explicit object_parser(parsed_object& object) : o_(object) {}
    void run();

private:
    friend class line_reader<object_parser>;
    template <typename message_fn>
    void report(finding_code code, std::uint64_t col, message_fn&& message,
                std::int64_t polygon = -1, std::int64_t vertex = -1) {
        if (o_.findings.admit(code)) {
            o_.findings.keep({code, line_, col, o_.index, polygon, vertex, 0, message()});
        }
    }
    // A '#' right after a field: reported once an object.
    void glued_comment_at(const char* p);
    void read_vertex_line(const char* p, const char* end);
    void read_polygon_line(const char* p, const char* end);
    // The common lines, clean and of plain whole numbers, read without the
    // general grammar; false leaves the line to the general reading.
    bool read_plain_vertex_line(const char* p, const char* end);
    bool read_plain_polygon_line(const char* p, const char* end);
    // The same for a line shorter than scan_width, read from the kinds of
    // its bytes.
    bool read_scanned_vertex_line(const char* line, std::size_t length, const byte_kinds& kinds);
    bool read_scanned_polygon_line(const char* line, std::size_t length, const byte_kinds& kinds);
    void check_rest(const char* p, const char* end);

    parsed_object& o_;
    bool clean_line_ = true;
    bool glued_reported_ = false;
};

void object_parser::run() {
    const char* const data = o_.bytes.data();
    const std::size_t size = o_.byte_count;
    o_.xyz.reserve(3 * std::size_t{o_.declared_vertices});
    o_.vertex_line.reserve(o_.declared_vertices);
    o_.vertex_column.reserve(o_.declared_vertices);
    o_.polygon_start.reserve(std::size_t{o_.declared_polygons} + 1);
    o_.indices.reserve(4 * std::size_t{o_.declared_polygons});
    o_.surface.reserve(o_.declared_polygons);
    o_.polygon_line.reserve(o_.declared_polygons);
    o_.polygon_column.reserve(o_.declared_polygons);

    // From the object line, which the splitter has read; bytes[size] is
    // readable (the slack).
    std::size_t begin = o_.object_offset;
    std::size_t stray = o_.has_strays ? first_stray(data, begin, size) : size;
    line_ = o_.line - 1;
    // The splitter reported a '#' glued to a field of the object line.
    glued_reported_ = o_.findings.counts()[code_slot(finding_code::glued_comment)] > 0;
    std::uint64_t vertices_left = o_.declared_vertices;
    std::uint64_t polygons_left = o_.declared_polygons;
    bool object_line = true;
    while (begin < size && (vertices_left > 0 || polygons_left > 0)) {
        const char* first = data + begin;
        // The line's start sorted at once: its LF, when the line is short,
        // and its fields.
        const byte_kinds kinds = scan_kinds(first);
        const std::size_t left = size - begin;
        const std::uint64_t lfs =
            kinds.lf & (left >= scan_width ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1);
        const char* lf =
            lfs != 0 ? first + std::countr_zero(lfs)
                     : find_lf(first + std::min<std::size_t>(left, scan_width), data + size);
        const std::size_t lf_at = lf == nullptr ? size : static_cast<std::size_t>(lf - data);
        const std::size_t cr = stray < lf_at ? first_lone_cr(data, stray, lf_at) : lf_at;
        std::size_t next = lf == nullptr ? size : lf_at + 1;
        const char* end = lf == nullptr ? data + size : lf > first && lf[-1] == '\r' ? lf - 1 : lf;
        if (cr < lf_at) {
            end = data + cr;
            next = cr + 1;
        }
        ++line_;
        line_first_ = first;
        clean_line_ = stray >= static_cast<std::size_t>(end - data);
        if (stray < next) {
            stray = first_stray(data, next, size);
        }
        begin = next;
        if (std::exchange(object_line, false)) {
            continue;
        }
        if (const auto length = static_cast<std::size_t>(end - first);
            clean_line_ && length < scan_width) {
            if (vertices_left > 0 ? read_scanned_vertex_line(first, length, kinds)
                                  : read_scanned_polygon_line(first, length, kinds)) {
                --(vertices_left > 0 ? vertices_left : polygons_left);
                continue;
            }
        }
        const char* p = skip_blanks(first, end);
        if (p == end) {
            continue;
        }
        if (is_comment_line(p)) {
            check_rest(p, end);
            continue;
        }
        if (vertices_left > 0) {
            read_vertex_line(p, end);
            --vertices_left;
        } else {
            read_polygon_line(p, end);
            --polygons_left;
        }
    }
}

void object_parser::glued_comment_at(const char* p) {
    if (!std::exchange(glued_reported_, true)) {
        report(finding_code::glued_comment, column(p), [] { return say(phrase::glued_comment); });
    }
}

void object_parser::check_rest(const char* p, const char* end) {
    if (!clean_line_ && control_in(p, end)) {
        o_.has_errors = true;
    }
}

bool object_parser::read_plain_vertex_line(const char* p, const char* end) {
    const char* first = p;
    std::int64_t v[3];
    for (int c = 0; c < 3; ++c) {
        p = skip_blanks(p, end);
        if (p == end) {
            return false;
        }
        p = plain_whole(p, end, v[c]);
        if (p == nullptr) {
            return false;
        }
    }
    const double xyz[3] = {static_cast<double>(v[0]), static_cast<double>(v[1]),
                           static_cast<double>(v[2])};
    o_.xyz.insert(o_.xyz.end(), xyz, xyz + 3);
    o_.vertex_line.push_back(line_);
    o_.vertex_column.push_back(static_cast<std::uint32_t>(column(first)));
    return true;
}

bool object_parser::read_scanned_vertex_line(const char* line, std::size_t length,
                                             const byte_kinds& kinds) {
    plain_fields fields(kinds, length);
    std::int64_t v[3];
    std::size_t at[3];
    if (!fields.next(line, v[0], at[0]) || !fields.next(line, v[1], at[1]) ||
        !fields.next(line, v[2], at[2]) || !fields.plain()) {
        return false;
    }
    for (const std::int64_t c : v) {
        o_.xyz.push_back(static_cast<double>(c));
    }
    o_.vertex_line.push_back(line_);
    o_.vertex_column.push_back(static_cast<std::uint32_t>(at[0] + 1));
    return true;
}

bool object_parser::read_scanned_polygon_line(const char* line, std::size_t length,
                                              const byte_kinds& kinds) {
    plain_fields fields(kinds, length);
    std::int64_t surface = 0;
    std::int64_t count = 0;
    std::size_t first = 0;
    std::size_t at = 0;
    if (!fields.next(line, surface, first) || !fields.next(line, count, at) || !fields.plain() ||
        surface < -32768 || surface > 65535 || count < 1 || count > 64) {
        return false;
    }
    const std::size_t start = o_.indices.size();
    const std::int64_t vertices = o_.declared_vertices;
    for (std::int64_t k = 0; k < count; ++k) {
        std::int64_t index = 0;
        if (!fields.next(line, index, at) || index < 0 || index >= vertices) {
            o_.indices.resize(start);
            return false;
        }
        o_.indices.push_back(static_cast<std::uint16_t>(index));
    }
    if (!fields.plain()) {
        o_.indices.resize(start);
        return false;
    }
    o_.polygon_start.push_back(static_cast<std::uint32_t>(o_.indices.size()));
    o_.surface.push_back(static_cast<std::uint16_t>(surface < 0 ? surface + 65536 : surface));
    o_.polygon_line.push_back(line_);
    o_.polygon_column.push_back(static_cast<std::uint32_t>(first + 1));
    return true;
}

bool object_parser::read_plain_polygon_line(const char* p, const char* end) {
    const char* first = p;
    std::int64_t surface = 0;
    std::int64_t count = 0;
    p = plain_whole(p, end, surface);
    if (p == nullptr || surface < -32768 || surface > 65535) {
        return false;
    }
    p = skip_blanks(p, end);
    if (p == end || (p = plain_whole(p, end, count)) == nullptr || count < 1 || count > 64) {
        return false;
    }
    const std::size_t start = o_.indices.size();
    const std::int64_t vertices = o_.declared_vertices;
    for (std::int64_t k = 0; k < count; ++k) {
        p = skip_blanks(p, end);
        std::int64_t index = 0;
        if (p == end || (p = plain_whole(p, end, index)) == nullptr || index < 0 ||
            index >= vertices) {
            o_.indices.resize(start);
            return false;
        }
        o_.indices.push_back(static_cast<std::uint16_t>(index));
    }
    o_.polygon_start.push_back(static_cast<std::uint32_t>(o_.indices.size()));
    o_.surface.push_back(static_cast<std::uint16_t>(surface < 0 ? surface + 65536 : surface));
    o_.polygon_line.push_back(line_);
    o_.polygon_column.push_back(static_cast<std::uint32_t>(column(first)));
    return true;
}

void object_parser::read_vertex_line(const char* p, const char* end) {
    if (clean_line_ && read_plain_vertex_line(p, end)) {
        return;
    }
    static const char* const axis[3] = {"x", "y", "z"};
    double value[3] = {not_read, not_read, not_read};
    const std::int64_t vertex = static_cast<std::int64_t>(o_.vertex_count());
    const auto line_error = [&](finding_code code, const char* at, auto&& message) {
        report(code, column(at), message, -1, vertex);
        o_.has_errors = true;
        value[0] = value[1] = value[2] = not_read;
    };
    const char* first = p;
    bool ok = true;
    for (int c = 0; c < 3 && ok; ++c) {
        p = skip_blanks(p, end);
        if (p == end || *p == '#') {
            line_error(finding_code::missing_field, p, [&] {
                return say(phrase::no_coordinate, {{"axis", axis[c]}});
            });
            ok = false;
            break;
        }
        std::int64_t whole = 0;
        if (const char* e = plain_whole(p, end, whole); e != nullptr) {
            value[c] = static_cast<double>(whole);
            p = e;
            continue;
        }
        const char* e = field_end(p, end);
        double q = 0;
        const number_status status = parse_coordinate(p, e, value[c], q);
        if (status == number_status::ok) {
            if (q > 0) {
                o_.whole_only = false;
                o_.coarsest = std::max(o_.coarsest, q);
            }
            p = e;
            if (p < end && *p == '#') {
                glued_comment_at(p);
            }
            continue;
        }
        ok = false;
        if (status == number_status::not_a_number && first_control(p, e) != e) {
            control_in(p, e);
            o_.has_errors = true;
            value[0] = value[1] = value[2] = not_read;
        } else if (status == number_status::too_long) {
            line_error(finding_code::too_long, p, [&] {
                return say(phrase::field_too_long,
                           {{"field", axis[c]}, {"max", grouped(max_number)}});
            });
        } else if (status == number_status::out_of_range) {
            line_error(finding_code::out_of_range, p, [&] {
                return say(phrase::not_finite, {{"field", axis[c]}, {"text", quoted_field(p, e)}});
            });
        } else {
            line_error(finding_code::not_a_number, p, [&] {
                return say(phrase::field_not_a_number,
                           {{"field", axis[c]}, {"text", quoted_field(p, e)}});
            });
        }
    }
    if (ok) {
        check_rest(p, end);
    }
    o_.xyz.insert(o_.xyz.end(), value, value + 3);
    o_.vertex_line.push_back(line_);
    o_.vertex_column.push_back(static_cast<std::uint32_t>(column(first)));
}

void object_parser::read_polygon_line(const char* p, const char* end) {
    if (clean_line_ && read_plain_polygon_line(p, end)) {
        return;
    }
    const std::int64_t polygon = static_cast<std::int64_t>(o_.polygon_count());
    const std::size_t start = o_.indices.size();
    const char* first = p;
    std::uint16_t bits = 0;
    const auto line_error = [&](finding_code code, const char* at, auto&& message) {
        report(code, column(at), message, polygon);
        o_.has_errors = true;
        o_.indices.resize(start);
    };
    const auto field_error = [&](number_status status, const char* at, const char* e,
                                 const std::string& what) {
        if (status == number_status::not_a_number && first_control(at, e) != e) {
            control_in(at, e);
            o_.has_errors = true;
            o_.indices.resize(start);
        } else if (status == number_status::too_long) {
            line_error(finding_code::too_long, at, [&] {
                return say(phrase::field_too_long, {{"field", what}, {"max", grouped(max_number)}});
            });
        } else {
            line_error(finding_code::not_a_number, at, [&] {
                return say(phrase::field_not_a_number,
                           {{"field", what}, {"text", quoted_field(at, e)}});
            });
        }
    };
    const auto glued = [&](const char* at) {
        if (at < end && *at == '#') {
            glued_comment_at(at);
        }
    };
    const auto push = [&] {
        o_.polygon_start.push_back(static_cast<std::uint32_t>(o_.indices.size()));
        o_.surface.push_back(bits);
        o_.polygon_line.push_back(line_);
        o_.polygon_column.push_back(static_cast<std::uint32_t>(column(first)));
    };

    // The surface value.
    std::int64_t whole = 0;
    const char* e = plain_whole(p, end, whole);
    if (e != nullptr && whole >= -32768 && whole <= 65535) {
        bits = static_cast<std::uint16_t>(whole < 0 ? whole + 65536 : whole);
    } else {
        e = field_end(p, end);
        const number_status status = parse_surface(p, e, bits);
        if (status == number_status::out_of_range) {
            line_error(finding_code::out_of_range, p, [&] {
                return say(phrase::surface_out_of_range, {{"text", quoted_field(p, e)}});
            });
            o_.unread_surface.push_back(static_cast<std::uint32_t>(polygon));
            push();
            return;
        }
        if (status != number_status::ok) {
            field_error(status, p, e, "the surface value");
            o_.unread_surface.push_back(static_cast<std::uint32_t>(polygon));
            push();
            return;
        }
    }
    glued(e);
    p = skip_blanks(e, end);

    // The vertex count.
    if (p == end || *p == '#') {
        line_error(finding_code::missing_field, p, [] { return say(phrase::no_vertex_count); });
        push();
        return;
    }
    const char* count_at = p;
    std::int64_t count = 0;
    e = plain_whole(p, end, count);
    if (e == nullptr) {
        e = field_end(p, end);
        const number_status status = parse_whole(p, e, count);
        if (status != number_status::ok) {
            field_error(status, p, e, "the polygon's vertex count");
            push();
            return;
        }
    }
    if (count < 1 || count > max_count) {
        line_error(finding_code::out_of_range, p, [&] {
            return say(phrase::vertex_count_out_of_range,
                       {{"text", std::string_view(p, static_cast<std::size_t>(e - p))}});
        });
        push();
        return;
    }
    glued(e);
    p = e;

    // The indices; fields after them are extensions.
    const std::int64_t vertices = o_.declared_vertices;
    for (std::int64_t k = 0; k < count; ++k) {
        p = skip_blanks(p, end);
        if (p == end || *p == '#') {
            line_error(finding_code::index_count, count_at, [&] {
                return say(phrase::index_count,
                           {{"polygon", grouped(static_cast<std::uint64_t>(polygon))},
                            {"count", grouped(static_cast<std::uint64_t>(count))},
                            {"held", grouped(static_cast<std::uint64_t>(k))}});
            });
            push();
            return;
        }
        std::int64_t index = 0;
        e = plain_whole(p, end, index);
        if (e == nullptr) {
            e = field_end(p, end);
            const number_status status = parse_whole(p, e, index);
            if (status != number_status::ok) {
                field_error(status, p, e, "index " + std::to_string(k + 1));
                push();
                return;
            }
        }
        if (index < 0 || index >= vertices) {
            const char* at = p;
            line_error(finding_code::bad_index, at, [&] {
                const std::string_view text(at, static_cast<std::size_t>(e - at));
                if (index < 0) {
                    return say(phrase::negative_index, {{"text", text}});
                }
                if (vertices == 0) {
                    return say(phrase::index_without_vertices, {{"text", text}});
                }
                return say(phrase::index_past_last,
                           {{"text", text},
                            {"vertices", grouped(static_cast<std::uint64_t>(vertices))},
                            {"last", grouped(static_cast<std::uint64_t>(vertices - 1))}});
            });
            push();
            return;
        }
        o_.indices.push_back(static_cast<std::uint16_t>(index));
        glued(e);
        p = e;
    }
    check_rest(p, end);
    push();
}

// Streams the file: splits it into lines, judges what is the file's as a
// whole (text or not, line endings, comment lines, object lines,
// truncation, text after the objects) and gathers each object's bytes, from
// its object line to its last polygon line, for the object parser. The
// handler gets each object and the findings between objects in file order.
class splitter : public line_reader<splitter> {
public:
    splitter(byte_source source, const code_policy& policy, object_handler& handler)
        : source_(source), handler_(handler), gap_(policy), object_(policy) {}

    file_facts run();

private:
    friend class line_reader<splitter>;
    enum class section { object_line, vertices, polygons };
    enum class line_ending : std::uint8_t { none, crlf, lf, cr };

    // Where the findings of the line being read go.
    finding_group& group() { return section_ == section::object_line ? gap_ : object_.findings; }
    std::int64_t object_index() const {
        return section_ == section::object_line ? -1 : object_.index;
    }
    template <typename message_fn>
    void report(finding_code code, std::uint64_t col, message_fn&& message) {
        finding_group& g = group();
        if (g.admit(code)) {
            g.keep({code, line_, col, object_index(), -1, -1, 0, message()});
        }
    }
    // A fault that ends the reading of the file.
    template <typename message_fn>
    void stop(finding_code code, std::uint64_t col, message_fn&& message) {
        report(code, col, message);
        facts_.stopped = true;
    }

    // A finding where the text ends: after its last line ending, or in its
    // last line (which is then still in the buffer).
    template <typename message_fn>
    void report_at_end(finding_code code, message_fn&& message) {
        const std::uint64_t last = line_;
        const bool after_last = last_line_ended_ || last == 0;
        const std::uint64_t col =
            after_last ? 1 : static_cast<std::uint64_t>(buffer_.get() + end_ - line_first_) + 1;
        line_ = after_last ? last + 1 : last;
        report(code, col, message);
        line_ = last;
    }

    bool fill(bool whole_block);
    // Where the unread bytes end in a 0x1A and nothing but line endings, the
    // 0x1A's offset; else no_stray.
    std::size_t dos_end_in_tail() const;
    void scan_for_strays();
    void read_lines();
    void read_line(const char* first, const char* end, line_ending ending, std::size_t next_offset);
    // Counts the common lines of a section, from `first` and its LF `lf`
    // on: clean, ended as the file's first line, neither blank nor a
    // comment, and not the section's last. Returns the LF of the first line
    // left to read_line (begin_ is its start).
    const char* count_section_lines(const char* first, const char* lf);
    void judge_ending(line_ending ending, const char* end);
    void read_object_line(const char* p, const char* end, std::size_t raw_offset, bool has_stray);
    void finish_section(std::size_t next_offset);
    void hand_on();
    void finish();

    // The object's bytes, from `gather_mark_` in the buffer, moved into
    // `object_.bytes` before the buffer moves.
    void gather_until(std::size_t offset);

    byte_source source_;
    object_handler& handler_;
    finding_group gap_;
    parsed_object object_;
    file_facts facts_;

    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0;  // the next line's first byte in the buffer
    std::size_t end_ = 0;    // the end of the bytes in the buffer
    bool at_end_ = false;
    std::uint64_t buffer_offset_ = 0;  // the file offset of buffer_[0]
    bool dos_end_ = false;             // the text ended at a 0x1A, which end_ leaves out

    section section_ = section::object_line;
    std::int64_t left_ = 0;  // lines of the section still to come
    std::int64_t objects_complete_ = 0;

    line_ending first_ending_ = line_ending::none;
    bool last_line_ended_ = true;  // the last line read ended in a line ending
    bool mixed_reported_ = false;
    bool cr_reported_ = false;
    bool semicolon_reported_ = false;
    bool star_reported_ = false;

    // The first byte in the buffer at or after the line being read that no
    // line may hold, or no_stray; every byte before scanned_ was looked at.
    // A line before it is clean: no control byte anywhere in it.
    std::size_t stray_ = no_stray;
    std::size_t scanned_ = 0;
    bool clean_line_ = true;

    // Gathering the file's first bytes (for the first object's identity)
    // until its object line, then each object's.
    bool gathering_ = true;
    bool gathering_prefix_ = true;
    std::size_t gather_mark_ = 0;
};

file_facts splitter::run() {
    buffer_.reset(new (std::nothrow) char[buffer_size + buffer_slack]());
    if (!buffer_) {
        facts_.read_error = ENOMEM;
        return facts_;
    }
    object_.reset_geometry();
    if (!fill(true)) {
        return facts_;
    }
    if (end_ == 0) {
        line_ = 1;
        line_first_ = buffer_.get();
        if (dos_end_) {
            report(finding_code::dos_end_of_file, 1, [] { return say(phrase::dos_end); });
        }
        stop(finding_code::empty_file, 1, [] { return say(phrase::empty_file); });
        handler_.gap(gap_);
        return facts_;
    }
    std::string not_text = judge_text(buffer_.get(), std::min(end_, block_size));
    if (!not_text.empty()) {
        line_ = 1;
        line_first_ = buffer_.get();
        stop(finding_code::not_text, 1, [&] { return std::move(not_text); });
        handler_.gap(gap_);
        return facts_;
    }
    read_lines();
    finish();
    return facts_;
}

bool splitter::fill(bool whole_block) {
    const bool ended_before = at_end_;
    gather_until(begin_);
    const std::size_t rest = end_ - begin_;
    std::memmove(buffer_.get(), buffer_.get() + begin_, rest);
    buffer_offset_ += begin_;
    gather_mark_ = 0;
    scanned_ -= std::min(scanned_, begin_);
    if (stray_ != no_stray) {
        stray_ -= begin_;
    }
    begin_ = 0;
    end_ = rest;
    const std::size_t wanted = whole_block ? block_size : 1;
    std::size_t got = 0;
    // Bytes ending in a 0x1A and line endings are read on: only what comes
    // after them tells whether the 0x1A ends the text.
    while (!at_end_ && (got < wanted || dos_end_in_tail() != no_stray) && end_ < buffer_size) {
        const std::ptrdiff_t n = source_.read(source_.context, buffer_.get() + end_,
                                              std::min(block_size, buffer_size - end_));
        if (n < 0) {
            facts_.read_error = errno != 0 ? errno : EIO;
            at_end_ = true;
            return false;
        }
        if (n == 0) {
            at_end_ = true;
        }
        end_ += static_cast<std::size_t>(n);
        got += static_cast<std::size_t>(n);
        facts_.bytes += static_cast<std::uint64_t>(n);
    }
    if (at_end_ && !ended_before) {
        if (const std::size_t dos_end = dos_end_in_tail(); dos_end != no_stray) {
            // Only line endings after it: the text ends at the 0x1A.
            dos_end_ = true;
            end_ = dos_end;
            if (stray_ != no_stray && stray_ >= end_) {
                stray_ = no_stray;
            }
            scanned_ = std::min(scanned_, end_);
        }
        // The byte after the last tells that a final CR ends no CR LF.
        buffer_[end_] = '\0';
    }
    scan_for_strays();
    return true;
}

std::size_t splitter::dos_end_in_tail() const {
    std::size_t i = end_;
    while (i > begin_ && (buffer_[i - 1] == '\r' || buffer_[i - 1] == '\n')) {
        --i;
    }
    return i > begin_ && buffer_[i - 1] == dos_end_of_file ? i - 1 : no_stray;
}

void splitter::scan_for_strays() {
    // The last byte waits for the next, which tells whether a CR is a CR LF.
    const std::size_t limit = at_end_ ? end_ : end_ - std::min<std::size_t>(end_, 1);
    if (stray_ == no_stray && scanned_ < limit) {
        const std::size_t found = first_stray(buffer_.get(), scanned_, limit);
        stray_ = found == limit ? no_stray : found;
    }
    scanned_ = std::max(scanned_, limit);
}

void splitter::read_lines() {
    char* const base = buffer_.get();
    // A UTF-8 byte-order mark is taken as text, then read past.
    if (end_ >= 3 && std::memcmp(base, "\xEF\xBB\xBF", 3) == 0) {
        line_ = 1;
        line_first_ = base;
        report(finding_code::byte_order_mark, 1, [] { return say(phrase::byte_order_mark); });
        line_ = 0;
        begin_ = 3;  // the mark is no column of the first line
    }
    while (!facts_.stopped) {
        const char* first = base + begin_;
        const char* lf = find_lf(first, base + end_);
        if (section_ != section::object_line) {
            lf = count_section_lines(first, lf);
            first = base + begin_;
        }
        // A CR alone ends a line too (classic Mac text); each is a stray
        // byte, so a line before the next stray byte ends at its LF.
        const std::size_t judged =
            std::min(lf == nullptr ? end_ : static_cast<std::size_t>(lf - base), scanned_);
        if (const std::size_t cr = stray_ < judged ? first_lone_cr(base, stray_, judged) : judged;
            cr < judged) {
            line_first_ = first;
            if (cr - begin_ > max_line_length) {
                ++line_;
                stop(finding_code::too_long, max_line_length + 1, [] {
                    return say(phrase::line_too_long, {{"max", grouped(max_line_length)}});
                });
                return;
            }
            read_line(first, base + cr, line_ending::cr, cr + 1);
            begin_ = cr + 1;
            continue;
        }
        if (lf == nullptr) {
            if (end_ - begin_ > max_line_length) {
                ++line_;
                line_first_ = first;
                stop(finding_code::too_long, max_line_length + 1, [] {
                    return say(phrase::line_too_long, {{"max", grouped(max_line_length)}});
                });
                return;
            }
            if (at_end_) {
                if (begin_ < end_) {
                    line_first_ = first;
                    read_line(first, base + end_, line_ending::none, end_);
                }
                return;
            }
            if (!fill(false)) {
                facts_.stopped = true;
                return;
            }
            continue;
        }
        const bool crlf = lf > first && lf[-1] == '\r';
        const char* content_end = crlf ? lf - 1 : lf;
        line_first_ = first;
        if (static_cast<std::size_t>(content_end - line_first_) > max_line_length) {
            ++line_;
            stop(finding_code::too_long, max_line_length + 1, [] {
                return say(phrase::line_too_long, {{"max", grouped(max_line_length)}});
            });
            return;
        }
        const auto next = static_cast<std::size_t>(lf + 1 - base);
        read_line(first, content_end, crlf ? line_ending::crlf : line_ending::lf, next);
        begin_ = next;
    }
}

const char* splitter::count_section_lines(const char* first, const char* lf) {
    char* const base = buffer_.get();
    const bool crlf = first_ending_ == line_ending::crlf;
    if (!crlf && first_ending_ != line_ending::lf) {
        return lf;
    }
    // First 64 bytes at a time, among bytes judged free of strays (so that
    // a CR there is one of a CR LF): the lines that end in them, up to one
    // that begins otherwise than with a digit or '-' (blank, a comment,
    // empty, or only unusual) or ends unlike the first.
    const std::size_t judged = std::min(scanned_, stray_);
    std::size_t at = begin_;
    while (left_ > 1 && at + 64 <= judged) {
        const line_ends k = scan_line_ends(base + at);
        const std::uint64_t crlf_ends = k.lf & (k.cr << 1U);
        const std::uint64_t wrong_end = crlf ? k.lf & ~crlf_ends : crlf_ends;
        const std::uint64_t odd = (((k.lf << 1U) | 1U) & ~k.plain_start) | wrong_end;
        std::uint64_t lfs =
            odd == 0 ? k.lf : k.lf & ((std::uint64_t{1} << std::countr_zero(odd)) - 1);
        // The section's last line is read_line's, which closes the section.
        std::int64_t lines = ones_in(lfs);
        for (; lines > left_ - 1; --lines) {
            lfs &= ~std::bit_floor(lfs);
        }
        if (lfs == 0) {
            break;
        }
        line_ += static_cast<std::uint64_t>(lines);
        left_ -= lines;
        at += static_cast<std::size_t>(64 - std::countl_zero(lfs));
    }
    if (at != begin_) {
        last_line_ended_ = true;
        begin_ = at;
        first = base + at;
        lf = find_lf(first, base + end_);
    }
    // The section's last line is read_line's, which closes the section.
    while (left_ > 1 && lf != nullptr) {
        const auto lf_at = static_cast<std::size_t>(lf - base);
        if (lf_at >= scanned_ || (stray_ != no_stray && stray_ <= lf_at) ||
            (lf > first && lf[-1] == '\r') != crlf) {
            return lf;
        }
        const char* content_end = crlf ? lf - 1 : lf;
        if (static_cast<std::size_t>(content_end - first) > max_line_length) {
            return lf;
        }
        const char* p = skip_blanks(first, content_end);
        if (p == content_end || is_comment_line(p)) {
            return lf;
        }
        ++line_;
        --left_;
        last_line_ended_ = true;
        begin_ = lf_at + 1;
        first = lf + 1;
        lf = find_lf(first, base + end_);
    }
    facts_.lines = line_;
    return lf;
}

void splitter::read_line(const char* first, const char* end, line_ending ending,
                         std::size_t next_offset) {
    clean_line_ = stray_ == no_stray || stray_ >= static_cast<std::size_t>(end - buffer_.get());
    // A stray byte in the line or as its ending (a CR alone); no_stray is past every offset.
    const bool has_stray = stray_ < next_offset;
    if (has_stray) {
        // Past this line, the next stray byte, if any, among those looked at.
        const std::size_t found = first_stray(buffer_.get(), next_offset, scanned_);
        stray_ = found == scanned_ ? no_stray : found;
    }
    ++line_;
    facts_.lines = line_;
    last_line_ended_ = ending != line_ending::none;
    if (has_stray && section_ != section::object_line) {
        object_.has_strays = true;
    }
    const char* p = skip_blanks(line_first_, end);
    const bool comment = p != end && is_comment_line(p);
    // Most lines end as the first did.
    const bool judged = ending == first_ending_ && ending != line_ending::cr;
    if (!judged && (section_ != section::object_line || p == end || comment)) {
        judge_ending(ending, end);
    }
    if (p == end) {
        return;
    }
    if (comment) {
        if (*p == ';' && !semicolon_reported_) {
            semicolon_reported_ = true;
            report(finding_code::semicolon_comment, column(p),
                   [] { return say(phrase::semicolon_comment); });
        }
        if (*p == '*' && !star_reported_) {
            star_reported_ = true;
            report(finding_code::star_comment, column(p), [] { return say(phrase::star_comment); });
        }
        // An object's own lines are the object parser's.
        if (section_ == section::object_line && !clean_line_) {
            control_in(p, end);
        }
        return;
    }
    if (section_ == section::object_line) {
        read_object_line(p, end, static_cast<std::size_t>(first - buffer_.get()), has_stray);
        // Judged after the object has begun, so that a finding of this
        // line's ending is the object's, in line and column order with its
        // others.
        if (!judged) {
            judge_ending(ending, end);
        }
    } else {
        --left_;
    }
    // An empty section is over at once: "name 0 0" is a whole object.
    while (section_ != section::object_line && left_ == 0 && !facts_.stopped) {
        finish_section(next_offset);
    }
}

void splitter::judge_ending(line_ending ending, const char* end) {
    if (ending == line_ending::none) {
        return;
    }
    static const char* const names[] = {"", "CR LF", "LF", "CR"};
    if (ending == line_ending::cr && !cr_reported_) {
        cr_reported_ = true;
        report(finding_code::cr_line_endings, column(end), [] { return say(phrase::lone_cr); });
    }
    if (first_ending_ == line_ending::none) {
        first_ending_ = ending;
    } else if (ending != first_ending_ && !mixed_reported_) {
        mixed_reported_ = true;
        report(finding_code::mixed_line_endings, column(end), [&] {
            return say(phrase::mixed_endings, {{"ending", names[static_cast<int>(ending)]},
                                               {"first", names[static_cast<int>(first_ending_)]}});
        });
    }
}

void splitter::read_object_line(const char* p, const char* end, std::size_t raw_offset,
                                bool has_stray) {
    // After a complete object, a line that cannot start another is text
    // left over; before any, it is the first object's line at fault.
    const bool after_object = objects_complete_ > 0;
    const auto fail = [&](finding_code code, const char* at, const std::string& message) {
        if (after_object && code != finding_code::control_character) {
            stop(finding_code::trailing_text, column(p), [&] {
                return say(phrase::trailing_text, {{"reason", message}});
            });
        } else {
            stop(code, column(at), [&] { return message; });
        }
    };
    // The name is every byte up to a blank, a '#' too: readers that split
    // the line at blanks read it so, and the tool writes such names.
    const char* name_end = p;
    while (name_end < end && !is_blank(*name_end)) {
        ++name_end;
    }
    if (const char* control = clean_line_ ? name_end : first_control(p, name_end);
        control != name_end) {
        control_in(p, name_end);
        facts_.stopped = true;
        return;
    }
    // A '#' in the name, or the first glued to a count, reported once the
    // object has begun.
    const auto* hash_in_name =
        static_cast<const char*>(std::memchr(p, '#', static_cast<std::size_t>(name_end - p)));
    const char* glued = hash_in_name;
    std::int64_t counts[2] = {0, 0};
    const char* what[2] = {"vertex count", "polygon count"};
    const char* field[2] = {"the vertex count", "the polygon count"};
    const char* q = name_end;
    for (int i = 0; i < 2; ++i) {
        q = skip_blanks(q, end);
        if (q == end || *q == '#') {
            fail(finding_code::missing_field, q,
                 say(q == end ? phrase::object_line_lacks : phrase::object_line_lacks_commented,
                     {{"count", what[i]}}));
            return;
        }
        const char* e = field_end(q, end);
        if (glued == nullptr && e < end && *e == '#') {
            glued = e;
        }
        const number_status status = parse_whole(q, e, counts[i]);
        if (status == number_status::not_a_number && first_control(q, e) != e) {
            control_in(q, e);
            facts_.stopped = true;
            return;
        }
        if (status == number_status::too_long) {
            fail(finding_code::too_long, q,
                 say(phrase::field_too_long, {{"field", field[i]}, {"max", grouped(max_number)}}));
            return;
        }
        if (status != number_status::ok) {
            fail(finding_code::not_a_number, q,
                 say(phrase::field_not_a_number,
                     {{"field", field[i]}, {"text", quoted_field(q, e)}}));
            return;
        }
        if (counts[i] < 0 || counts[i] > max_count) {
            fail(finding_code::out_of_range, q,
                 say(phrase::count_out_of_range,
                     {{"field", field[i]},
                      {"text", std::string_view(q, static_cast<std::size_t>(e - q))}}));
            return;
        }
        q = e;
    }
    if (!clean_line_ && control_in(q, end)) {
        facts_.stopped = true;
        return;
    }

    // A new object: what came before it is reported first.
    handler_.gap(gap_);
    gap_.clear();
    object_.reset_geometry();
    object_.index = static_cast<std::int64_t>(facts_.objects);
    ++facts_.objects;
    object_.name.assign(p, name_end);
    object_.line = line_;
    object_.column = column(p);
    object_.declared_vertices = static_cast<std::uint32_t>(counts[0]);
    object_.declared_polygons = static_cast<std::uint32_t>(counts[1]);
    object_.tool_like = tool_counts(counts[0], counts[1]);
    // A CR alone ending the object line, which the object parser must see.
    object_.has_strays = has_stray;
    if (gathering_prefix_ && gathering_) {
        // The first object: its bytes start at the file's start.
        object_.from_file_start = true;
        object_.bytes_first_line = 1;
        object_.object_offset = object_.bytes.size() + (raw_offset - gather_mark_);
    } else {
        object_.bytes.clear();
        object_.from_file_start = false;
        object_.bytes_first_line = line_;
        object_.object_offset = 0;
        gather_mark_ = raw_offset;
        gathering_ = true;
    }
    gathering_prefix_ = false;
    // Room for the object's lines at the length of the tool's, so that its
    // bytes are not copied as they grow; room never written costs no
    // memory. Longer lines grow the bytes as before.
    object_.bytes.reserve(object_.bytes.size() +
                          (std::size_t{object_.declared_vertices} + object_.declared_polygons) *
                              reserved_per_line);

    left_ = counts[0];
    section_ = section::vertices;
    if (glued != nullptr) {
        report(finding_code::glued_comment, column(glued), [&] {
            return say(glued == hash_in_name ? phrase::hash_in_name : phrase::glued_comment);
        });
    }
}

void splitter::finish_section(std::size_t next_offset) {
    if (section_ == section::vertices) {
        section_ = section::polygons;
        left_ = object_.declared_polygons;
        return;
    }
    // The object is complete.
    object_.complete = true;
    object_.last_line = line_;
    gather_until(next_offset);
    if (objects_complete_ == 0) {
        facts_.first_object_end = buffer_offset_ + next_offset;
        facts_.first_object_end_line = line_;
    }
    ++objects_complete_;
    hand_on();
}

void splitter::hand_on() {
    gathering_ = false;
    section_ = section::object_line;
    object_.byte_count = object_.bytes.size();
    // Readable bytes past the end, for reading fields eight bytes at a time.
    object_.bytes.append(buffer_slack, '\0');
    handler_.object(object_);
}

void splitter::gather_until(std::size_t offset) {
    if (!gathering_) {
        return;
    }
    if (gathering_prefix_ && object_.bytes.size() + (offset - gather_mark_) > keep_limit) {
        // Lines before the first object, more than the tool's output holds.
        gathering_ = false;
        object_.bytes.clear();
        return;
    }
    object_.bytes.append(buffer_.get() + gather_mark_, offset - gather_mark_);
    gather_mark_ = offset;
}

void splitter::finish() {
    if (facts_.read_error != 0) {
        return;
    }
    if (dos_end_ && !facts_.stopped) {
        report_at_end(finding_code::dos_end_of_file, [] { return say(phrase::dos_end); });
    }
    if (section_ != section::object_line) {
        // The object ends with the file, or with an error that ended the
        // reading: what was read of it is still the object parser's.
        if (!facts_.stopped) {
            const bool in_vertices = section_ == section::vertices;
            const std::uint64_t wanted =
                in_vertices ? object_.declared_vertices : object_.declared_polygons;
            const std::uint64_t read = wanted - static_cast<std::uint64_t>(left_);
            report_at_end(finding_code::truncated, [&] {
                return say(in_vertices ? phrase::truncated_vertices : phrase::truncated_polygons,
                           {{"read", grouped(read)},
                            {"wanted", grouped(wanted)},
                            {"name", quote_name(object_.name)},
                            {"line", grouped(object_.line)}});
            });
            facts_.stopped = true;
        }
        object_.has_errors = true;
        object_.tool_like = false;
        gather_until(end_);
        hand_on();
    } else if (!facts_.stopped && facts_.objects == 0) {
        if (gap_.admit(finding_code::no_object)) {
            gap_.keep({finding_code::no_object, 1, 1, -1, -1, -1, 0, say(phrase::no_object)});
        }
        facts_.stopped = true;
    }
    handler_.gap(gap_);
}

}  // namespace

void parse_object(parsed_object& object) { object_parser(object).run(); }

file_facts read_plg(byte_source source, const code_policy& policy, object_handler& handler) {
    // The reader's buffer is large: on the heap, not the stack.
    const auto r = std::make_unique<splitter>(source, policy, handler);
    return r->run();
}

}  // namespace tolvaran::check
