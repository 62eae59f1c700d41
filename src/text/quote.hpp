// Text as messages show it: names quoted shell style, so that no byte of a
// name can drive a terminal, and the UTF-8 decoding that quoting rests on.
// Shared by the tool's messages and the checker's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvaran {

// What a quoted name shows as an escape rather than as itself.
enum class quoting {
    // Control bytes, C1 controls and bytes that are not valid UTF-8: the
    // tool's messages.
    controls,
    // Those, and the characters that change how the rest of the line reads
    // (reorders_text): the checker's messages, which put a name from a
    // file or a command line before and inside text of their own.
    reading_order,
};

// The bidirectional controls (U+202A to U+202E, U+2066 to U+2069), which
// reverse or isolate the text after them, and the line and paragraph
// separators (U+2028, U+2029), which break a line where a terminal or an
// editor shows it.
bool reorders_text(char32_t code);

// A name as it stands in a message: in single quotes, shell style, so that
// the message stays one line and no byte of the name can drive a terminal.
// Ordinary names, blanks and UTF-8 included, come out as 'name'. A control
// byte, a C1 control or a byte that is not valid UTF-8 is shown as an escape
// in $'...' ('\n', '\033', '\377'), and a single quote as '\'', so that the
// quoted text, pasted into a POSIX shell, gives back the name. With
// quoting::reading_order, the characters reorders_text names are escaped
// too, byte by byte ('\342\200\256').
std::string quote_name(std::string_view name, quoting rule = quoting::controls);

// The length of the valid UTF-8 sequence at the start of `text` (1 to 4),
// with its code point in `code`; 0 when the bytes there are not valid UTF-8
// (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF,
// cut short) or `text` is empty.
std::size_t decode_utf8(std::string_view text, char32_t& code);

// Whether every byte of `text` is part of a printable UTF-8 character: no
// control byte, no C1 control, nothing that is not valid UTF-8.
bool is_printable(std::string_view text, quoting rule = quoting::controls);

// A name as given where it is printable, else quoted as quote_name does: for
// file names at the start of a message line, which compilers print bare.
std::string display_name(std::string_view name, quoting rule = quoting::controls);

// One word of a command line a user can paste into a POSIX shell: bare when
// it holds only characters no shell treats specially, else quoted as
// quote_name does.
std::string shell_word(std::string_view word, quoting rule = quoting::controls);

}  // namespace tolvaran
