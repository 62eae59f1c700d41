// The converter's message table (src/convert/messages.cpp): each row's
// example gives its line, and the manual's DIAGNOSTICS section is the
// table's rows, drawn as manual_section draws them, so that a new or
// reworded message that the manual misses fails here, naming the row.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert_test_helpers.hpp"
#include "convert/messages.hpp"
#include "helpers/helpers.hpp"
#include "table_row.hpp"

namespace {

using namespace tolvaran::testing;
using tolvaran::convert::message_kind;
using tolvaran::convert::message_row;

// The stream's >> skips runs of spaces and newlines, so no word comes out empty, and an empty text
// gives an empty list. The caller relies on this when it reads a word's first character.
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the text just put in, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, since an empty one is found
    // at every position; the caller passes a folder that ends in a slash.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Both the number and the text go into the label, so a failure leads to the row in the table even
// where two texts are much alike.
std::string row_label(const message_row& row) {
    return "message " + std::to_string(static_cast<int>(row.id)) + " \"" + std::string(row.text) +
           "\"";
}

// The example's input written in a scratch folder, the command run there
// with its arguments (file names taken into that folder), and its
// standard error with the folder's name taken out again.
TEST(ConvertMessages, EveryExampleGivesItsRowsLine) {
    // Counts the rows that were tried, so that a table without examples fails at the end instead
    // of passing with nothing run.
    std::size_t examples = 0;
    for (const message_row& row : tolvaran::convert::message_rows()) {
        if (row.example.line.empty()) {
            continue;
        }
        ++examples;
        table_row(row_label(row), [&] {
            const scratch_dir dir;
            // The slash belongs to the name that is taken out of the error text later: with it, a
            // path in the scratch folder shrinks to the bare file name that the example's line
            // shows.
            const std::string folder = dir.path().string() + "/";
            if (!row.example.input.empty()) {
                write_file(dir.file(std::string(row.example.input)),
                           std::string(row.example.bytes));
            }
            std::vector<std::string> args;
            for (const std::string& word : words_of(row.example.arguments)) {
                // A dot marks a file name unless the word begins with a dash: out.obj gets the
                // folder in front, while --scale or a bare format name goes to the command as it
                // stands.
                const bool file = word.find('.') != std::string::npos && word[0] != '-';
                args.push_back(file ? folder + word : word);
            }
            const command_result got = run_convert_command(args);
            const std::string err = replaced(got.err, folder, "");
            // The newlines on both sides make this a match of a whole line: the one put before the
            // text lets the first line match too, and a line that only contains the example's does
            // not count. Other lines may stand around it.
            EXPECT_NE(("\n" + err).find("\n" + std::string(row.example.line) + "\n"),
                      std::string::npos)
                << "src/convert/messages.cpp: the example of this row gives:\n"
                << err << "not its line:\n"
                << row.example.line;
        });
    }
    EXPECT_GT(examples, 0U);
}

// A row's text as the manual shows it: each field in italics, a counted
// field as its name and the plural.
std::string manual_text(std::string_view text) {
    // A roff escape of no width: a text that begins with a dot or an apostrophe would otherwise be
    // read as a request and vanish from the page.
    std::string out = "\\&";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            const std::size_t close = text.find('}', i);
            const std::string_view inside = text.substr(i + 1, close - i - 1);
            // The name ends at the first bar and the plural starts after the last, so
            // {count|vertex|vertices} becomes an italic count followed by the word vertices. A
            // field without a bar gives its name alone.
            const std::size_t bar = inside.find('|');
            out += "\\fI" + std::string(inside.substr(0, bar)) + "\\fP";
            if (bar != std::string_view::npos) {
                out += " " + std::string(inside.substr(inside.rfind('|') + 1));
            }
            // Stands on the closing brace; the loop's own step then moves past it. Each opening
            // brace in a row's text needs its closing one.
            i = close;
        } else if (c == '-') {
            // A bare hyphen may be typeset as a typographic one; the escaped form stays a minus
            // that can be copied into a shell.
            out += "\\-";
        } else if (c == '\\') {
            out += "\\e";
        } else {
            out += c;
        }
    }
    return out;
}

