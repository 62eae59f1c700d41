// One fuzz input, judged: the input's bytes become an argument vector, the
// real run sequence runs in-process against a file in a scratch folder, and
// the outcome must be one the tool promises. Shared by the libFuzzer target
// and the regression test that replays every saved input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvaran::testing {

// Splits `data` on NUL bytes into the arguments after the output file's
// name; an empty input gives no arguments at all (the bare command). Returns
// an empty string when the run behaved, or what went wrong.
std::string check_run(const std::uint8_t* data, std::size_t size);

}  // namespace tolvaran::testing
