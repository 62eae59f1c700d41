/*
 * Compares the texts that show a program's options with the option table and collects one sentence
 * per disagreement, so an empty vector means agreement. The checks run in both directions: rows
 * are drawn the way the text should show them and searched for, then the option names found in the
 * text by regex are looked up in the table. The public functions share no state and work on
 * strings already in memory. Each leans on the same helpers for cutting out a section, splitting
 * lines and drawing a single row. When the part to be checked cannot be found, a function reports
 * that, and some return at once with that single fault.
 */
#include "helpers/option_places.hpp"

#include <algorithm>
#include <cctype>
#include <regex>
#include <utility>

namespace tolvaran::testing {
namespace {

// The parts as one string, appended in turn: g++ 12 at -O3 warns falsely
// (-Wrestrict) of a literal added to a temporary string.
template <typename... parts>
std::string joined(const parts&... words) {
    std::string text;
    (text.append(words), ...);
    return text;
}

// Splits at line feeds without keeping them. Text that ends in a line feed gives a last empty
// line, and empty text gives one empty line, so the result always has at least one element.
std::vector<std::string> lines_in(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        // At the last line find gives npos, which min turns into the size; start then becomes size
        // + 1 and ends the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// From the line after the one that is `heading` to the next line that
// begins with `next`; empty when there is no such heading.
std::string section(const std::string& text, std::string_view heading, std::string_view next) {
    const std::string marker = joined("\n", heading, "\n");
    // The line feed put before the text lets a heading on the very first line match, while the
    // marker still demands a whole line.
    const std::size_t at = joined("\n", text).find(marker);
    if (at == std::string::npos) {
        return {};
    }
    // The index found in the lengthened text equals the heading's index in the text itself. With
    // text "H\nx\n" and heading "H" the marker has 3 characters and is found at 0, so from is 2,
    // the "x".
    const std::size_t from = at + marker.size() - 1;
    const std::size_t to = text.find(joined("\n", next), from);
    // The + 1 keeps the line feed that ends the section's last line; without a following heading
    // the section runs to the end of the text.
    return text.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
}

// The pointer leads into the caller's table and is good as long as that is; null means no row has
// the name.
const option_row* row_named(std::span<const option_row> table, std::string_view name) {
    for (const option_row& row : table) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

// "--max-findings" as a manual writes it: "\-\-max\-findings".
std::string roff(std::string_view name) {
    std::string text;
    for (const char c : name) {
        text += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    return text;
}

std::string lower(std::string_view word) {
    std::string text;
    for (const char c : word) {
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which a plain char can hold.
        text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The row as the usage line shows it: "[--ignore CODE]...".
std::string usage_word(const option_row& row) {
    // Wrapping the row in an array lets usage_words draw it, so a single row and the whole usage
    // line come from the same code.
    const option_row one[] = {row};
    return usage_words(one);
}

// Every option a text names, "--name", in the order it names them; "--"
// alone is the end of the options, no option.
std::vector<std::string> options_named(const std::string& text, const std::regex& pattern) {
    // The pattern's first group must be the name. Backslashes are dropped so that a manual's
    // spelling compares equal to the table's, and repeats are kept, so an unknown option named
    // twice gives two faults.
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it) {
        std::string name = (*it)[1].str();
        name.erase(std::remove(name.begin(), name.end(), '\\'), name.end());
        if (name != "--") {
            names.push_back(name);
        }
    }
    return names;
}

// One fault: the place and what is wrong there.
template <typename... parts>
std::string said(std::string_view place, const parts&... words) {
    return joined(place, words...);
}

}  // namespace

// Checks the SYNOPSIS first, for presence, order and unknown names, then the OPTIONS entries. A
// page without OPTIONS gets no fault of its own: the section comes back empty, no entry is
// collected, and the last loop reports each row as lacking.
std::vector<std::string> manual_faults(std::string_view place, const std::string& page,
                                       std::span<const option_row> table) {
    std::vector<std::string> faults;
    const std::string synopsis = section(page, ".SH SYNOPSIS", ".SH ");
    if (synopsis.empty()) {
        return {said(place, " has no SYNOPSIS")};
    }
    // Offsets of the rows found, in table order; rows that are missing are left out, so they do
    // not upset the order check as well.
    std::vector<std::pair<std::size_t, std::string_view>> shown_at;
    for (const option_row& row : table) {
        // For a repeated --ignore with value CODE this becomes ".RB [ \-\-ignore", a line feed,
        // ".IR code ]..." and a line feed. The closing line feed matters: without it a row that is
        // not repeated would also match a synopsis that shows "]...". Rows used alone are searched
        // for by their bare name.
        std::string shown = roff(row.name);
        if (row.use != option_use::alone) {
            shown.insert(0, ".RB [ ");
            if (row.value.empty()) {
                shown += " ]";
            } else {
                shown.append("\n.IR ").append(lower(row.value)).append(" ]");
                shown += row.use == option_use::repeated ? "..." : "";
            }
            shown += "\n";
        }
        const std::size_t at = synopsis.find(shown);
        if (at == std::string::npos) {
            faults.push_back(
                said(place, ": SYNOPSIS lacks ",
                     row.use == option_use::alone ? std::string(row.name) : usage_word(row)));
        } else {
            shown_at.emplace_back(at, row.name);
        }
    }
    // Offsets that rise in table order mean the page keeps that order. If not, sorting by offset
    // gives the order the page really has, for the message.
    if (!std::is_sorted(shown_at.begin(), shown_at.end())) {
        std::sort(shown_at.begin(), shown_at.end());
        std::string order;
        for (const auto& [at, name] : shown_at) {
            order.append(" ").append(name);
        }
        faults.push_back(said(place, ": SYNOPSIS in another order than the table:", order));
    }
    static const std::regex roff_option(R"(((?:\\-){2}(?:[a-z0-9]|\\-)*))");
    for (const std::string& name : options_named(synopsis, roff_option)) {
        if (row_named(table, name) == nullptr) {
            faults.push_back(said(place, ": SYNOPSIS names ", name, ", no row of the table"));
        }
    }

    const std::vector<std::string> lines = lines_in(section(page, ".SH OPTIONS", ".SH "));
    std::vector<std::string> entered;
    // The bound i + 1 guarantees that a tag line follows the ".TP".
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != ".TP") {
            continue;
        }
        const std::string& tag = lines[i + 1];
        std::smatch m;
        static const std::regex tag_option(R"(^\.BI? ((?:\\-){2}(?:[a-z0-9]|\\-)*))");
        // An entry whose tag is not an option in bold is passed over without a fault.
        if (!std::regex_search(tag, m, tag_option)) {
            continue;
        }
        std::string name = m[1].str();
        name.erase(std::remove(name.begin(), name.end(), '\\'), name.end());
        if (name == "--") {
            continue;
        }
        // Recorded before the lookup, so the final loop can tell which rows have an entry even
        // when the entry's form is faulty.
        entered.push_back(name);
        const option_row* row = row_named(table, name);
        if (row == nullptr) {
            faults.push_back(said(place, ": OPTIONS has ", name, ", no row of the table"));
            continue;
        }
        // With value N, --max-findings gives .BI \-\-max\-findings " n" as its form.
        const std::string form =
            row->value.empty() ? ".B " + roff(row->name)
                               : joined(".BI ", roff(row->name), " \" ", lower(row->value), "\"");
        // A tag without a value must equal the form exactly; one with a value may carry more text
        // after it.
        if (tag != form && (row->value.empty() || tag.rfind(form, 0) != 0)) {
            faults.push_back(said(place, ": OPTIONS' ", name, " is \"", tag, "\", its row gives \"",
                                  form, "\""));
        }
        std::string body;
        // The description runs up to the next entry or paragraph macro. Its lines stay separated
        // by line feeds, so "default 100" must stand on one source line to be found.
        for (std::size_t k = i + 2;
             k < lines.size() && lines[k] != ".TP" && lines[k] != ".PP" && lines[k] != ".SH"; ++k) {
            body.append(lines[k]).append("\n");
        }
        // A default that is a number is a value the manual must give as
        // --help does; one in words the manual may put its own way.
        const bool number = !row->fallback.empty() &&
                            row->fallback.find_first_not_of("0123456789.-") == std::string::npos;
        if (number && body.find(joined("default ", row->fallback)) == std::string::npos) {
            faults.push_back(
                said(place, ": OPTIONS' ", name, " lacks its default, ", row->fallback));
        }
    }
    for (const option_row& row : table) {
        if (std::find(entered.begin(), entered.end(), row.name) == entered.end()) {
            faults.push_back(said(place, ": OPTIONS lacks ", row.name));
        }
    }
    return faults;
}

std::vector<std::string> help_faults(std::string_view place, const std::string& help,
                                     std::span<const option_row> table) {
    std::vector<std::string> faults;
    // Usage is what precedes the first blank line, or the whole help when there is none.
    const std::string usage = help.substr(0, help.find("\n\n"));
    for (const option_row& row : table) {
        const option_row one[] = {row};
        const std::string line = option_lines(one);
        if (help.find(joined("\n", line)) == std::string::npos) {
            faults.push_back(said(place, " lacks the line of ", row.name, ": ",
                                  line.substr(0, line.size() - 1)));
        }
        if (row.use != option_use::alone && usage.find(usage_word(row)) == std::string::npos) {
            faults.push_back(said(place, ": the usage line lacks ", usage_word(row)));
        }
    }
    for (const std::string& line : lines_in(help)) {
        // From "  --json  ..." the blank is found at 8, so 6 characters from 2 give "--json".
        // Without a blank the count is huge and substr clips it to the end of the line.
        if (line.rfind("  --", 0) == 0 &&
            row_named(table, line.substr(2, line.find(' ', 2) - 2)) == nullptr) {
            faults.push_back(said(place, " has a line of no row of the table: ", line));
        }
    }
    return faults;
}

std::vector<std::string> npm_module_faults(std::string_view place, const std::string& module,
                                           std::string_view names_list,
                                           std::span<const option_row> table) {
    std::vector<std::string> faults;
    const std::size_t at = module.find(names_list);
    if (at == std::string::npos) {
        return {said(place, " has no ", std::string(names_list))};
    }
    // The list ends at the first "];" after its name, so a quoted word elsewhere in the module
    // does not count as listed.
    const std::string names = module.substr(at, module.find("];", at) - at);
    for (const option_row& row : table) {
        if (row.npm.empty()) {
            continue;
        }
        if (names.find(joined("'", row.npm, "'")) == std::string::npos) {
            faults.push_back(
                said(place, ": its list of options lacks ", row.npm, " (", row.name, ")"));
        }
        // Searched for in the whole module, since the option words may stand outside the list.
        if (module.find(joined("'", row.name, "'")) == std::string::npos) {
            faults.push_back(said(place, " never gives ", row.name, " for ", row.npm));
        }
    }
    static const std::regex quoted_option(R"('(--[a-z0-9-]+)')");
    for (const std::string& name : options_named(module, quoted_option)) {
        const option_row* row = row_named(table, name);
        // A row without an npm name is a fault here too: the table does not offer that option
        // through the module.
        if (row == nullptr || row->npm.empty()) {
            faults.push_back(said(place, " gives ", name, ", no npm option of the table"));
        }
    }
    return faults;
}

std::vector<std::string> declaration_faults(std::string_view place, const std::string& text,
                                            std::string_view interface_name,
                                            std::span<const option_row> table) {
    std::vector<std::string> faults;
    const std::string opening = joined("export interface ", interface_name, " {\n");
    const std::size_t at = text.find(opening);
    if (at == std::string::npos) {
        return {said(place, " has no interface ", std::string(interface_name))};
    }
    const std::string block = text.substr(at, text.find("\n}", at) - at);
    for (const option_row& row : table) {
        if (row.npm.empty()) {
            continue;
        }
        const std::string declared = joined("\n  ", row.npm, "?: ", row.type, ";\n");
        const std::size_t where = block.find(declared);
        if (where == std::string::npos) {
            // Cutting two characters in front and one behind drops the line feeds but leaves one
            // blank, which separates the declaration from "lacks".
            faults.push_back(said(place, ": ", interface_name, " lacks",
                                  declared.substr(2, declared.size() - 3), " (", row.name, ")"));
            continue;
        }
        // The nearest comment opening before the member is taken as its comment. A member without
        // one falls back to an earlier member's comment, which passes only if that text names this
        // option.
        const std::size_t comment = block.rfind("/**", where);
        if (comment == std::string::npos ||
            block.substr(comment, where - comment).find(std::string(row.name)) ==
                std::string::npos) {
            faults.push_back(said(place, ": ", interface_name, ".", row.npm,
                                  "'s comment does not name ", row.name));
        }
    }
    static const std::regex plain_option(R"((--[a-z0-9][a-z0-9-]*))");
    for (const std::string& name : options_named(block, plain_option)) {
        const option_row* row = row_named(table, name);
        if (row == nullptr || row->npm.empty()) {
            faults.push_back(
                said(place, ": ", interface_name, " names ", name, ", no npm option of the table"));
        }
    }
    return faults;
}

std::vector<std::string> markdown_faults(std::string_view place, const std::string& text,
                                         std::string_view heading, std::string_view command,
                                         std::string_view tail, std::span<const option_row> table) {
    std::vector<std::string> faults;
    std::vector<std::string> table_lines;
    for (const std::string& line : lines_in(section(text, heading, "#"))) {
        // Rows that open with a code cell are kept, which leaves out the table's header and its
        // line of dashes.
        if (line.rfind("| `", 0) == 0) {
            table_lines.push_back(line);
        }
    }
    // No return here, so the rows are then each reported as lacking and the usage line is still
    // checked.
    if (table_lines.empty()) {
        faults.push_back(said(place, " has no options table under ", heading));
    }
    for (const option_row& row : table) {
        if (row.npm.empty()) {
            continue;
        }
        const auto line = std::find_if(table_lines.begin(), table_lines.end(), [&](auto& l) {
            return l.rfind(joined("| `", row.npm, "` |"), 0) == 0;
        });
        if (line == table_lines.end()) {
            faults.push_back(
                said(place, ": the options table lacks ", row.npm, " (", row.name, ")"));
        } else if (line->find(joined("`", row.name, "`")) == std::string::npos) {
            faults.push_back(
                said(place, ": the row for ", row.npm, " does not name `", row.name, "`"));
        }
    }
    std::string rows;
    for (const std::string& line : table_lines) {
        rows.append(line).append("\n");
    }
    // No closing backtick is asked for, so an option written with its value inside the code, such
    // as `--name N`, is caught as well.
    static const std::regex coded_option("`(--[a-z0-9-]+)");
    for (const std::string& name : options_named(rows, coded_option)) {
        const option_row* row = row_named(table, name);
        if (row == nullptr || row->npm.empty()) {
            faults.push_back(
                said(place, ": the options table names ", name, ", no npm option of the table"));
        }
    }

    const std::string usage = joined(command, " ", usage_words(table), " ", tail);
    const std::vector<std::string> lines = lines_in(text);
    const auto shown = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
        const std::size_t start = line.find_first_not_of(' ');
        // The npos test must come first, because compare throws when the start lies beyond the
        // line's end, as it would for a blank line.
        return start != std::string::npos &&
               line.compare(start, command.size() + 1, joined(command, " ")) == 0;
    });
    if (shown == lines.end()) {
        faults.push_back(said(place, " shows no usage line ", usage));
        return faults;
    }
    const std::string got = shown->substr(shown->find_first_not_of(' '));
    for (const option_row& row : table) {
        if (row.use != option_use::alone && got.find(usage_word(row)) == std::string::npos) {
            faults.push_back(said(place, ": the usage line lacks ", usage_word(row)));
        }
    }
    // The exact comparison also catches a wrong order, extra words or another tail; a missing
    // option is therefore reported both by name above and here.
    if (got != usage) {
        faults.push_back(
            said(place, ": the usage line is \"", got, "\", the table draws \"", usage, "\""));
    }
    return faults;
}

}  // namespace tolvaran::testing
