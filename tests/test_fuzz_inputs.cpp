// Every saved fuzz input (the seed corpora and each input the fuzzers ever
// found) replayed through the same judged runs as the fuzz targets: the
// tool's run sequence, and the checker.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "helpers/check_text.hpp"
#include "helpers/run_check.hpp"

namespace {

template <typename judge_fn>
void replay(std::initializer_list<const char*> folders, judge_fn&& judge) {
    int replayed = 0;
    for (const char* folder : folders) {
        const auto path = std::filesystem::path(TOLVARAN_FUZZ_INPUTS) / folder;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            if (!entry.is_regular_file() || entry.path().filename() == ".keep") {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                                  std::istreambuf_iterator<char>()};
            EXPECT_EQ(judge(bytes.data(), bytes.size()), "") << entry.path();
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0) << "no saved inputs found under " << TOLVARAN_FUZZ_INPUTS;
}

TEST(FuzzInputs, EverySavedInputRunsSoundly) {
    replay({"corpus", "regressions"}, tolvaran::testing::check_run);
}

TEST(FuzzInputs, EverySavedFileChecksSoundly) {
    replay({"check-corpus", "check-regressions"}, tolvaran::testing::judge_check_input);
}

}  // namespace
