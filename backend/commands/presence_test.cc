/*
 * Checks the two functions that hold the time rules of presence, without signals or a monitor. One
 * table runs apply_presence over hand-made states, and one sequence drives set_present through a
 * stretch and into the next. Both functions take the time as an argument, so the tests need no
 * waiting.
 */
#include "commands/presence.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace hoonk {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A fixed point instead of a clock reading, so the expected durations are exact.
const Clock::time_point kStart{100s};

struct Case {
  const char* what;
  PresenceState state;
  std::chrono::nanoseconds raw;
  Clock::time_point now;
  std::chrono::nanoseconds expected;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class ApplyPresence : public ::testing::TestWithParam<Case> {};

TEST_P(ApplyPresence, GivesTheIdleTimeThePageSees) {
  const Case& c = GetParam();
  EXPECT_EQ(apply_presence(c.raw, c.state, c.now), c.expected) << c.what;
}

// State fields are enabled, present and the end of the last stretch. After an end the smaller time
// wins: raw 600s against 9.5s since the end gives 9.5s, but raw 3s against 20s gives 3s. An end 1s
// after the reading would give -1s and is held at 0s. Case names become test names, so they must
// be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyPresence,
    ::testing::Values(
        Case{"nothing_happened_this_run", {true, false, std::nullopt}, 42s, kStart, 42s},
        Case{"present_reads_zero", {true, true, std::nullopt}, 600s, kStart, 0s},
        Case{"present_again_after_an_earlier_end", {true, true, kStart}, 600s, kStart + 5s, 0s},
        Case{"after_the_end_idle_counts_from_the_end", {true, false, kStart}, 600s, kStart + 9500ms, 9500ms},
        Case{"input_after_the_end_wins", {true, false, kStart}, 3s, kStart + 20s, 3s},
        Case{"an_end_stamped_after_the_reading_counts_as_now", {true, false, kStart + 1s}, 50s, kStart, 0s},
        Case{"switched_off_raw_idle_while_present", {false, true, std::nullopt}, 600s, kStart, 600s},
        Case{"switched_off_raw_idle_after_an_end", {false, false, kStart}, 600s, kStart + 1s, 600s}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

// The return value tells whether presence changed, so repeating the same value gives false. The
// end is stamped only on the step from present to absent, here at kStart + 3s, and the new stretch
// at +4s leaves that stamp in place.
TEST(SetPresent, RemembersOnlyTheEndOfAStretch) {
  PresenceState state;
  EXPECT_FALSE(set_present(state, false, kStart)) << "not present to begin with";
  EXPECT_FALSE(state.ended_at);
  EXPECT_TRUE(set_present(state, true, kStart + 1s));
  EXPECT_FALSE(state.ended_at) << "starting a stretch ends nothing";
  EXPECT_FALSE(set_present(state, true, kStart + 2s));
  EXPECT_TRUE(set_present(state, false, kStart + 3s));
  EXPECT_EQ(state.ended_at, kStart + 3s);
  EXPECT_TRUE(set_present(state, true, kStart + 4s));
  EXPECT_EQ(state.ended_at, kStart + 3s) << "the last end stays until the next one";
}

}  // namespace
}  // namespace hoonk
