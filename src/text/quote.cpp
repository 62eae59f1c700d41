/*
 * Turns arbitrary bytes into text that can be shown on one line or pasted into a shell. The
 * decoder at the bottom accepts only well-formed UTF-8, and the printable test built on it decides
 * which characters stand as they are. quote_name copies those and escapes the remaining bytes,
 * while display_name and shell_word call it only when the plain text will not do.
 */
#include "text/quote.hpp"

#include <cstddef>

namespace tolvaran {

// Returns the bytes taken, or 0 for empty or malformed text. On 0, code may hold a half-built
// value, so look at the length first. The bytes C3 A9 give 3 from the lead, then 3 * 64 + 0x29 =
// 0xE9, with length 2.
std::size_t decode_utf8(std::string_view text, char32_t& code) {
    if (text.empty()) {
        return 0;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // C0 and C1 are left out because they could only begin overlong forms of ASCII, so two-byte
    // sequences need no overlong check further down.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07U;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0U) != 0x80U) {
            return 0;
        }
        code = (code << 6U) | (byte(i) & 0x3FU);
    }
    // The lead ranges still let through E0 80 80 (overlong), ED A0 80 (a surrogate) and F4 90 80
    // 80 (0x110000); these tests need the finished code.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

// The two ranges are the bidirectional embeddings, overrides and isolates; the last two codes are
// the line and paragraph separators.
bool reorders_text(char32_t code) {
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) ||
           code == 0x2028 || code == 0x2029;
}

namespace {

// A printable character: not a C0 or C1 control, not DEL; by the stricter
// rule, nothing that reorders the line either.
bool printable_code(char32_t code, quoting rule) {
    const bool plain = code >= 0xA0 || (code >= 0x20 && code < 0x7F);
    return plain && (rule == quoting::controls || !reorders_text(code));
}

// The length of the valid UTF-8 sequence at the start of `text` that encodes
// a printable character, or 0.
std::size_t printable_length(std::string_view text, quoting rule) {
    char32_t code = 0;
    const std::size_t length = decode_utf8(text, code);
    return length != 0 && printable_code(code, rule) ? length : 0;
}

// quote_name sends no byte from 0x20 to 0x7E here, so backslash and quote need no case.
void append_escape(std::string& out, unsigned char byte) {
    switch (byte) {
    case '\a':
        out += "\\a";
        return;
    case '\b':
        out += "\\b";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\v':
        out += "\\v";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\r':
        out += "\\r";
        return;
    default:
        break;
    }
    out += '\\';
    // Three octal digits, zeros included, give the escape a fixed length: 0x1B becomes \033.
    out += static_cast<char>('0' + ((byte >> 6U) & 7U));
    out += static_cast<char>('0' + ((byte >> 3U) & 7U));
    out += static_cast<char>('0' + (byte & 7U));
}

}  // namespace

// Builds one shell word from alternating plain and $'...' quotes: a, newline, b becomes
// 'a'$'\n''b'. An empty name gives ''.
std::string quote_name(std::string_view name, quoting rule) {
    std::string out = "'";
    bool in_escape = false;  // inside a $'...' run of escapes
    const auto leave_escape = [&] {
        if (in_escape) {
            out += "''";  // closes $'...' and reopens the plain quote
            in_escape = false;
        }
    };
    std::size_t i = 0;
    while (i < name.size()) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            leave_escape();
            if (byte == '\'') {
                // Nothing can be escaped inside plain quotes, so the quote is closed, an escaped
                // one added and the quote reopened: it's becomes 'it'\''s'.
                out += "'\\''";
            } else {
                out += static_cast<char>(byte);
            }
            ++i;
            continue;
        }
        if (const std::size_t length = printable_length(name.substr(i), rule); length != 0) {
            leave_escape();
            out.append(name.substr(i, length));
            i += length;
            continue;
        }
        if (!in_escape) {
            // Closes the plain quote and opens $'...', or opens $'...' at once
            // when nothing has been quoted yet.
            if (out == "'") {
                out = "$'";
            } else {
                out += "'$'";
            }
            in_escape = true;
        }
        append_escape(out, byte);
        // Only one byte is consumed, so decoding resumes at the very next one and a valid
        // character after a stray byte is kept. U+0085, the bytes C2 85, comes out as \302\205.
        ++i;
    }
    out += '\'';
    return out;
}

bool is_printable(std::string_view text, quoting rule) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = printable_length(text.substr(i), rule);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string display_name(std::string_view name, quoting rule) {
    // A printable name comes back bare even with blanks or quotes in it, so this form is for
    // reading, not for a shell.
    return is_printable(name, rule) ? std::string(name) : quote_name(name, rule);
}

std::string shell_word(std::string_view word, quoting rule) {
    // Characters no POSIX shell gives a meaning to in a plain word.
    constexpr std::string_view plain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_@%+=:,./-";
    // An empty word must be quoted, as it would otherwise vanish from the command line. Non-ASCII
    // letters are not in the list, so they are quoted too.
    if (!word.empty() && word.find_first_not_of(plain) == std::string_view::npos) {
        return std::string(word);
    }
    return quote_name(word, rule);
}

}  // namespace tolvaran
