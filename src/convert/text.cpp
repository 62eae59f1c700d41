/*
 * Turns numbers into text and text into numbers, cuts input into lines and fields, and builds the
 * wording of places for messages. Both number readers refuse empty or overlong text and leave the
 * grammar to the checker's parsers. The writer tests its digits with that same real reader, so a
 * change in what the reader accepts also changes what is written. Lines and fields are views into
 * the caller's text, which must outlive them.
 */
#include "convert/text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "check/numbers.hpp"
#include "convert/messages.hpp"
#include "convert/model.hpp"
#include "text/quote.hpp"

namespace tolvaran::convert {

// The shortest digits that read back as `value`, found by printing with
// ever more digits, each correctly rounded, and reading them back with the
// checker's exact reader; the same on every C library that rounds
// correctly (std::to_chars for doubles is missing from emscripten's).
void append_shortest(std::string& out, double value) {
    constexpr double exact_whole = 9007199254740992.0;  // 2^53
    // Also true for -0.0, so its sign is dropped here.
    if (value == 0) {
        out += '0';
        return;
    }
    // Below 2^53 a whole double converts to an integer exactly, and at most 16 digits and a sign
    // fit the buffer. Larger values take the digit search instead.
    if (value == std::trunc(value) && std::fabs(value) < exact_whole) {
        char text[24];
        const std::to_chars_result r =
            std::to_chars(text, text + sizeof text, static_cast<std::int64_t>(value));
        out.append(text, r.ptr);
        return;
    }
    char text[40];
    int length = 0;
    // 17 significant digits identify any finite double, so the last pass suffices even when the
    // shorter ones fail; 0.1 already stops at one digit. The value must be finite, because the
    // splitting below relies on an exponent in the printed text.
    for (int digits = 1; digits <= 17; ++digits) {
        length = std::snprintf(text, sizeof text, "%.*e", digits - 1, value);
        double back = 0;
        if (read_real(std::string_view(text, static_cast<std::size_t>(length)), back) &&
            back == value) {
            break;
        }
    }
    // "-1.2345e-07": sign, digits without the point, exponent.
    std::string_view printed(text, static_cast<std::size_t>(length));
    if (printed.front() == '-') {
        out += '-';
        printed.remove_prefix(1);
    }
    const std::size_t e_at = printed.find('e');
    std::string digits(printed.substr(0, e_at));
    std::erase(digits, '.');
    std::int64_t exponent = 0;
    std::string_view exponent_text = printed.substr(e_at + 1);
    if (exponent_text.front() == '+') {
        exponent_text.remove_prefix(1);
    }
    (void)read_whole(exponent_text, exponent);
    const auto count = static_cast<std::int64_t>(digits.size());
    // Exponents -5 to 16 are written without an exponent. For 0.00012 the digits are "12" and the
    // exponent is -4, so three zeros go between "0." and the digits.
    if (exponent >= -5 && exponent < 17) {
        if (exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else if (exponent + 1 >= count) {
            // Only whole values from 2^53 up get here: 1e16 has the one digit "1" and gains 16
            // zeros.
            out += digits;
            out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
        } else {
            // The point falls inside the digits: 12.5 has "125" and exponent 1, so two digits go
            // before it.
            out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
            out += '.';
            out.append(digits, static_cast<std::size_t>(exponent + 1));
        }
        return;
    }
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out.append(digits, 1);
    }
    out += exponent < 0 ? "e-" : "e+";
    const std::int64_t magnitude = exponent < 0 ? -exponent : exponent;
    // Pads the exponent to two digits, as printf does.
    if (magnitude < 10) {
        out += '0';
    }
    out += std::to_string(magnitude);
}

std::string shortest(double value) {
    std::string out;
    append_shortest(out, value);
    return out;
}

bool read_real(std::string_view text, double& value) {
    if (text.empty() || text.size() > check::max_number) {
        return false;
    }
    double quantum = 0;
    return check::parse_coordinate(text.data(), text.data() + text.size(), value, quantum) ==
           check::number_status::ok;
}

bool read_whole(std::string_view text, std::int64_t& value) {
    // Both bounds are exclusive, so two accepted values can be added without overflow. The range
    // is tested after the parse, so `value` may have changed even when the result is false.
    constexpr std::int64_t limit = std::int64_t{1} << 62;
    if (text.empty() || text.size() > check::max_number) {
        return false;
    }
    return check::parse_whole(text.data(), text.data() + text.size(), value) ==
               check::number_status::ok &&
           value > -limit && value < limit;
}

bool line_reader::next(std::string_view& line) {
    // A final line ending opens no further line: "a\n" gives one line, while "a\n\nb" gives three,
    // the middle one empty.
    if (rest_.empty()) {
        return false;
    }
    const std::size_t end = rest_.find('\n');
    line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    ++number_;
    return true;
}

void split_fields(std::string_view line, std::vector<std::string_view>& out) {
    // Clearing keeps the vector's capacity, so a caller that passes the same one for each line
    // saves allocations.
    out.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            ++i;
        }
        // Blanks at the end of the line leave i equal to start, and so add no empty field.
        if (i > start) {
            out.push_back(line.substr(start, i - start));
        }
    }
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    split_fields(line, out);
    return out;
}

std::string line_place(std::uint64_t line) {
    return say(message::place_line, {{"line", std::to_string(line)}});
}

std::string line_column_place(std::uint64_t line, std::uint64_t column) {
    return say(message::place_line_column,
               {{"line", std::to_string(line)}, {"column", std::to_string(column)}});
}

std::string byte_place(std::uint64_t byte) {
    return say(message::place_byte, {{"byte", std::to_string(byte)}});
}

std::string object_place(std::string_view name) {
    return say(message::place_object, {{"name", quoted(name)}});
}

std::string quoted(std::string_view text) {
    constexpr std::size_t longest = 40;
    if (text.size() <= longest) {
        return quote_name(text);
    }
    // Cut at the start of a character, so that a long UTF-8 name is not
    // shown as escapes where it was cut.
    std::size_t cut = longest;
    // Bytes of the form 10xxxxxx continue a character. If a two-byte character fills bytes 39 and
    // 40, the cut moves back from 40 to 39. Reading text[cut] is in range because the text is
    // longer than 40 bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return quote_name(text.substr(0, cut)) + "...";
}

}  // namespace tolvaran::convert

namespace tolvaran::convert {

std::string file_stem(std::string_view file) {
    if (file.empty() || file == "-") {
        return "object";
    }
    // Both separators count on every system, so a backslash in a POSIX file name also ends a
    // folder.
    const std::size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        file.remove_prefix(slash + 1);
    }
    const std::size_t dot = file.rfind('.');
    // Only the last extension goes, "b.tar.gz" giving "b.tar"; a leading dot is kept, so ".stl"
    // stays whole.
    if (dot != std::string_view::npos && dot > 0) {
        file = file.substr(0, dot);
    }
    // Empty when the path ends in a separator.
    return file.empty() ? std::string("object") : std::string(file);
}

void require_finite(double value, const std::string& file, const std::string& place) {
    if (!std::isfinite(value)) {
        throw convert_error(file, place, say(message::coordinate_not_finite));
    }
}

}  // namespace tolvaran::convert
