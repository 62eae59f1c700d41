/*
 * Turns a text table of argument sets into rows for the tests, and refuses a table that breaks its
 * rules. A line is split at blanks, its fields are checked and unescaped into a row, and the row
 * is then compared with those before it for a repeated name or a clashing checker file. Every
 * refusal is an exception; one raised by a line gains the table's name and line number on its way
 * out. The parsing takes a stream and a set of fixture names, so it runs without the real table,
 * which a second entry point opens.
 */
#include "helpers/argument_sets.hpp"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

#include "cli/decimal.hpp"

namespace tolvaran::testing {

namespace {

// The surfaces a row may name: a misspelt one would leave the row out
// of that surface without a word.
const std::set<std::string, std::less<>> known_surfaces = {"all",     "platforms", "checker",
                                                           "package", "page",      "firefox"};

// No field comes out empty, since a run of spaces and tabs counts as one separator; an empty
// argument therefore has to be spelt '' in the table.
std::vector<std::string> blank_separated(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) {
            return fields;
        }
        // The last field has no blank after it, so npos is cut down to the line's length.
        const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        fields.emplace_back(line.substr(at, end - at));
        at = end;
    }
}

// Returns -1 for a character that is no hex digit, which the caller tests before it uses the
// value.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The argument a field stands for; throws with the reason when the field
// uses an escape the other readers of the table do not know.
std::string argument_of(const std::string& field) {
    if (field == "''") {
        return {};
    }
    if (field.size() > 1 && field[0] == '@' &&
        field.find_first_not_of("0123456789", 1) == std::string::npos) {
        // "@5" becomes "nnnnn" and "@0" an empty argument, while a lone "@" stays as it is. A
        // count too large for stoul throws, and is reported with its line like other faults.
        return std::string(std::stoul(field.substr(1)), 'n');
    }
    std::string argument;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            argument += field[i];
        } else if (i + 1 < field.size() && field[i + 1] == '\\') {
            argument += '\\';
            ++i;
        } else if (i + 3 < field.size() && field[i + 1] == 'x' && hex_digit(field[i + 2]) >= 0 &&
                   hex_digit(field[i + 3]) >= 0) {
            // For \x41 this is 4 * 16 + 1 = 65, the letter A.
            const int byte = hex_digit(field[i + 2]) * 16 + hex_digit(field[i + 3]);
            if (byte == 0) {
                throw std::runtime_error("'" + field + "': no argument holds a NUL byte");
            }
            argument += static_cast<char>(byte);
            i += 3;
        } else {
            throw std::runtime_error("'" + field + "': a backslash starts \\xHH or \\\\ only");
        }
    }
    return argument;
}

bool on_surface(const argument_set& row, std::string_view surface) {
    return std::ranges::any_of(
        row.where, [&](const std::string& where) { return where == "all" || where == surface; });
}

// The order of the fields is name, surfaces, status, then six arguments, so a row that is returned
// has args[0] to args[5].
argument_set row_of(const std::vector<std::string>& fields) {
    constexpr std::size_t field_count = 9;
    if (fields.size() != field_count) {
        throw std::runtime_error(std::to_string(fields.size()) + " fields, a row has " +
                                 std::to_string(field_count));
    }
    argument_set row;
    row.name = fields[0];
    std::size_t from = 0;
    // The bound is <= so that an empty last name is seen too: "page," has size 5, from reaches 5,
    // and the empty name is refused as unknown. "page,firefox" ends with from at 13, past its size
    // of 12.
    while (from <= fields[1].size()) {
        const std::size_t comma = std::min(fields[1].find(',', from), fields[1].size());
        row.where.push_back(fields[1].substr(from, comma - from));
        if (!known_surfaces.contains(row.where.back())) {
            throw std::runtime_error("no surface is called '" + row.where.back() + "'");
        }
        from = comma + 1;
    }
    if (fields[2].size() != 1 || fields[2][0] < '0' || fields[2][0] > '3') {
        throw std::runtime_error("status '" + fields[2] + "' is none of the tool's, 0 to 3");
    }
    row.status = fields[2][0] - '0';
    for (std::size_t i = 3; i < field_count; ++i) {
        row.args.push_back(argument_of(fields[i]));
    }
    return row;
}

}  // namespace

std::vector<argument_set> argument_sets_of(std::istream& table, const std::string& source,
                                           const std::set<std::string, std::less<>>& fixtures) {
    std::vector<argument_set> rows;
    std::set<std::string, std::less<>> names;
    // The checker's rows by the file each writes.
    std::map<std::string, std::string, std::less<>> checker_files;
    std::string line;
    for (int number = 1; std::getline(table, line); ++number) {
        const std::vector<std::string> fields = blank_separated(line);
        // Only a # that starts the first field makes a comment; further along a row it is ordinary
        // text.
        if (fields.empty() || fields[0][0] == '#') {
            continue;
        }
        try {
            rows.push_back(row_of(fields));
            // The reference holds for this pass only, as the next push_back may move the rows.
            const argument_set& row = rows.back();
            if (!names.insert(row.name).second) {
                throw std::runtime_error("a second row called '" + row.name + "'");
            }
            if (on_surface(row, "checker")) {
                const std::string& file = row.args[0];
                if (fixtures.contains(file)) {
                    throw std::runtime_error("row '" + row.name + "' writes " + file +
                                             ", a fixture of the checker's");
                }
                // emplace leaves an existing entry alone, so on a clash other->second is still the
                // earlier row's name.
                const auto [other, fresh] = checker_files.emplace(file, row.name);
                if (!fresh) {
                    throw std::runtime_error("row '" + row.name + "' writes " + file +
                                             ", as row '" + other->second +
                                             "' does: the checker's rows need a file each");
                }
            }
        } catch (const std::exception& e) {
            throw std::runtime_error(source + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    // A table of comments alone would otherwise let a test that loops over the rows pass without
    // checking anything.
    if (rows.empty()) {
        throw std::runtime_error(source + ": no rows");
    }
    return rows;
}

std::vector<argument_set> argument_sets() {
    const std::string path = TOLVARAN_ARGUMENT_SETS;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::set<std::string, std::less<>> fixtures;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TOLVARAN_FIXTURES) + "/check")) {
        if (entry.path().extension() == ".plg") {
            fixtures.insert(entry.path().filename().string());
        }
    }
    return argument_sets_of(in, path, fixtures);
}

// Leaves out args[0] and relies on the six arguments row_of guarantees; a row built by hand with
// fewer would be read out of bounds.
sphere_params params_of(const argument_set& row) {
    return {row.args[1], decimal_to_int16(row.args[2].c_str()),
            decimal_to_int16(row.args[3].c_str()), decimal_to_int16(row.args[4].c_str()),
            decimal_to_int16(row.args[5].c_str())};
}

}  // namespace tolvaran::testing
