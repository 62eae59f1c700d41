#pragma once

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

}  // namespace tolvaran
