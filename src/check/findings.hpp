// Findings as the reader and the analyses make them, grouped as they are
// reported: per object (or per stretch of the file between objects), the
// first few of each code are kept with their text and the rest only
// counted, so memory stays bounded however many a file has.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/codes.hpp"
#include "text/quote.hpp"

namespace tolvaran::check {

struct finding {
    finding_code code{};
    std::uint64_t line = 0;    // 1-based
    std::uint64_t column = 0;  // 1-based, in bytes
    std::int64_t object = -1;  // the object's index in the file, -1 for none
    std::int64_t polygon = -1;
    std::int64_t vertex = -1;
    // Findings of the same code in the same group after this one, which
    // its line stands for ("... and 31,997 more").
    std::uint64_t more = 0;
    std::string message;
};

class finding_group {
public:
    // Findings of one code kept with their text before the rest are grouped
    // into the next one's "and N more".
    static constexpr std::uint64_t shown_per_code = 3;

    explicit finding_group(const code_policy& policy) : policy_(&policy) {}

    // Counts a finding of `code` and says whether its text is wanted; a
    // caller that gets true hands it to keep(). A muted code is neither
    // counted nor kept.
    bool admit(finding_code code) {
        if (policy_->ignores(code)) {
            return false;
        }
        const std::size_t slot = code_slot(code);
        const std::uint64_t n = ++counts_[slot];
        if (n <= shown_per_code + 1) {
            return true;
        }
        ++kept_[head_[slot]].more;
        return false;
    }
    void keep(finding f) {
        const std::size_t slot = code_slot(f.code);
        if (counts_[slot] == shown_per_code + 1) {
            head_[slot] = kept_.size();
        }
        kept_.push_back(std::move(f));
    }
    void clear();
    // Whether it holds nothing: no finding counted or kept.
    [[nodiscard]] bool empty() const;

    // Sorted by line and column, then code, for reporting.
    std::vector<finding>& sorted();
    [[nodiscard]] const std::array<std::uint64_t, code_count>& counts() const { return counts_; }
    [[nodiscard]] const code_policy& policy() const { return *policy_; }
    [[nodiscard]] std::uint64_t count(severity level) const;

private:
    const code_policy* policy_;
    std::array<std::uint64_t, code_count> counts_{};
    std::array<std::size_t, code_count> head_{};
    std::vector<finding> kept_;
};

// "31,997": counts in messages with thousands separated.
std::string grouped(std::uint64_t n);

// "1 vertex", "31,997 vertices": a count and the word that fits it.
std::string plural(std::uint64_t n, const char* one, const char* many);

// Names in the checker's messages, quoted by the stricter rule
// (quoting::reading_order): a name from a file sits inside the checker's
// own words, and a character that reverses the line would make them lie.
// Within this namespace these are the ones an unqualified call finds, so
// every message of the checker follows the rule.
inline std::string quote_name(std::string_view name) {
    return tolvaran::quote_name(name, quoting::reading_order);
}
inline std::string display_name(std::string_view name) {
    return tolvaran::display_name(name, quoting::reading_order);
}
inline std::string shell_word(std::string_view word) {
    return tolvaran::shell_word(word, quoting::reading_order);
}

}  // namespace tolvaran::check
