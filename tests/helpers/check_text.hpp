// The checker run in-process on bytes in memory, for the tests and the fuzz
// target: its whole report and status, and the findings of a report in
// short form. Only the standard library and the check room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvaran::testing {

struct check_outcome {
    int status = -1;
    std::string report;
};

// Checks `bytes` as the file `name`, with the options of `args` (as on the
// command line, before the file); `threads` as check_options has it.
check_outcome check_text(std::string_view bytes, const std::string& name = "t.plg",
                         const std::vector<std::string>& args = {}, int threads = -1);

// The finding lines of a report ("t.plg:12:1: warning: ... [reversed-face]")
// as "12:1 warning reversed-face", in order.
std::vector<std::string> finding_codes(const std::string& report, const std::string& name);

// The report's last line, the summary, without the name and line feed.
std::string summary_of(const std::string& report, const std::string& name);

// One fuzz input, judged: the bytes checked as a file, as text and as JSON,
// in order and on the pool. Returns an empty string when the checker
// behaved as it promises (status 0 or 1 as the verdict says, every line a
// finding, an identity, a cap's note or the summary, the same report either
// way, a JSON document that ends), or what went wrong.
std::string judge_check_input(const std::uint8_t* data, std::size_t size);

}  // namespace tolvaran::testing
