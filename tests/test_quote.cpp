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

// The checker's stricter rule: the characters that reverse or isolate the
// text after them, or break the line, are escaped byte by byte; the tool's
// rule shows them as they are, as it always has.
TEST(QuoteName, TheCheckersRuleEscapesWhatReordersTheLine) {
    struct quote_case {
        std::string name;
        std::string tool;     // quoting::controls
        std::string checker;  // quoting::reading_order
    };
    const quote_case cases[] = {
        {"ball.plg", "'ball.plg'", "'ball.plg'"},
        {"kugel_\xc3\xa4.plg", "'kugel_\xc3\xa4.plg'", "'kugel_\xc3\xa4.plg'"},
        // U+202E RIGHT-TO-LEFT OVERRIDE: "gnp.plg" reads as "gpl.png".
        {"x\xe2\x80\xaegnp.plg", "'x\xe2\x80\xaegnp.plg'", "'x'$'\\342\\200\\256''gnp.plg'"},
        {"\xe2\x80\xaa", "'\xe2\x80\xaa'", "$'\\342\\200\\252'"},  // U+202A, the first
        {"\xe2\x80\xad", "'\xe2\x80\xad'", "$'\\342\\200\\255'"},  // U+202D
        {"\xe2\x81\xa6", "'\xe2\x81\xa6'", "$'\\342\\201\\246'"},  // U+2066, an isolate
        {"\xe2\x81\xa9", "'\xe2\x81\xa9'", "$'\\342\\201\\251'"},  // U+2069, the last
        {"a\xe2\x80\xa8"
         "b",
         "'a\xe2\x80\xa8"
         "b'",
         "'a'$'\\342\\200\\250''b'"},                              // U+2028
        {"\xe2\x80\xa9", "'\xe2\x80\xa9'", "$'\\342\\200\\251'"},  // U+2029
        // Their neighbours are ordinary text.
        {"\xe2\x80\xa7", "'\xe2\x80\xa7'", "'\xe2\x80\xa7'"},  // U+2027
        {"\xe2\x80\xaf", "'\xe2\x80\xaf'", "'\xe2\x80\xaf'"},  // U+202F
        {"\xe2\x81\xa5", "'\xe2\x81\xa5'", "'\xe2\x81\xa5'"},  // U+2065
        {"\xe2\x81\xaa", "'\xe2\x81\xaa'", "'\xe2\x81\xaa'"},  // U+206A
        // With a control byte, one run of escapes.
        {"\n\xe2\x80\xae", "$'\\n''\xe2\x80\xae'", "$'\\n\\342\\200\\256'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tolvaran::quote_name(c.name), c.tool);
        EXPECT_EQ(tolvaran::quote_name(c.name, tolvaran::quoting::reading_order), c.checker);
        EXPECT_EQ(tolvaran::is_printable(c.name, tolvaran::quoting::reading_order),
                  c.checker == "'" + c.name + "'")
            << c.checker;
    }
}

}  // namespace
