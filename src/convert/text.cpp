#include "convert/text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "check/numbers.hpp"
#include "convert/model.hpp"

namespace tolvaran::convert {

#if !defined(__cpp_lib_to_chars)
namespace {

// std::to_chars(double) for a C++ library without it (WebAssembly's): the
// fewest significant digits that read back as `value` (by printf's %.*e and
// strtod, exact in the C locale), written as to_chars writes them: fixed or
// scientific, whichever is shorter, fixed on a tie.
void append_shortest_by_printf(std::string& out, double value) {
    char text[40];
    int precision = 0;
    for (; precision < 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*e", precision, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    const std::string scientific = text;
    const std::size_t e = scientific.find('e');
    const bool negative = scientific[0] == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.') {
            digits += scientific[i];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    std::string exponent_text = exponent < 0 ? "e-" : "e+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) {
        exponent_text += '0';
    }
    exponent_text += std::to_string(magnitude);
    std::string sci = digits.substr(0, 1);
    if (digits.size() > 1) {
        sci += '.';
        sci += digits.substr(1);
    }
    sci += exponent_text;
    std::string fixed;
    const auto count = static_cast<int>(digits.size());
    if (exponent >= 0) {
        if (count <= exponent + 1) {
            // A whole number: its exact digits, as to_chars writes them
            // (of as many digits as the shortest ones padded with zeros).
            char whole[320];
            std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
            fixed = whole;
        } else {
            fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                    digits.substr(static_cast<std::size_t>(exponent + 1));
        }
    } else {
        fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    if (negative) {
        out += '-';
    }
    out += fixed.size() <= sci.size() ? fixed : sci;
}

}  // namespace
#endif

void append_shortest(std::string& out, double value) {
    if (value == 0) {
        out += '0';
        return;
    }
#if defined(__cpp_lib_to_chars)
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    out.append(text, r.ptr);
#else
    append_shortest_by_printf(out, value);
#endif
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
    constexpr std::int64_t limit = std::int64_t{1} << 62;
    if (text.empty() || text.size() > check::max_number) {
        return false;
    }
    return check::parse_whole(text.data(), text.data() + text.size(), value) ==
               check::number_status::ok &&
           value > -limit && value < limit;
}

bool line_reader::next(std::string_view& line) {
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

std::string counted(std::size_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string line_place(std::uint64_t line) { return "line " + std::to_string(line); }

std::string quoted(std::string_view text) {
    constexpr std::size_t longest = 40;
    std::string out = "\"";
    for (const char c : text.substr(0, longest)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    if (text.size() > longest) {
        out += "...";
    }
    return out + "\"";
}

}  // namespace tolvaran::convert

namespace tolvaran::convert {

std::string file_stem(std::string_view file) {
    if (file.empty() || file == "-") {
        return "object";
    }
    const std::size_t slash = file.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        file.remove_prefix(slash + 1);
    }
    const std::size_t dot = file.rfind('.');
    if (dot != std::string_view::npos && dot > 0) {
        file = file.substr(0, dot);
    }
    return file.empty() ? std::string("object") : std::string(file);
}

void require_finite(double value, const std::string& file, const std::string& place) {
    if (!std::isfinite(value)) {
        throw convert_error(file, place, "a coordinate is not a finite number");
    }
}

}  // namespace tolvaran::convert
