// libFuzzer target: any bytes as a glTF or GLB through the converter's
// reader, and what it reads through the GLB writer and back.
#include <cstdio>
#include <cstdlib>

#include "convert/gltf_judge.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = tolvaran::testing::judge_gltf_input(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "tolvaran-convert glTF fuzz: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
