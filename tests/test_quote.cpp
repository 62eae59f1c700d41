// Names as messages show them: one line, no byte that can drive a terminal,
// and ordinary names unchanged between single quotes.
#include <gtest/gtest.h>

#include <string>

#include "cli/quote.hpp"

namespace {

TEST(QuoteName, ShowsEveryByteSafelyOnOneLine) {
    struct quote_case {
        std::string name;
        std::string quoted;
    };
    const quote_case cases[] = {
        {"ball.plg", "'ball.plg'"},
        {"no/such/ball.plg", "'no/such/ball.plg'"},
        {"my ball.plg", "'my ball.plg'"},
        {"", "''"},
        {"kugel_\xc3\xa4.plg", "'kugel_\xc3\xa4.plg'"},              // UTF-8 as it is
        {"\xe7\x90\x83\xe4\xbd\x93", "'\xe7\x90\x83\xe4\xbd\x93'"},  // three-byte UTF-8
        {"\xf0\x9f\x8c\x90", "'\xf0\x9f\x8c\x90'"},                  // four-byte UTF-8
        {"it's", "'it'\\''s'"},
        {"a\\b", "'a\\b'"},
        {"line\nfake", "'line'$'\\n''fake'"},
        {"\x1b[31mRED", "$'\\033''[31mRED'"},
        {"end\r", "'end'$'\\r'"},
        {"tab\there", "'tab'$'\\t''here'"},
        {"\x01\x7f", "$'\\001\\177'"},
        {"\xc2\x9b"
         "2J",
         "$'\\302\\233''2J'"},  // C1 control CSI, UTF-8 encoded
        {"\x9b"
         "2J",
         "$'\\233''2J'"},                        // C1 control as a raw byte
        {"bad\xff", "'bad'$'\\377'"},            // not UTF-8
        {"\xc3", "$'\\303'"},                    // cut short
        {"\xc0\xaf", "$'\\300\\257'"},           // overlong
        {"\xed\xa0\x80", "$'\\355\\240\\200'"},  // a surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tolvaran::quote_name(c.name), c.quoted);
    }
}

}  // namespace
