// Linked into the Node checker command: standard output buffered as glibc
// buffers it, by lines on a terminal and in blocks of 4 KiB elsewhere,
// decided before the first write. The runtime's C library decides only
// when its first line goes out, and writes that line at once, so that a
// write that fails (standard output on /dev/full) has failed, its reason
// gone, before the checker flushes and asks why: the native checker then
// says "No space left on device", this one said "Input/output error".
#include <emscripten/emscripten.h>

#include <cstdio>

// Node's word on it: the runtime's own ioctl says no to every descriptor.
EM_JS(int, standard_output_is_terminal, (), { return require('tty').isatty(1) ? 1 : 0; });

namespace {

char output_buffer[4096];

const struct buffered_as_natively {
    buffered_as_natively() {
        std::setvbuf(stdout, output_buffer, standard_output_is_terminal() != 0 ? _IOLBF : _IOFBF,
                     sizeof output_buffer);
    }
} standard_output;

}  // namespace
