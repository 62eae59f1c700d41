// The table of argument sets every surface is compared on
// (tests/argument-sets.tsv): each row gives the status the table says, so
// that a set meant to be written cannot turn into a refusal, or a refusal
// into a file, while every surface still agrees with the native tool.
#include <gtest/gtest.h>

#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "helpers/argument_sets.hpp"
#include "helpers/child.hpp"
#include "helpers/helpers.hpp"
#include "table_row.hpp"

namespace {

using namespace tolvaran::testing;

TEST(ArgumentSets, EveryRowGivesTheStatusTheTableSays) {
    for (const argument_set& row : argument_sets()) {
        table_row(row.name, [&] {
            // In a folder of its own, where the row's folders do not exist.
            const scratch_dir scratch;
            std::vector<std::string> args = row.args;
            args[0] = scratch.file(args[0]);
            const tool_result got = run_tool(args);
            if (got.status != row.status) {
                ADD_FAILURE() << "row '" << row.name << "': status " << got.status
                              << ", the table says " << row.status
                              << (got.err.empty() ? "" : "; standard error: " + got.err);
            }
        });
    }
}

// compare-platforms --checker writes every checker row's file into one
// folder beside the fixtures: a second row on the same name would leave the
// first row's file unchecked.
TEST(ArgumentSets, TheCheckersRowsWriteAFileEach) {
    struct table_case {
        std::string label;
        std::string rows;
        std::string refusal;  // empty: the table is read
    };
    const std::string a = "a all 0 a.plg a 300 30 15 10\n";
    const table_case cases[] = {
        {"files of their own", a + "b checker 0 b.plg b 300 30 15 10\n", ""},
        {"two checker rows",
         "a checker 0 same.plg a 300 30 15 10\nb checker 0 same.plg b 300 30 15 10\n",
         "t.tsv:2: row 'b' writes same.plg, as row 'a' does: the checker's rows need a file each"},
        {"all and checker", a + "# a comment\nb platforms,checker 0 a.plg b 300 30 15 10\n",
         "t.tsv:3: row 'b' writes a.plg, as row 'a' does: the checker's rows need a file each"},
        {"the same name written as an escape", a + "b checker 0 \\x61.plg b 300 30 15 10\n",
         "t.tsv:2: row 'b' writes a.plg, as row 'a' does: the checker's rows need a file each"},
        {"a fixture's name", "f checker 0 box.plg f 300 30 15 10\n",
         "t.tsv:1: row 'f' writes box.plg, a fixture of the checker's"},
        {"not the checker's", a + "b package,page 0 a.plg b 300 30 15 10\n", ""},
    };
    for (const table_case& c : cases) {
        table_row(c.label, [&] {
            std::istringstream table(c.rows);
            std::string refusal;
            try {
                argument_sets_of(table, "t.tsv", {"box.plg"});
            } catch (const std::exception& e) {
                refusal = e.what();
            }
            EXPECT_EQ(refusal, c.refusal);
        });
    }
}

}  // namespace
