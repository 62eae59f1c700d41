// Text as messages show it: names quoted shell style, so that no byte of a
// name can drive a terminal, and the UTF-8 decoding that quoting rests on.
// Shared by the tool's messages and the checker's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tolvaran {

// A name as it stands in a message: in single quotes, shell style, so that
// the message stays one line and no byte of the name can drive a terminal.
// Ordinary names, blanks and UTF-8 included, come out as 'name'. A control
// byte, a C1 control or a byte that is not valid UTF-8 is shown as an escape
// in $'...' ('\n', '\033', '\377'), and a single quote as '\'', so that the
// quoted text, pasted into a POSIX shell, gives back the name.
std::string quote_name(std::string_view name);

// The length of the valid UTF-8 sequence at the start of `text` (1 to 4),
// with its code point in `code`; 0 when the bytes there are not valid UTF-8
// (a stray continuation byte, an overlong form, a surrogate, past U+10FFFF,
// cut short) or `text` is empty.
std::size_t decode_utf8(std::string_view text, char32_t& code);

// Whether every byte of `text` is part of a printable UTF-8 character: no
// control byte, no C1 control, nothing that is not valid UTF-8.
bool is_printable(std::string_view text);

// A name as given where it is printable, else quoted as quote_name does: for
// file names at the start of a message line, which compilers print bare.
std::string display_name(std::string_view name);

// One word of a command line a user can paste into a POSIX shell: bare when
// it holds only characters no shell treats specially, else quoted as
// quote_name does.
std::string shell_word(std::string_view word);

}  // namespace tolvaran