// An example's line is literal text, so braces get no treatment here, only the hyphen and the
// backslash. The leading font change also keeps a first dot from counting as a request.
std::string roff_line(std::string_view text) {
    std::string out = "\\fB";
    for (const char c : text) {
        out += c == '-' ? std::string("\\-") : c == '\\' ? std::string("\\e") : std::string(1, c);
    }
    return out + "\\fP";
}

// The DIAGNOSTICS section the table draws: a subsection per kind, a row
// per message in the table's order, its example's line below it.
std::string manual_section() {
    struct group {
        message_kind kind;
        std::string_view heading;
        std::string_view words;
    };
    // The order here is the order of the subsections in the manual, and the words must match it
    // byte for byte. A row is drawn only if its kind is in this list, so a new kind needs an
    // entry.
    const std::vector<group> groups{
        {message_kind::command, "The command line and the files",
         "Each a line of its own after \\(lqtolvaran\\-convert: \\(rq; status 2 for the command "
         "line, 3 for a file."},
        {message_kind::error, "Errors",
         "What cannot be converted, status 1: each follows the file and the place, "
         "\\fIfile\\fP: \\fIplace\\fP: \\fIreason\\fP."},
        {message_kind::warning, "Warnings",
         "What was converted otherwise than given, after \\(lqwarning: \\(rq, the file and the "
         "place."},
        {message_kind::place, "Places", "How a message names the place in a file."},
        {message_kind::part, "Parts", "Words within the messages above."},
        {message_kind::report, "The summary", "The line for each object written, and its words."},
    };
    std::string text = ".SH DIAGNOSTICS\n";
    for (const group& g : groups) {
        text += ".SS \"" + std::string(g.heading) + "\"\n" + std::string(g.words) + "\n";
        for (const message_row& row : tolvaran::convert::message_rows()) {
            if (row.kind != g.kind) {
                continue;
            }
            text += ".IP \\(bu 2\n" + manual_text(row.text) + "\n";
            if (!row.example.line.empty()) {
                text += ".br\n" + roff_line(row.example.line) + "\n";
            }
        }
    }
    return text;
}

TEST(ConvertMessages, TheManualsDiagnosticsAreTheTablesRows) {
    const std::optional<std::string> page =
        read_file(std::string(TOLVARAN_SOURCE_DIR) + "/man/tolvaran-convert.1");
    ASSERT_TRUE(page.has_value());
    const std::string drawn = manual_section();
    const std::size_t start = page->find(".SH DIAGNOSTICS\n");
    ASSERT_NE(start, std::string::npos)
        << "man/tolvaran-convert.1 has no DIAGNOSTICS section; the message table draws:\n"
        << drawn;
    // The section ends at the next section heading or at a roff comment line, whichever comes
    // first. A search that finds nothing gives the largest value, so the minimum picks the one
    // that was found.
    std::size_t end = page->find("\n.SH ", start + 1);
    const std::size_t aside = page->find("\n.\\\"", start + 1);
    end = std::min(end, aside);
    // The end is the newline before the next heading, and adding one keeps it, as the drawn text
    // ends in a newline too. If neither end was found, the sum wraps to zero and the count becomes
    // huge, which substr cuts at the end of the page.
    const std::string shown = page->substr(start, end + 1 - start);
    if (shown != drawn) {
        std::size_t at = 0;
        // Stops at the first byte that differs, or at the end of the shorter text when one is the
        // beginning of the other.
        while (at < shown.size() && at < drawn.size() && shown[at] == drawn[at]) {
            ++at;
        }
        const std::size_t line_start =
            drawn.rfind('\n', at) == std::string::npos ? 0 : drawn.rfind('\n', at) + 1;
        ADD_FAILURE() << "man/tolvaran-convert.1: DIAGNOSTICS is not the message table "
                         "(src/convert/messages.cpp); it differs at\n  "
                      << drawn.substr(line_start, drawn.find('\n', at) - line_start)
                      << "\nthe section the table draws:\n"
                      << drawn;
    }
}

}  // namespace
