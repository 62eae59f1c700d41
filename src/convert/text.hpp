// Numbers and lines as the text formats read and write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvaran::convert {

// The shortest text that reads back as `value` ("0.1", "12", "-3.5e-07");
// never "-0".
std::string shortest(double value);
void append_shortest(std::string& out, double value);

// A real coordinate's text: the grammar of PLG coordinates (check/numbers.hpp),
// read as the nearest double. False for anything else, and for a value out
// of a double's range (NaN and infinities included).
bool read_real(std::string_view text, double& value);
// A whole number, [+-]?[0-9]+, into `value` (false past +-2^62 or for other text).
bool read_whole(std::string_view text, std::int64_t& value);

// Lines of a text one by one, the line ending (LF or CR LF) left off.
class line_reader {
public:
    explicit line_reader(std::string_view text) : rest_(text) {}
    bool next(std::string_view& line);
    [[nodiscard]] std::uint64_t number() const {
        return number_;
    }  // of the last line given, from 1

private:
    std::string_view rest_;
    std::uint64_t number_ = 0;
};

// The fields of a line, split at blanks and TABs.
std::vector<std::string_view> fields(std::string_view line);
void split_fields(std::string_view line, std::vector<std::string_view>& out);

// Places as messages name them (messages.hpp): "line 12", "line 12,
// column 3", "byte 84", "object 'leaf'".
std::string line_place(std::uint64_t line);
std::string line_column_place(std::uint64_t line, std::uint64_t column);
std::string byte_place(std::uint64_t byte);
std::string object_place(std::string_view name);
// A name or field as a message quotes it, as the other programs do
// (quote_name: 'leaf'), cut short after 40 bytes.
std::string quoted(std::string_view text);

}  // namespace tolvaran::convert

namespace tolvaran::convert {

// The name an object takes from its file when the file names none: the
// file's name without folder and extension ("object" for standard input).
std::string file_stem(std::string_view file);

// A finite coordinate, or a convert_error naming the place.
void require_finite(double value, const std::string& file, const std::string& place);

}  // namespace tolvaran::convert
