/*
 * Checks whole_idle_seconds with a table of durations and one failed result, each run as its own
 * named test. The cases sit on the edges of the rule: just below and at a full second, the largest
 * nanosecond count, a negative value and an error.
 */
#include "commands/idle_seconds.h"

#include <gtest/gtest.h>

namespace hoonk {
namespace {

using namespace std::chrono_literals;

Result<std::chrono::nanoseconds> took(std::chrono::nanoseconds d) { return d; }

struct SecondsCase {
  const char* label;
  Result<std::chrono::nanoseconds> idle;
  std::uint64_t seconds;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SecondsCase; failures then print the label.
void PrintTo(const SecondsCase& c, std::ostream* os) { *os << c.label; }

class WholeIdleSecondsTest : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(WholeIdleSecondsTest, DropsTheFractionAndReadsFailureAsZero) {
  EXPECT_EQ(whole_idle_seconds(GetParam().idle), GetParam().seconds);
}

// Labels become test names, so they must be unique and hold only letters, digits and underscores.
// The largest case is 2^63 - 1 ns, which floors to 9,223,372,036 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeIdleSecondsTest,
    ::testing::Values(SecondsCase{"zero", took(0ns), 0}, SecondsCase{"400ms", took(400ms), 0},
                    SecondsCase{"just_under_one", took(999'999'999ns), 0}, SecondsCase{"one", took(1s), 1},
                    SecondsCase{"1999ms", took(1999ms), 1},
                    SecondsCase{"180s_and_a_bit", took(180s + 1ns), 180},
                    SecondsCase{"many_days", took(std::chrono::hours(24 * 400)), 24ull * 400 * 3600},
                    SecondsCase{"largest", took(std::chrono::nanoseconds::max()), 9'223'372'036ull},
                    SecondsCase{"negative", took(-1ns), 0}, SecondsCase{"failure", make_error("gone"), 0}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace hoonk
