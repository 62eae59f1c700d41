/*
 * Matches one command-line argument at a time against a table of rows, and draws the usage and
 * help text from the same rows. The match moves the caller's index only when it takes the next
 * argument as a value. Both usage functions build on option_words, whose entries are never split;
 * usage_line adds the words of the tail and wraps the whole sequence.
 */
#include "text/options.hpp"

#include <algorithm>
#include <vector>

namespace tolvaran {

// Needs i < argc on entry. The row found points into the table and the value into argv, so the
// result must not outlive either.
option_match match_option(std::span<const option_row> table, int argc, const char* const* argv,
                          int& i) {
    const std::string_view arg = argv[i];
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    option_match match;
    // The search runs to the end, so of two rows with one name the later is taken.
    for (const option_row& row : table) {
        if (row.name == name) {
            match.row = &row;
        }
    }
    if (match.row == nullptr) {
        return match;
    }
    if (match.row->value.empty()) {
        // "--json=1" is no way of writing --json.
        if (equals != std::string_view::npos) {
            match.row = nullptr;
        }
        return match;
    }
    if (equals != std::string_view::npos) {
        // "--name=" gives an empty value, which still counts as given: value_missing stays false.
        match.value = arg.substr(equals + 1);
    } else if (i + 1 < argc) {
        // The next argument is taken whatever it looks like, even if it names another option. The
        // index is left on the value, so the caller's own step goes past it.
        match.value = argv[++i];
    } else {
        match.value_missing = true;
    }
    return match;
}

namespace {

// Each option of the usage line as one word, "[--ignore CODE]...", so that
// no line breaks between an option and its value.
std::vector<std::string> option_words(std::span<const option_row> table) {
    std::vector<std::string> words;
    for (const option_row& row : table) {
        if (row.use == option_use::alone) {
            continue;
        }
        std::string word = "[";
        word.append(row.name);
        if (!row.value.empty()) {
            word.append(" ").append(row.value);
        }
        word.append(row.use == option_use::repeated ? "]..." : "]");
        words.push_back(word);
    }
    return words;
}

}  // namespace

std::string usage_words(std::span<const option_row> table) {
    std::string text;
    for (const std::string& word : option_words(table)) {
        text.append(text.empty() ? "" : " ").append(word);
    }
    return text;
}

std::string usage_line(std::string_view program, std::span<const option_row> table,
                       std::string_view tail) {
    constexpr std::size_t width = 79;
    std::string start = "Usage: ";
    start.append(program);
    std::vector<std::string> words = option_words(table);
    for (std::size_t from = 0; from < tail.size();) {
        // min turns npos into the tail's end, so the last word also ends the loop.
        const std::size_t end = std::min(tail.find(' ', from), tail.size());
        words.emplace_back(tail.substr(from, end - from));
        from = end + 1;
    }
    std::string text = start;
    std::size_t column = start.size();
    for (const std::string& word : words) {
        // The first condition keeps an overlong word from leaving an empty line before it. At
        // column 70 a word of 8 ends at 79 and stays; one of 9 wraps.
        if (column > start.size() && column + 1 + word.size() > width) {
            text.append("\n").append(start.size(), ' ');
            column = start.size();
        }
        text.append(" ").append(word);
        column += 1 + word.size();
    }
    return text + "\n";
}

std::string option_lines(std::span<const option_row> table) {
    // Appended piece by piece: g++ 12 at -O3 warns of an overlap in sums
    // of strings (for mingw).
    std::string text;
    for (const option_row& row : table) {
        std::string left = "  ";
        left.append(row.name);
        if (!row.value.empty()) {
            left.append(" ").append(row.value);
        }
        // Meanings start at column 20, with at least two blanks before them: "  --max-findings N"
        // has 18 characters and just fits, and a longer option pushes its own meaning to the
        // right.
        left.resize(std::max<std::size_t>(left.size() + 2, 20), ' ');
        text.append(left).append(row.meaning);
        if (!row.fallback.empty()) {
            text.append(" (default ").append(row.fallback).append(")");
        }
        text += '\n';
    }
    return text;
}

}  // namespace tolvaran
