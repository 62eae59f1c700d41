// The checker's option table against every place outside the program that
// names its options: the manual's SYNOPSIS and OPTIONS, --help, the npm
// package's check-options.js, index.d.ts and README. The parser and --help
// read the table; these places are held to it, and a row left out of one
// of them, or an option one names that the table has not, fails naming
// the place and the option.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "check/options.hpp"
#include "helpers/child.hpp"
#include "helpers/helpers.hpp"
#include "helpers/option_places.hpp"
#include "table_row.hpp"

namespace {

using tolvaran::option_row;
using tolvaran::option_use;
using tolvaran::check::check_option_table;
using tolvaran::testing::table_row;

// A file that cannot be read throws with its name. Returning an empty text would instead show up
// as a long list of missing options.
std::string source(const std::string& name) {
    const std::optional<std::string> text =
        tolvaran::testing::read_file(std::string(TOLVARAN_DOCS_DIR) + "/" + name);
    if (!text) {
        throw std::runtime_error("cannot read " + name);
    }
    return *text;
}

// The texts of the places, which a row of the breaks below changes.
struct places {
    // These initializers run for each places{}: four texts are read from files and the help comes
    // from running the tool. Copying an existing places copies the strings and runs nothing, which
    // is how the table of breaks below gets a fresh set for each row.
    std::string manual = source("man/tolvaran-check.1");
    std::string help = tolvaran::testing::run_check_tool({"--help"}).out;
    std::string module = source("web/package/check-options.js");
    std::string declarations = source("web/package/index.d.ts");
    std::string readme = source("web/package/README.md");
};

// Gathers the faults of all five places instead of stopping at the first, so one run shows
// everything that has to change with an option. The result is empty when all agree.
std::string faults_of(const places& p, std::span<const option_row> table) {
    std::vector<std::string> faults;
    const auto add = [&](const std::vector<std::string>& more) {
        faults.insert(faults.end(), more.begin(), more.end());
    };
    add(tolvaran::testing::manual_faults("man/tolvaran-check.1", p.manual, table));
    add(tolvaran::testing::help_faults("tolvaran-check --help", p.help, table));
    add(tolvaran::testing::npm_module_faults("web/package/check-options.js", p.module,
                                             "const optionNames = [", table));
    add(tolvaran::testing::declaration_faults("web/package/index.d.ts", p.declarations,
                                              "CheckOptions", table));
    add(tolvaran::testing::markdown_faults("web/package/README.md", p.readme,
                                           "### check(input, options)", "npx tolvaran-check",
                                           "[--] FILE...", table));
    std::string text;
    for (const std::string& fault : faults) {
        // Each fault ends in a newline. An expected text that ends in one too must therefore match
        // to the end of its line, while one without it matches just the beginning or a part.
        text += fault + "\n";
    }
    return text;
}

TEST(CheckOptions, EveryPlaceAgreesWithTheTable) {
    // Comparing with "" rather than testing for emptiness makes a failure print the faults
    // themselves.
    EXPECT_EQ(faults_of(places{}, check_option_table()), "");
}

// The table without one of its rows, or with one more.
std::vector<option_row> without(std::string_view name) {
    // A name that no row has gives back the full table, and the caller would then see no break at
    // all.
    std::vector<option_row> rows;
    for (const option_row& row : check_option_table()) {
        if (row.name != name) {
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<option_row> with_trial() {
    std::vector<option_row> rows(check_option_table().begin(), check_option_table().end());
    // The row goes in second place, among the real ones, so the table must have at least one row.
    // Its last two fields are the npm name and type, which come back in the expected "trial?:
    // boolean;".
    rows.insert(rows.begin() + 1,
                option_row{"--trial", "", "an option no place has yet", "", "trial", "boolean"});
    return rows;
}

void replace(std::string& text, const std::string& from, const std::string& to) {
    // Changes the first occurrence and no other; an empty replacement deletes it. When the place
    // has been reworded and the text is gone, the throw names that text, so the row is seen to be
    // out of date rather than the fault checks to be broken.
    const std::size_t at = text.find(from);
    if (at == std::string::npos) {
        throw std::runtime_error("the place no longer holds \"" + from + "\"");
    }
    text.replace(at, from.size(), to);
}

// Each break of one place, or of the table, and the lines its faults must
// hold.
TEST(CheckOptions, APlaceThatDisagreesFailsNamingItAndTheOption) {
    const places real;
    // A row breaks one thing: either change edits a copy of the places, or table stands in for the
    // real one. An empty table means the real one. The faults are texts that must each occur in
    // the result; other faults may stand beside them.
    const struct {
        std::string label;
        std::function<void(places&)> change;
        std::vector<option_row> table;
        std::vector<std::string> faults;
    } cases[] = {
        {"the synopsis without --max-findings",
         [](places& p) { replace(p.manual, ".RB [ \\-\\-max\\-findings\n.IR n ]\n", ""); },
         {},
         {"man/tolvaran-check.1: SYNOPSIS lacks [--max-findings N]\n"}},
        {"the synopsis with an option of its own",
         [](places& p) {
             // The doubled backslashes are C++ escapes: the page itself holds "\-\-json", with
             // roff's minus signs.
             replace(p.manual, ".RB [ \\-\\-json ]\n", ".RB [ \\-\\-json ]\n.RB [ \\-\\-trial ]\n");
         },
         {},
         {"man/tolvaran-check.1: SYNOPSIS names --trial, no row of the table\n"}},
        {"the synopsis in another order",
         [](places& p) {
             // Taken out of its place and put back just before the "--" entry, --json is neither
             // missing nor doubled, so what is wrong is the order alone.
             replace(p.manual, ".RB [ \\-\\-json ]\n", "");
             replace(p.manual, ".RB [ \\-\\- ]\n", ".RB [ \\-\\-json ]\n.RB [ \\-\\- ]\n");
         },
         {},
         {"man/tolvaran-check.1: SYNOPSIS in another order than the table: --ignore --error "
          "--max-findings --threads --json --help --version\n"}},
        {"the options without --max-findings's entry",
         [](places& p) {
             // The entry is renamed, not removed, so one edit must give two faults: the table's
             // option has no entry, and the entry has no row in the table.
             replace(p.manual, ".BI \\-\\-max\\-findings \" n\"", ".BI \\-\\-max\\-finds \" n\"");
         },
         {},
         {"man/tolvaran-check.1: OPTIONS lacks --max-findings\n",
          "man/tolvaran-check.1: OPTIONS has --max-finds, no row of the table\n"}},
        {"an entry that lost its default",
         [](places& p) { replace(p.manual, "(default 100)", "(by default a hundred)"); },
         {},
         {"man/tolvaran-check.1: OPTIONS' --max-findings lacks its default, 100\n"}},
        {"an entry written as a flag",
         [](places& p) { replace(p.manual, ".BI \\-\\-threads \" n\"", ".B \\-\\-threads"); },
         {},
         {"man/tolvaran-check.1: OPTIONS' --threads is \".B \\-\\-threads "}},
        {"--help without its line for --max-findings",
         [](places& p) {
             replace(p.help, "  --max-findings N  print at most N findings a file (default 100)\n",
                     "");
         },
         {},
         {"tolvaran-check --help lacks the line of --max-findings: "}},
        {"check-options.js without maxFindings in its list",
         [](places& p) { replace(p.module, "'maxFindings', ", ""); },
         {},
         {"web/package/check-options.js: its list of options lacks maxFindings "
          "(--max-findings)\n"}},
        {"check-options.js giving another word",
         [](places& p) { replace(p.module, "'--max-findings'", "'--max-finding'"); },
         {},
         {"web/package/check-options.js never gives --max-findings for maxFindings\n",
          "web/package/check-options.js gives --max-finding, no npm option of the table\n"}},
        {"index.d.ts with another type",
         [](places& p) {
             replace(p.declarations, "maxFindings?: number;", "maxFindings?: string;");
         },
         {},
         {"web/package/index.d.ts: CheckOptions lacks maxFindings?: number; (--max-findings)\n"}},
        {"index.d.ts without the option's name",
         [](places& p) { replace(p.declarations, "per file, as --max-findings.", "per file."); },
         {},
         {"web/package/index.d.ts: CheckOptions.maxFindings's comment does not name "
          "--max-findings\n"}},
        {"the package README's usage line without --threads",
         [](places& p) { replace(p.readme, " [--threads N] [--] FILE...", " [--] FILE..."); },
         {},
         {"web/package/README.md: the usage line lacks [--threads N]\n"}},
        {"the package README without the row of maxFindings",
         [](places& p) { replace(p.readme, "| `maxFindings` |", "| `cap` |"); },
         {},
         {"web/package/README.md: the options table lacks maxFindings (--max-findings)\n"}},
        {"the table without --max-findings",
         [](places&) {},
         without("--max-findings"),
         {"man/tolvaran-check.1: SYNOPSIS names --max-findings, no row of the table\n",
          "man/tolvaran-check.1: OPTIONS has --max-findings, no row of the table\n",
          "tolvaran-check --help has a line of no row of the table:   --max-findings N",
          "web/package/check-options.js gives --max-findings, no npm option of the table\n",
          "web/package/index.d.ts: CheckOptions names --max-findings, no npm option of the table\n",
          "web/package/README.md: the options table names --max-findings, no npm option of the"}},
        {"the table with an option no place has yet",
         [](places&) {},
         with_trial(),
         {"man/tolvaran-check.1: SYNOPSIS lacks [--trial]\n",
          "man/tolvaran-check.1: OPTIONS lacks --trial\n",
          "tolvaran-check --help lacks the line of --trial: ",
          "tolvaran-check --help: the usage line lacks [--trial]\n",
          "web/package/check-options.js: its list of options lacks trial (--trial)\n",
          "web/package/check-options.js never gives --trial for trial\n",
          "web/package/index.d.ts: CheckOptions lacks trial?: boolean; (--trial)\n",
          "web/package/README.md: the options table lacks trial (--trial)\n",
          "web/package/README.md: the usage line lacks [--trial]\n"}},
    };
    for (const auto& c : cases) {
        table_row(c.label, [&] {
            // Every row starts from the unbroken texts; without the copy, the breaks of earlier
            // rows would add their faults to later ones.
            places p = real;
            c.change(p);
            // The span is a view of c.table, which lives in cases until the end of the test.
            const std::span<const option_row> table =
                c.table.empty() ? check_option_table() : std::span<const option_row>(c.table);
            const std::string faults = faults_of(p, table);
            for (const std::string& fault : c.faults) {
                // On a failure all the faults are printed, so a message that was merely reworded
                // can be told from one that is absent.
                EXPECT_NE(faults.find(fault), std::string::npos) << fault << "\nnot in:\n"
                                                                 << faults;
            }
        });
    }
}

}  // namespace
