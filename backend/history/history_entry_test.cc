/*
 * Exercises parse_history_entries with JSON lists against a fixed clock, kNow, so that the
 * accepted window has known edges. One test reads valid entries of each kind, a table places one
 * doubtful entry between two good ones to see that a refusal touches nothing else, and the last
 * two cover the cap on focus seconds and an input that is not a list.
 */
#include "history/history_entry.h"

#include <gtest/gtest.h>

#include "history/history_test_times.h"

namespace hoonk {
namespace {

// The JSON texts below spell out times around this same number, so changing it means changing them
// too.
constexpr std::int64_t kNow = 1774742400000;  // 2026-03-29 00:00 UTC

TEST(HistoryEntries, ReadsEachKindOfEntry) {
  // The paused stretch has a start written with a decimal point and has no length, and both are
  // accepted. The active one carries two offsets, and startUtcOffset's 60 is kept over 120.
  auto parsed = parse_history_entries(json::parse(R"([
    {"type":"stretch","state":"away","start":1774742400000,"end":1774742460000,"utcOffset":60},
    {"type":"nag","at":1774742401000,"utcOffset":-300},
    {"type":"focus","at":1774742460000,"seconds":42,"utcOffset":0},
    {"type":"stretch","state":"paused","start":1774742405000.0,"end":1774742405000,"utcOffset":330},
    {"type":"stretch","state":"active","start":1774742400000,"end":1774742401000,"startUtcOffset":60,
     "utcOffset":120}
  ])"),
                                      kNow);
  ASSERT_TRUE(parsed) << parsed.error();
  const HistoryBatch& batch = parsed.value().batch;
  EXPECT_EQ(batch.stretches, (std::vector<Stretch>{{StretchState::Away, kNow, kNow + 60'000, 60},
                                                   {StretchState::Paused, kNow + 5000, kNow + 5000, 330},
                                                   {StretchState::Active, kNow, kNow + 1000, 60}}));
  EXPECT_EQ(batch.nags, (std::vector<Nag>{{kNow + 1000, -300}}));
  EXPECT_EQ(batch.focus, (std::vector<FocusMinute>{{kNow + 60'000, 0, 42}}));
  EXPECT_TRUE(parsed.value().refused.empty());
}

TEST(HistoryEntries, OnlyTheEntryThatIsNotUsableIsRefused) {
  struct Case {
    json entry;
    const char* reason;  // part of the reason; empty when the entry is kept
  };
  const json good = {{"type", "nag"}, {"at", kNow}, {"utcOffset", 0}};
  auto stretch = [](std::int64_t start, std::int64_t end) {
    return json{{"type", "stretch"}, {"state", "active"}, {"start", start}, {"end", end}, {"utcOffset", 0}};
  };
  // Takes a double so that values such as 1e300, which no int64 holds, can be put in an entry.
  auto nag_at = [](double at) { return json{{"type", "nag"}, {"at", at}, {"utcOffset", 0}}; };
  // Two checks refuse a time, with different texts: 1e300 is beyond the whole numbers read at all,
  // while 253402300800000 is read and then falls outside the window. The stretch from 400 days
  // back to kNow + 1 has both ends inside the window and fails only on its length, by one
  // millisecond.
  const Case cases[] = {
      {3, "not an object"},
      {{{"at", kNow}, {"utcOffset", 0}}, "no type"},
      {{{"type", "nap"}, {"at", kNow}, {"utcOffset", 0}}, "type"},
      {{{"type", "nag"}, {"at", kNow}}, "utcOffset"},
      {{{"type", "nag"}, {"at", kNow}, {"utcOffset", 1.5}}, "utcOffset"},
      {{{"type", "nag"}, {"at", kNow}, {"utcOffset", 5000}}, "utcOffset"},
      {{{"type", "nag"}, {"at", "1"}, {"utcOffset", 0}}, "at is not a time"},
      {{{"type", "focus"}, {"at", kNow}, {"utcOffset", 0}}, "seconds"},
      {{{"type", "focus"}, {"at", kNow}, {"seconds", -1}, {"utcOffset", 0}}, "seconds"},
      {{{"type", "stretch"}, {"state", "present"}, {"start", kNow}, {"end", kNow}, {"utcOffset", 0}},
       "state"},
      {stretch(kNow + 5, kNow + 2), "ends before it starts"},
      {{{"type", "stretch"},
        {"state", "away"},
        {"start", kNow},
        {"end", kNow},
        {"startUtcOffset", "x"},
        {"utcOffset", 0}},
       "startUtcOffset"},
      // The window around the back end's clock: far past, far future, and its edges.
      {nag_at(0), "within 400 days"},
      {nag_at(-1), "within 400 days"},
      {nag_at(253'402'300'800'000.0), "within 400 days"},
      {nag_at(1e300), "not a time"},
      {nag_at(static_cast<double>(kNow + kDay + 1)), "within 400 days"},
      {nag_at(static_cast<double>(kNow - 400 * kDay - 1)), "within 400 days"},
      {nag_at(static_cast<double>(kNow + kDay)), ""},
      {nag_at(static_cast<double>(kNow - 400 * kDay)), ""},
      {stretch(0, kNow), "start is not within"},
      {stretch(kNow, 253'402'300'800'000), "end is not within"},
      {stretch(kNow - 400 * kDay, kNow + 1), "longer than 400 days"},
      {stretch(kNow - 400 * kDay, kNow), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.dump());
    auto parsed = parse_history_entries(json::array({good, c.entry, good}), kNow);
    ASSERT_TRUE(parsed) << parsed.error();
    // Counts nags and stretches only, which works because no focus entry in the table is meant to
    // be kept: the two good nags make 2, a kept entry makes 3.
    EXPECT_EQ(parsed.value().batch.nags.size() + parsed.value().batch.stretches.size(),
              std::string_view(c.reason).empty() ? 3u : 2u)
        << "the good entries around it are kept";
    if (std::string_view(c.reason).empty()) {
      EXPECT_TRUE(parsed.value().refused.empty());
      continue;
    }
    ASSERT_EQ(parsed.value().refused.size(), 1u);
    // The refused index is the position in the input list, where the tested entry sits between the
    // good ones.
    EXPECT_EQ(parsed.value().refused[0].index, 1u);
    EXPECT_NE(parsed.value().refused[0].reason.find(c.reason), std::string::npos)
        << parsed.value().refused[0].reason;
  }
}

// A clock stepped back inside a minute lets the page count more than 60 seconds into it: the minute was full.
TEST(HistoryEntries, AMinuteHoldsAtMostSixtySecondsOfFocus) {
  auto parsed = parse_history_entries(
      json::parse(R"([{"type":"focus","at":1774742400000,"seconds":90,"utcOffset":0}])"), kNow);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed.value().batch.focus, (std::vector<FocusMinute>{{kNow, 0, 60}}));
  EXPECT_TRUE(parsed.value().refused.empty());
}

TEST(HistoryEntries, EntriesThatAreNoListAreAnError) {
  // A single entry without a list around it fails as a whole, instead of being taken as a list of
  // one.
  auto parsed = parse_history_entries(json::parse(R"({"type":"nag"})"), kNow);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), "entries is not a list");
}

}  // namespace
}  // namespace hoonk
