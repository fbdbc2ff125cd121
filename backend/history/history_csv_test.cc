/*
 * Compares the whole text of history_csv, once for a history with stretches and a day and once for
 * an empty one, which still gives the header row.
 */
#include "history/history_csv.h"

#include <gtest/gtest.h>

namespace hoonk {
namespace {

TEST(HistoryCsv, OneRowPerStretchThenOnePerDayWithOffsets) {
  constexpr std::int64_t kMarch29 = 1774742400000;  // 2026-03-29 00:00 UTC
  HistoryExport history;
  // Each stretch is dated by its own offset: 23:30 UTC on the 28th is 00:30 on the 29th at +60,
  // while 01:00 UTC on the 29th is still the 28th at -300. 1499 ms rounds to 1 second, 499 ms to
  // 0.
  history.stretches = {{StretchState::Away, kMarch29 - 1800'000, kMarch29 + 900'000, 60},
                       {StretchState::Present, kMarch29 + 3'600'000, kMarch29 + 3'601'499, -300, "call"},
                       // Of no length as a reader sees it: no row.
                       {StretchState::Active, kMarch29 + 3'700'000, kMarch29 + 3'700'000, -300},
                       {StretchState::Active, kMarch29 + 3'800'000, kMarch29 + 3'800'499, -300}};
  const DayNumber day = *parse_date("2026-03-29");
  // The two present parts, 1 and 60, add up to presentSeconds 61.
  history.days = {{day, 2520, 1, 2700, 0, {{"call", 1}, {"", 60}}}};
  EXPECT_EQ(
      history_csv(history),
      "row,date,state,start,end,seconds,focusSeconds,nags,awaySeconds,longestActiveSeconds,presentSeconds,"
      "reason\r\n"
      "stretch,2026-03-29,away,2026-03-29T00:30:00+01:00,2026-03-29T01:15:00+01:00,2700,,,,,,\r\n"
      "stretch,2026-03-28,present,2026-03-28T20:00:00-05:00,2026-03-28T20:00:01-05:00,1,,,,,,call\r\n"
      "day,2026-03-29,,,,,2520,1,2700,0,61,\r\n");
  EXPECT_EQ(
      history_csv({}),
      "row,date,state,start,end,seconds,focusSeconds,nags,awaySeconds,longestActiveSeconds,presentSeconds,"
      "reason\r\n");
}

}  // namespace
}  // namespace hoonk
