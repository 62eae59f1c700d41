// Every saved fuzz input (the seed corpus and each input the fuzzer ever
// found) replayed through the same judged run as the fuzz target.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "helpers/run_check.hpp"

namespace {

TEST(FuzzInputs, EverySavedInputRunsSoundly) {
    int replayed = 0;
    for (const char* folder : {"corpus", "regressions"}) {
        const auto path = std::filesystem::path(TOLVARAN_FUZZ_INPUTS) / folder;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            if (!entry.is_regular_file() || entry.path().filename() == ".keep") {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                                  std::istreambuf_iterator<char>()};
            EXPECT_EQ(tolvaran::testing::check_run(bytes.data(), bytes.size()), "") << entry.path();
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0) << "no saved inputs found under " << TOLVARAN_FUZZ_INPUTS;
}

}  // namespace
