// The argument sets every surface of the tool is compared on, read from
// tests/argument-sets.tsv (its head says how a row is written). The web
// tests and scripts/compare-platforms read the same rows.
#pragma once

#include <string>
#include <vector>

namespace tolvaran::testing {

struct argument_set {
    std::string name;
    std::vector<std::string> where;  // the surfaces besides the C++ tests, or "all"
    int status = 0;                  // the exit status the tool gives
    std::vector<std::string> args;   // the six arguments, the file first
};

// Every row of the table; throws, naming the line, when a row is not
// written as the table's head says.
std::vector<argument_set> argument_sets();

}  // namespace tolvaran::testing
