/*
 * Turns a group's tallies into what a report needs: its findings in file order, totals by
 * severity, and counts worded for messages. counts_ covers every admitted finding, kept_ only
 * those handed over with text.
 */
#include "check/findings.hpp"

#include <algorithm>
#include <tuple>

namespace tolvaran::check {

void finding_group::clear() {
    counts_.fill(0);
    kept_.clear();
}

bool finding_group::empty() const {
    return kept_.empty() &&
           std::all_of(counts_.begin(), counts_.end(), [](std::uint64_t n) { return n == 0; });
}

// Reorders kept_ itself, which makes the positions in head_ stale, so admit nothing more after
// this until clear().
std::vector<finding>& finding_group::sorted() {
    std::stable_sort(kept_.begin(), kept_.end(), [](const finding& a, const finding& b) {
        return std::tie(a.line, a.column, a.code) < std::tie(b.line, b.column, b.code);
    });
    return kept_;
}

std::uint64_t finding_group::count(severity level) const {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < code_count; ++i) {
        const auto code = static_cast<finding_code>(i);
        if (!policy_->ignores(code) && policy_->level(code) == level) {
            n += counts_[i];
        }
    }
    return n;
}

std::string grouped(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    // The first group takes one to three digits: "31997" has five, so two lead and three follow.
    const std::size_t first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, first);
    for (std::size_t i = first; i < digits.size(); i += 3) {
        out += ',';
        out.append(digits, i, 3);
    }
    return out;
}

std::string plural(std::uint64_t n, const char* one, const char* many) {
    return grouped(n) + " " + (n == 1 ? one : many);
}

}  // namespace tolvaran::check
