// Counts as the checker's messages give them: thousands grouped, and the
// word that fits the count.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "check/findings.hpp"

namespace {

TEST(CheckCounts, GroupThousandsAndTakeTheWordThatFits) {
    struct count_case {
        std::uint64_t n;
        std::string words;
    };
    const count_case cases[] = {
        {0, "0 vertices"},
        {1, "1 vertex"},
        {2, "2 vertices"},
        {999, "999 vertices"},
        {1000, "1,000 vertices"},
        {31997, "31,997 vertices"},
        {1000001, "1,000,001 vertices"},
        {18446744073709551615U, "18,446,744,073,709,551,615 vertices"},
    };
    for (const count_case& c : cases) {
        EXPECT_EQ(tolvaran::check::plural(c.n, "vertex", "vertices"), c.words) << c.n;
    }
}

}  // namespace
