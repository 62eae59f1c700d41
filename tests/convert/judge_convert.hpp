// One fuzz input through a reader of the converter, judged: the reader
// either refuses it with a convert_error or gives a model whose PLG output
// the PLG reader reads again without an error. Any other exception is a
// fault. Shared by the fuzz targets and the test that replays their inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvaran::testing {

// The fault found, or empty when the run went as it should.
std::string judge_convert_input(const std::string& format, const std::uint8_t* data,
                                std::size_t size);

}  // namespace tolvaran::testing
