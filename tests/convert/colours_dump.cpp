// Every 16-bit surface value and the sRGB bytes the converter draws it in,
// one line each ("0x10FF c7 cf db"), for comparing with the page's.
#include <cstdio>

#include "convert/colour.hpp"

int main() {
    for (unsigned v = 0; v < 65536; ++v) {
        const auto b = tolvaran::convert::surface_bytes(static_cast<std::uint16_t>(v));
        std::printf("0x%04X %02x %02x %02x\n", v, unsigned{b[0]}, unsigned{b[1]}, unsigned{b[2]});
    }
    return 0;
}
