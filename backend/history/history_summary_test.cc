/*
 * Checks summarize_days and focus_streak with tables of cases over three days, 28 to 30 March.
 * Summary cases run as a parameterized test that compares whole DaySummary values, so a field that
 * should stay zero is checked too. Times are written as distances from midnight UTC on the 29th,
 * and each entry's offset then decides its local day.
 */
#include "history/history_summary.h"

#include <gtest/gtest.h>

#include "history/history_test_times.h"

namespace hoonk {
namespace {

// The reason is not given here, so it keeps its default; summarize_days reads it only for Present
// stretches.
Stretch active(std::int64_t start, std::int64_t end, int offset) {
  return {StretchState::Active, start, end, offset};
}
Stretch away(std::int64_t start, std::int64_t end, int offset) {
  return {StretchState::Away, start, end, offset};
}

struct SplitCase {
  const char* what;
  std::vector<Stretch> stretches;
  std::vector<Nag> nags;
  std::vector<FocusMinute> focus;
  std::vector<DaySummary> expected;  // the 28th, 29th and 30th
};

class SummaryTest : public ::testing::TestWithParam<SplitCase> {};

// The whole vector is compared, so a missing or extra day fails as well. `what` is printed on
// failure, since the generated test names carry only an index.
TEST_P(SummaryTest, SumsEachLocalDay) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(summarize_days(k28, k30, c.stretches, c.nags, c.focus), c.expected) << c.what;
}

// Expected values are positional: day, focus seconds, nags, away seconds, longest active seconds.
// In the DST case the stretches are 00:30-01:00 and 01:30-02:00 UTC, so half an hour parts them
// and the longest is 1800, not 3600. In the time-zone case 22:00-23:00 UTC at -300 is 17:00-18:00
// on the 28th, while 23:01-24:00 UTC at +60 is 00:01-01:00 on the 29th, 59 minutes or 3540 s.
INSTANTIATE_TEST_SUITE_P(
    Days, SummaryTest,
    ::testing::Values(
        SplitCase{"nothing: every day zero-filled", {}, {}, {}, {{k28}, {k29}, {k30}}},
        SplitCase{"an away stretch across local midnight counts on both days",
                  {away(kMarch29 - kHour - 30 * kMinute, kMarch29 - kHour + 45 * kMinute,
                        60)},  // 23:30-00:45 at +1
                  {},
                  {},
                  {{k28, 0, 0, 1800, 0}, {k29, 0, 0, 2700, 0}, {k30}}},
        SplitCase{"an active stretch across midnight: the longest is the part on each day",
                  {active(kMarch29 - 2 * kHour, kMarch29 + kHour, 0)},
                  {},
                  {},
                  {{k28, 0, 0, 0, 7200}, {k29, 0, 0, 0, 3600}, {k30}}},
        SplitCase{"DST: 01:30 at +1 and 03:30 at +2 are one local day, each on its own offset",
                  {active(kMarch29 + 30 * kMinute, kMarch29 + 60 * kMinute, 60),
                   active(kMarch29 + 90 * kMinute, kMarch29 + 120 * kMinute, 120)},
                  {{kMarch29 + 45 * kMinute, 60}, {kMarch29 + 100 * kMinute, 120}},
                  {{kMarch29 + 30 * kMinute, 60, 60}, {kMarch29 + 90 * kMinute, 120, 30}},
                  {{k28}, {k29, 90, 2, 0, 1800}, {k30}}},
        SplitCase{"a time-zone change: the same UTC evening is the 28th in New York and the 29th in Paris",
                  {active(kMarch29 - 2 * kHour, kMarch29 - kHour, -300),
                   active(kMarch29 - kHour + kMinute, kMarch29, 60)},
                  {{kMarch29 - 90 * kMinute, -300}, {kMarch29 - 30 * kMinute, 60}},
                  {{kMarch29 - 2 * kHour, -300, 40}, {kMarch29 - 30 * kMinute, 60, 20}},
                  {{k28, 40, 1, 0, 3600}, {k29, 20, 1, 0, 3540}, {k30}}},
        SplitCase{"touching active stretches are one; a gap parts them; paused counts for neither",
                  {active(kMarch29 + 8 * kHour, kMarch29 + 9 * kHour, 0),
                   active(kMarch29 + 9 * kHour, kMarch29 + 10 * kHour, 0),
                   {StretchState::Paused, kMarch29 + 10 * kHour, kMarch29 + 14 * kHour, 0},
                   active(kMarch29 + 14 * kHour + kMinute, kMarch29 + 15 * kHour, 0)},
                  {},
                  {},
                  {{k28}, {k29, 0, 0, 0, 7200}, {k30}}},
        SplitCase{"entries outside the range are left out",
                  {away(kMarch29 + 5 * 24 * kHour, kMarch29 + 6 * 24 * kHour, 0)},
                  {{kMarch29 - 3 * 24 * kHour, 0}},
                  {{kMarch29 + 7 * 24 * kHour, 0, 60}},
                  {{k28}, {k29}, {k30}}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Each case is counted against the 30th, and some lists are unsorted or hold duplicates because
// focus_streak does its own sorting.
TEST(FocusStreak, CountsBackFromTodayOrYesterday) {
  struct Case {
    const char* what;
    std::vector<DayNumber> days;
    std::int64_t expected;
  };
  const DayNumber today = k30;
  // With the 30th, 29th, 27th and 26th the run stops at the missing 28th and gives 2.
  for (const Case& c : {Case{"no days", {}, 0}, Case{"today only", {today}, 1},
                        Case{"three days to today, in any order", {today - 1, today, today - 2}, 3},
                        Case{"today has none yet: the run to yesterday", {today - 1, today - 2}, 2},
                        Case{"a gap ends the run", {today, today - 1, today - 3, today - 4}, 2},
                        Case{"nothing since the day before yesterday", {today - 2, today - 3}, 0},
                        Case{"days after today are not counted", {today + 1, today}, 1},
                        Case{"duplicates count once", {today, today, today - 1}, 2}})
    EXPECT_EQ(focus_streak(c.days, today), c.expected) << c.what;
}

}  // namespace
}  // namespace hoonk
