// Little- and big-endian numbers in bytes, as the binary formats hold them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace tolvaran::convert {

// std::bit_cast, which emscripten's C++ library lacks.
template <typename to_type, typename from_type>
to_type bits_as(const from_type& from) {
    static_assert(sizeof(to_type) == sizeof(from_type));
    to_type to;
    // Copied, since reading an object through a pointer to an unrelated type is undefined.
    std::memcpy(&to, &from, sizeof to);
    return to;
}

inline std::uint32_t load_u32_le(const char* p) {
    // Unsigned, since a plain char may be signed and a byte of 0x80 or more negative. Each byte is
    // widened before its shift, so that 0xff shifted by 24 does not overflow an int.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) |
           (std::uint32_t{b[3]} << 24);
}
inline float load_f32_le(const char* p) { return bits_as<float>(load_u32_le(p)); }

inline void store_u16_le(std::string& out, std::uint16_t v) {
    // Low byte first, whatever the machine's own order: 0x1234 is appended as 0x34, 0x12.
    out += static_cast<char>(v & 0xffU);
    out += static_cast<char>(v >> 8);
}
inline void store_u32_le(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        out += static_cast<char>((v >> shift) & 0xffU);
    }
}
inline void store_f32_le(std::string& out, float v) {
    store_u32_le(out, bits_as<std::uint32_t>(v));
}

}  // namespace tolvaran::convert
