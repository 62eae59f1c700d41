// libFuzzer target: any bytes as a file through the checker, in-process.
#include <cstdio>
#include <cstdlib>

#include "helpers/check_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = tolvaran::testing::judge_check_input(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "tolvaran-check fuzz: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
