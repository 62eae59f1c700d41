// plan_run: the one judgement of an argument vector, before anything is
// printed or touched.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/run.hpp"
#include "helpers/helpers.hpp"

namespace {

// One judgement decides the kind of run before anything is printed or
// touched; the zero-count stop comes before every refusal.
TEST(PlanRun, DecidesTheKindOfRunOnce) {
    using kind = tolvaran::run_plan::kind;
    struct plan_case {
        std::vector<std::string> args;  // after the command name
        kind what;
        std::string refusal;
    };
    const plan_case cases[] = {
        {{}, kind::usage, ""},
        {{"x.plg", "s", "100", "4", "3"}, kind::usage, ""},
        {{"x.plg", "s", "100", "4", "3", "1"}, kind::sphere, ""},
        {{"x.plg", "s", "100", "4", "3", "1", "extra"}, kind::sphere, ""},
        {{"x.plg", "s", "100", "4", "0", "1"}, kind::zero_count, ""},
        {{"x.plg", "s", "100", "0", "3", "1"}, kind::zero_count, ""},
        {{"x.plg", "#s", "100", "0", "0", "1"}, kind::zero_count, ""},
        {{"x.plg", "s", "100", "4", "1", "1"}, kind::refused, "lat must be at least 2 (got 1)"},
        {{"x.plg", "s", "100", "-4", "3", "1"}, kind::refused, "lng must be at least 1 (got -4)"},
        {{"x.plg", "s", "20000", "4", "3", "1"},
         kind::refused,
         "radius must be between -16383 and 16383 (got 20000)"},
        {{"x.plg", "s", "100", "-2", "-32768", "1"},
         kind::refused,
         "lng must be at least 1 (got -2)"},
        {{"x.plg", "two words", "100", "4", "3", "1"},
         kind::refused,
         "objname must not contain blanks or control characters (got 'two words')"},
        // The name is judged before the shape.
        {{"x.plg", "", "20000", "4", "1", "1"},
         kind::refused,
         "objname must not be empty (got '')"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words{"tolvaran"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        const tolvaran::testing::arg_vector args(std::move(words));
        const tolvaran::run_plan plan = tolvaran::plan_run(args.argc(), args.argv());
        EXPECT_EQ(plan.what, c.what) << args.argc() << " words";
        EXPECT_EQ(plan.refusal, c.refusal);
        EXPECT_EQ(plan.shape.has_value(), c.what == kind::sphere);
        if (c.what != kind::usage) {
            EXPECT_EQ(plan.filename, "x.plg");
        }
    }
}

}  // namespace
