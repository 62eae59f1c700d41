// libFuzzer target: any bytes through one of the converter's readers
// (TOLVARAN_FUZZ_FORMAT names it), in-process, judged.
#include <cstdio>
#include <cstdlib>

#include "convert/judge_convert.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault =
        tolvaran::testing::judge_convert_input(TOLVARAN_FUZZ_FORMAT, data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "tolvaran-convert fuzz (%s): %s\n", TOLVARAN_FUZZ_FORMAT,
                     fault.c_str());
        std::abort();
    }
    return 0;
}
