// The argument sets every surface of the tool is compared on, read from
// tests/argument-sets.tsv (its head says how a row is written). The web
// tests and scripts/compare-platforms read the same rows.
#pragma once

#include <functional>
#include <istream>
#include <set>
#include <string>
#include <vector>

#include "sphere/sphere.hpp"

namespace tolvaran::testing {

struct argument_set {
    std::string name;
    std::vector<std::string> where;  // the surfaces besides the C++ tests, or "all"
    int status = 0;                  // the exit status the tool gives
    std::vector<std::string> args;   // the six arguments, the file first
};

// Every row of the table; throws, naming the line, when a row is not
// written as the table's head says, or when a row the checker's table takes
// (all, checker) writes a file that another such row writes, or that is one
// of the checker's fixtures (tests/fixtures/check): compare-platforms
// --checker writes them all into one folder.
std::vector<argument_set> argument_sets();

// The same from `table`, named `source` in messages, with the file names
// the checker's fixtures take.
std::vector<argument_set> argument_sets_of(std::istream& table, const std::string& source,
                                           const std::set<std::string, std::less<>>& fixtures);

// The sphere a row's arguments give, converted as the tool converts them.
sphere_params params_of(const argument_set& row);

}  // namespace tolvaran::testing
