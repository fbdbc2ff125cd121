#include "history/local_day.h"

#include <gtest/gtest.h>

#include "history/history_test_times.h"

namespace hoonk {
namespace {

// kMarch29 is the day Europe moves its clocks forward.

TEST(LocalDay, DatesRoundTripAndOnlyRealDatesParse) {
  const DayNumber day = *parse_date("2026-03-29");
  EXPECT_EQ(day_start_ms(day, 0), kMarch29);
  EXPECT_EQ(format_date(day), "2026-03-29");
  EXPECT_EQ(format_date(*parse_date("1969-12-31")), "1969-12-31");
  for (const char* bad :
       {"2026-02-30", "2026-13-01", "2026-3-29", "2026/03/29", "", "20260329xx", "2026-03-2a"})
    EXPECT_FALSE(parse_date(bad)) << bad;
}

TEST(LocalDay, AnInstantBelongsToTheDayOfItsOwnOffset) {
  struct Case {
    std::int64_t instant;
    int offset;
    const char* date;
  };
  for (const Case& c : {Case{kMarch29 - 1, 0, "2026-03-28"}, Case{kMarch29, 0, "2026-03-29"},
                        Case{kMarch29 - kHour, 60, "2026-03-29"},         // 00:00 in Paris
                        Case{kMarch29 + 3 * kHour, -300, "2026-03-28"},   // 22:00 in New York
                        Case{kMarch29 + 11 * kHour, 840, "2026-03-30"}})  // 01:00 in Kiritimati
    EXPECT_EQ(format_date(local_day(c.instant, c.offset)), c.date) << c.instant << " " << c.offset;
}

TEST(LocalDay, Iso8601CarriesTheOffset) {
  EXPECT_EQ(format_iso8601(kMarch29 + kHour - 1, 60), "2026-03-29T01:59:59+01:00");
  EXPECT_EQ(format_iso8601(kMarch29 + kHour, 120), "2026-03-29T03:00:00+02:00");
  EXPECT_EQ(format_iso8601(kMarch29, -570), "2026-03-28T14:30:00-09:30");
  EXPECT_EQ(format_iso8601(kMarch29, 0), "2026-03-29T00:00:00+00:00");
}

TEST(LocalDay, SplitsAtLocalMidnights) {
  // 22:00 on the 28th to 02:00 on the 30th, local time at UTC+1.
  auto pieces = split_by_local_day(kMarch29 - 3 * kHour, kMarch29 + 25 * kHour, 60);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(format_date(pieces[0].day), "2026-03-28");
  EXPECT_EQ(pieces[0].end_ms - pieces[0].start_ms, 2 * kHour);
  EXPECT_EQ(pieces[1].end_ms - pieces[1].start_ms, 24 * kHour);
  EXPECT_EQ(pieces[2].end_ms - pieces[2].start_ms, 2 * kHour);
  // Ending exactly at midnight leaves nothing on the next day; an empty stretch has no piece.
  EXPECT_EQ(split_by_local_day(kMarch29 - kHour, kMarch29, 0).size(), 1u);
  EXPECT_TRUE(split_by_local_day(kMarch29, kMarch29, 0).empty());
}

}  // namespace
}  // namespace hoonk
