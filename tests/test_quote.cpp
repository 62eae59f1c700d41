// Names as messages show them: one line, no byte that can drive a terminal,
// and ordinary names unchanged between single quotes.
#include <gtest/gtest.h>

#include <string>

#include "text/quote.hpp"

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
        {"\a\b\v\f", "$'\\a\\b\\v\\f'"},
        {"\x1f ", "$'\\037'' '"},
        // The edges of valid UTF-8: the first and last 2-byte leads, U+00A0
        // (the first printable code point past the C1 controls), the first
        // 3-byte code point, and 4-byte leads up to U+10FFFF.
        {"\xc2\xa3", "'\xc2\xa3'"},
        {"\xdf\x81", "'\xdf\x81'"},
        {"\xc2\xa0", "'\xc2\xa0'"},
        {"\xc2\x9f", "$'\\302\\237'"},                        // U+009F, the last C1 control
        {"no/\xc2\x80/b.plg", "'no/'$'\\302\\200''/b.plg'"},  // U+0080, the first
        // A control byte ends its escape before a letter that follows it.
        {"no/\x01\xc3\xa4.plg", "'no/'$'\\001''\xc3\xa4.plg'"},
        {"\xe0\xa0\x80", "'\xe0\xa0\x80'"},
        {"\xf1\x80\x80\x80", "'\xf1\x80\x80\x80'"},
        {"\xf4\x80\x80\x80", "'\xf4\x80\x80\x80'"},
        {"\xf4\x8f\xbf\xbf", "'\xf4\x8f\xbf\xbf'"},       // U+10FFFF
        {"\xf4\x90\x80\x80", "$'\\364\\220\\200\\200'"},  // past U+10FFFF
        {"\xf5\x80\x80\x80", "$'\\365\\200\\200\\200'"},  // no such lead
        {"\xc1\xbf", "$'\\301\\277'"},                    // 2-byte overlong
        {"\xe0\x80\xaf", "$'\\340\\200\\257'"},           // 3-byte overlong
        {"\xf0\x8f\xbf\xbf", "$'\\360\\217\\277\\277'"},  // 4-byte overlong
        {"\xe2\x82", "$'\\342\\202'"},                    // 3 bytes cut short
        {"\xe2\x82"
         "x",
         "$'\\342\\202''x'"},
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
