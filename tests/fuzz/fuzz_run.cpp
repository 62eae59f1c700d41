// libFuzzer target: any bytes, any argument count, through the real run.
#include <cstdio>
#include <cstdlib>

#include "helpers/run_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = tolvaran::testing::check_run(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "tolvaran fuzz: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
