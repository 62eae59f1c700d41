/*
 * Expands a message template in one pass from left to right: literal text is copied, and a field
 * in braces gives way to its value. A row of flags, parallel to the fields, records which were
 * used, so that a last pass can report one left over. A fault in the template or the field list
 * ends in std::logic_error, with no partial text returned.
 */
#include "text/fill.hpp"

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace tolvaran {

std::string fill(std::string_view pattern, std::initializer_list<message_field> fields) {
    std::string text;
    std::vector<bool> used(fields.size(), false);
    std::size_t from = 0;
    while (from < pattern.size()) {
        const std::size_t open = pattern.find('{', from);
        // Without another brace, open is npos and the count is huge; substr clamps it to the rest
        // of the pattern.
        text.append(pattern.substr(from, open - from));
        if (open == std::string_view::npos) {
            break;
        }
        const std::size_t close = pattern.find('}', open);
        if (close == std::string_view::npos) {
            throw std::logic_error("an unclosed field in \"" + std::string(pattern) + "\"");
        }
        const std::string_view inside = pattern.substr(open + 1, close - open - 1);
        const std::size_t bar = inside.find('|');
        const std::string_view name = inside.substr(0, bar);
        std::size_t k = 0;
        for (const message_field& field : fields) {
            // The first field of a name wins; a second one of that name stays unused and ends in
            // the throw after the loop.
            if (field.name == name) {
                break;
            }
            ++k;
        }
        if (k == fields.size()) {
            throw std::logic_error("no field " + std::string(name) + " for \"" +
                                   std::string(pattern) + "\"");
        }
        used[k] = true;
        const std::string_view value = (fields.begin() + k)->text;
        text.append(value);
        if (bar != std::string_view::npos) {
            const std::string_view words = inside.substr(bar + 1);
            const std::size_t second = words.find('|');
            if (second == std::string_view::npos) {
                throw std::logic_error("a count without its two words in \"" +
                                       std::string(pattern) + "\"");
            }
            text += ' ';
            // The choice compares text, not a number: "1" takes the first word, "0" and "1,000"
            // the second.
            text.append(value == "1" ? words.substr(0, second) : words.substr(second + 1));
        }
        from = close + 1;
    }
    for (std::size_t k = 0; k < used.size(); ++k) {
        if (!used[k]) {
            throw std::logic_error("the field " + std::string((fields.begin() + k)->name) +
                                   " is not in \"" + std::string(pattern) + "\"");
        }
    }
    return text;
}

}  // namespace tolvaran
