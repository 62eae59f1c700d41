#include <cstdio>

#include "convert/run_convert.hpp"
#include "platform/platform.hpp"

int main(int argc, char** argv) {
    // An output of - is the file's bytes, binary ones too.
    tolvaran::platform::binary_standard_output();
    return tolvaran::platform::run_program(
        {"tolvaran-convert", tolvaran::convert::run_convert, tolvaran::convert::convert_io}, argc,
        argv, stdout, stderr);
}
