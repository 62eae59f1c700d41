// The table of argument sets every surface is compared on
// (tests/argument-sets.tsv): each row gives the status the table says, so
// that a set meant to be written cannot turn into a refusal, or a refusal
// into a file, while every surface still agrees with the native tool.
#include <gtest/gtest.h>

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

}  // namespace
