// Message templates filled with their named fields, and the faults of a
// caller that gives the wrong fields.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "table_row.hpp"
#include "text/fill.hpp"

namespace {

using tolvaran::fill;
using tolvaran::testing::table_row;

TEST(Fill, FieldsByNameAndCountsWithTheirWord) {
    // Each got is worked out while the table is being built, so a throw from fill ends the whole
    // test before any row runs, with no label to point at the pattern.
    const struct {
        std::string label;
        std::string got;
        std::string want;
    } cases[] = {
        {"no field", fill("the file is empty", {}), "the file is empty"},
        {"one field", fill("{axis} is not a number", {{"axis", "y"}}), "y is not a number"},
        {"fields in another order than given",
         fill("{a} then {b}", {{"b", "second"}, {"a", "first"}}), "first then second"},
        {"a field twice", fill("{a}, {a}", {{"a", "x"}}), "x, x"},
        {"an empty field", fill("[{a}]", {{"a", ""}}), "[]"},
        {"a field's text is not read again", fill("{a}", {{"a", "{b}"}}), "{b}"},
        {"a count of one", fill("holds {n|index|indices}", {{"n", "1"}}), "holds 1 index"},
        {"a count of none", fill("holds {n|index|indices}", {{"n", "0"}}), "holds 0 indices"},
        {"a large count", fill("{n|vertex|vertices}", {{"n", "31,997"}}), "31,997 vertices"},
        {"a count of eleven", fill("{n|vertex|vertices}", {{"n", "11"}}), "11 vertices"},
    };
    // The count is text: of the values here only "1" takes the first word, while "0", "11" and
    // "31,997" take the second, and the comma is kept as given.
    for (const auto& c : cases) {
        table_row(c.label, [&] { EXPECT_EQ(c.got, c.want); });
    }
}

TEST(Fill, AFieldMissingOrLeftOverIsTheCallersFault) {
    // Here fill runs inside the row, where EXPECT_THROW can catch it. An initializer_list doesn't
    // own its elements: these live as long as the cases array, so a row copied somewhere
    // longer-lived would dangle.
    const struct {
        std::string label;
        std::string pattern;
        std::initializer_list<tolvaran::message_field> fields;
    } cases[] = {
        {"a field the pattern names is not given", "{axis} is not a number", {}},
        {"a field given is not in the pattern", "the file is empty", {{"axis", "y"}}},
        {"a field misspelt", "{axis}", {{"axes", "y"}}},
        {"a field not closed", "{axis is", {{"axis", "y"}}},
        {"a count with one word", "{n|index}", {{"n", "2"}}},
    };
    // The misspelt row has both faults at once: axis gets no value and axes is left over.
    for (const auto& c : cases) {
        table_row(c.label, [&] { EXPECT_THROW(fill(c.pattern, c.fields), std::logic_error); });
    }
}

}  // namespace
