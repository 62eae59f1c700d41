// The fuzz targets' seeds (every fixture of tests/fixtures/convert, bad ones
// included) and every input they found (tests/fuzz/convert-regressions,
// named FORMAT-WHAT) through each reader as the targets judge them; and a
// few hostile files made here, which a reader must refuse before it
// allocates what they claim.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert/judge_convert.hpp"
#include "helpers/helpers.hpp"
#include "table_row.hpp"

namespace {

using namespace tolvaran::testing;

std::string judged(const std::string& format, const std::string& bytes) {
    return judge_convert_input(format, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                               bytes.size());
}

TEST(ConvertFuzzInputs, EverySeedAndRegressionThroughEveryReader) {
    std::size_t count = 0;
    for (const char* folder : {TOLVARAN_CONVERT_FIXTURES, TOLVARAN_CONVERT_FIXTURES "/bad",
                               TOLVARAN_CONVERT_REGRESSIONS}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            const std::string bytes = *read_file(entry.path().string());
            for (const char* format : {"plg", "obj", "stl", "ply"}) {
                table_row(entry.path().filename().string() + " as " + format,
                          [&] { EXPECT_EQ(judged(format, bytes), ""); });
            }
            ++count;
        }
    }
    EXPECT_GT(count, 0U);
}

// Counts that promise more than the bytes hold: refused at once, whatever
// they claim.
TEST(ConvertFuzzInputs, ACountPastTheBytesIsRefusedBeforeAnythingIsAllocated) {
    const std::string stl = std::string(80, ' ') + std::string("\xff\xff\xff\xff", 4);
    const std::string ply_ascii =
        "ply\nformat ascii 1.0\nelement vertex 999999999999\nproperty float x\nproperty float "
        "y\nproperty float z\nend_header\n0 0 0\n";
    const std::string ply_list =
        "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float "
        "y\nproperty float z\nelement face 1\nproperty list uint int vertex_indices\nend_header\n" +
        std::string(36, '\0') + std::string("\xff\xff\xff\x7f", 4);
    struct hostile {
        std::string format;
        std::string bytes;
    };
    for (const hostile& h :
         {hostile{"stl", stl}, hostile{"ply", ply_ascii}, hostile{"ply", ply_list}}) {
        table_row(h.format, [&] { EXPECT_EQ(judged(h.format, h.bytes), ""); });
    }
}

}  // namespace
