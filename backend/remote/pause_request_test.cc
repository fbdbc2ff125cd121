/*
 * Checks the reading of pause texts and the computing of their ends separately. The reading tests
 * compare whole requests or whole error messages, so a text refused for the wrong reason fails
 * too. The end tests pass a fixed now and a fixed time zone, which makes their results independent
 * of the day and the machine they run on.
 */
#include "remote/pause_request.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace hoonk {
namespace {

using namespace std::chrono_literals;

TEST(PauseRequest, ReadsLengths) {
  struct Case {
    const char* text;
    std::chrono::seconds length;
  };
  // The last case is the longest pause allowed; 367 days is among the refusals below.
  const Case cases[] = {{"90s", 90s}, {"30m", 30min}, {"1h", 1h}, {"1h30m", 90min}, {"2d", 48h},
                        {"45m15s", 45min + 15s}, {"366d", 366 * 24h}};
  for (const auto& c : cases) {
    auto request = parse_pause_request(c.text);
    // Asserted before value() is read, so a refused text stops the test with its message.
    ASSERT_TRUE(request) << c.text << ": " << request.error();
    EXPECT_EQ(request.value(), (PauseRequest{.kind = PauseRequest::Kind::For, .duration = c.length})) << c.text;
  }
}

TEST(PauseRequest, ReadsTheEnds) {
  EXPECT_EQ(parse_pause_request("tomorrow").value(), PauseRequest{.kind = PauseRequest::Kind::Tomorrow});
  struct Case {
    const char* text;
    int hour, minute;
  };
  // "7:05" covers the one-digit hour; the last two are the limits of the day.
  for (const auto& c : {Case{"14:30", 14, 30}, Case{"7:05", 7, 5}, Case{"00:00", 0, 0}, Case{"23:59", 23, 59}})
    EXPECT_EQ(parse_pause_request(c.text).value(),
              (PauseRequest{.kind = PauseRequest::Kind::At, .hour = c.hour, .minute = c.minute}))
        << c.text;
}

TEST(PauseRequest, RefusesWhatIsNoPause) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Several cases pin which check speaks first. In "1h 30m" the hour is read and the rest starts
  // with a space, so it is refused as lacking a number. "367d" is read in full and fails against
  // the limit, while the twenty-digit count is stopped by its length alone and gets the shorter
  // message.
  const Case cases[] = {
      {"", "the pause is empty: give 90s, 30m, 1h, tomorrow or HH:MM"},
      {"30", "\"30\" is not a pause: give a number with a unit (90s, 30m, 1h), tomorrow or HH:MM"},
      {"m", "\"m\" is not a pause: give a number with a unit (90s, 30m, 1h), tomorrow or HH:MM"},
      {"-5m", "\"-5m\" is not a pause: give a number with a unit (90s, 30m, 1h), tomorrow or HH:MM"},
      {"1h 30m", "\"1h 30m\" is not a pause: give a number with a unit (90s, 30m, 1h), tomorrow or HH:MM"},
      {"30M", "\"30M\" has an unknown unit \"M\" (use s, m, h or d)"},
      {"1w", "\"1w\" has an unknown unit \"w\" (use s, m, h or d)"},
      {"1h1h", "\"1h1h\" gives the unit 'h' twice"},
      {"0m", "\"0m\" is no pause at all: give a length above zero"},
      {"367d", "\"367d\" is longer than a pause can be (366 days)"},
      {"99999999999999999999h", "\"99999999999999999999h\" is longer than a pause can be"},
      {"Tomorrow", "\"Tomorrow\" is not a pause: give a number with a unit (90s, 30m, 1h), tomorrow or HH:MM"},
      {"24:00", "\"24:00\" is not a time of day from 00:00 to 23:59"},
      {"12:60", "\"12:60\" is not a time of day from 00:00 to 23:59"},
      {"12:5", "\"12:5\" is not a time of day from 00:00 to 23:59"},
      {"123:00", "\"123:00\" is not a time of day from 00:00 to 23:59"},
      {":30", "\":30\" is not a time of day from 00:00 to 23:59"},
      {"12:30:00", "\"12:30:00\" is not a time of day from 00:00 to 23:59"},
  };
  for (const auto& c : cases) {
    auto request = parse_pause_request(c.text);
    ASSERT_FALSE(request) << c.text;
    EXPECT_EQ(request.error(), c.error) << c.text;
  }
}

// Local times in a zone with daylight saving; TZ is put back afterwards.
class PauseEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stays empty when TZ was not set, so TearDown can tell that from a value to restore.
    if (const char* tz = std::getenv("TZ")) m_saved = tz;
    setenv("TZ", "Europe/Berlin", 1);
    // The C library keeps the zone it has read, and localtime_r need not look at TZ again by
    // itself.
    tzset();
  }
  void TearDown() override {
    if (m_saved)
      setenv("TZ", m_saved->c_str(), 1);
    else
      unsetenv("TZ");
    // Needed after either branch, or later tests in the process could go on with the Berlin rules.
    tzset();
  }
  std::optional<std::string> m_saved;
};

TEST_F(PauseEnd, FallsOnTheLocalClock) {
  struct Case {
    const char* what;
    PauseRequest request;
    std::int64_t now, end;  // Unix seconds
  };
  const PauseRequest tomorrow{.kind = PauseRequest::Kind::Tomorrow};
  auto at = [](int hour, int minute) { return PauseRequest{.kind = PauseRequest::Kind::At, .hour = hour, .minute = minute}; };
  // The ends can be checked by their distance from now. Across the change to summer time it is
  // 25200 seconds, 7 hours, though the clock goes from 22:00 to 06:00. Across the new year it is
  // also 7 hours, from 23:00. From 10:00, 14:30 is 16200 seconds away, 09:00 is 82800 (23 hours),
  // and 10:00 itself a full 86400. The skipped 02:30 comes 5400 seconds after 01:00, when the
  // clock shows 03:30.
  const Case cases[] = {
      {"a length runs from now", {.kind = PauseRequest::Kind::For, .duration = 30min}, 1774771200, 1774773000},
      // 28 March 2026, 22:00 CET: the next morning is the first of summer time.
      {"tomorrow across the change to summer time", tomorrow, 1774731600, 1774756800},
      {"tomorrow across a new year", tomorrow, 1798754400, 1798779600},
      // 29 March 2026, 10:00 CEST.
      {"a time later today", at(14, 30), 1774771200, 1774787400},
      {"a time already past today is tomorrow's", at(9, 0), 1774771200, 1774854000},
      {"the time it is now is tomorrow's", at(10, 0), 1774771200, 1774857600},
      // 29 March 2026, 01:00 CET: 02:30 does not exist that night; the clock's next valid time is 03:30.
      {"a time skipped by the change", at(2, 30), 1774742400, 1774747800},
  };
  for (const auto& c : cases) EXPECT_EQ(pause_end(c.request, c.now), c.end) << c.what;
}

}  // namespace
}  // namespace hoonk
