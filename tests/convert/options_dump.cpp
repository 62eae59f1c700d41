// Prints the converter's option table as the npm package names it: a line
// per option that the package takes, its name there, its command-line
// option and its type, separated by TABs (for check_npm_options.cmake).
#include <cstdio>
#include <string>

#include "convert/run_convert.hpp"

int main() {
    for (const tolvaran::convert::option_row& row : tolvaran::convert::convert_options()) {
        if (row.npm.empty()) {
            continue;
        }
        const std::string line = std::string(row.npm) + "\t" + std::string(row.name) + "\t" +
                                 std::string(row.type) + "\n";
        std::fputs(line.c_str(), stdout);
    }
    return 0;
}
