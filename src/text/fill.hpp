// Messages written once, as templates with named fields: "{axis} is not a
// number: {text}". The programs' message tables hold the templates; the
// code that finds the fault gives the fields.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tolvaran {

struct message_field {
    std::string_view name;
    std::string_view text;
};

// `pattern` with each "{name}" replaced by the text of the field of that
// name, and each "{name|one|many}" by the field's text (a count, digits
// and separators) and the word that fits it: "{count|vertex|vertices}"
// with count "1" is "1 vertex", with "31,997" is "31,997 vertices". A
// field the pattern names and `fields` lacks, or one given and never used,
// is a fault of the caller: std::logic_error, which every test of the
// message shows.
std::string fill(std::string_view pattern, std::initializer_list<message_field> fields);

}  // namespace tolvaran
