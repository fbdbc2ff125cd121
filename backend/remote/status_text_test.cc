#include "remote/status_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace hoonk {
namespace {

// Wednesday 16 December 2026, 10:00 UTC, in ms; the tests run in UTC.
constexpr std::int64_t kNow = 1797415200000;
constexpr std::int64_t kHour = 3600 * 1000;

class StatusText : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

TEST_F(StatusText, SaysTheStateInOneLine) {
  struct Case {
    ControlStatus status;
    const char* line;
    const char* text;
  };
  const Case cases[] = {
      {{{.threshold = 180}, 12}, "Watching: idle for 12 s of 3 min", "Watching"},
      {{{.threshold = 200}, 3725}, "Watching: idle for 1 h 2 min of 3 min 20 s", "Watching"},
      {{{.paused = true, .paused_until = kNow + 4 * kHour + 30 * 60000, .threshold = 180}, 0},
       "Paused until 14:30", "Paused until 14:30"},
      {{{.paused = true, .paused_until = kNow + 20 * kHour, .threshold = 180}, 0}, "Paused until Thu 06:00",
       "Paused until Thu 06:00"},
      {{{.paused = true, .paused_until = kNow + 8 * 24 * kHour, .threshold = 180}, 0},
       "Paused until 2026-12-24 10:00", "Paused until 2026-12-24 10:00"},
      {{{.paused = true, .threshold = 180}, 0}, "Paused until resumed", "Paused"},
      {{{.quiet_reason = "the screen is locked", .threshold = 180}, 0}, "Quiet: the screen is locked", "Quiet"},
      // A pause wins over a reason to be quiet.
      {{{.paused = true, .quiet_reason = "the screen is locked", .threshold = 180}, 0}, "Paused until resumed",
       "Paused"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status_line(c.status, kNow), c.line);
    EXPECT_EQ(status_json(c.status, kNow)["text"], c.text) << c.line;
    EXPECT_EQ(status_json(c.status, kNow)["tooltip"], c.line);
  }
}

TEST_F(StatusText, JsonCarriesTheFiguresAndWhatStatusBarsRead) {
  const ControlStatus paused{{.paused = true, .paused_until = kNow + 4 * kHour + 30 * 60000, .threshold = 180}, 7};
  EXPECT_EQ(status_json(paused, kNow), nlohmann::json::parse(R"({
    "state": "paused", "pausedUntil": "2026-12-16T14:30:00+00:00", "pausedUntilUnix": 1797431400,
    "idleSeconds": 7, "threshold": 180, "quietReason": null,
    "text": "Paused until 14:30", "tooltip": "Paused until 14:30", "class": "paused", "alt": "paused"})"));
  const ControlStatus quiet{{.quiet_reason = "an application inhibits idle", .threshold = 60}, 0};
  auto json = status_json(quiet, kNow);
  EXPECT_EQ(json["state"], "quiet");
  EXPECT_EQ(json["quietReason"], "an application inhibits idle");
  EXPECT_EQ(json["pausedUntil"], nullptr);
  EXPECT_EQ(json["class"], "quiet");
}

TEST_F(StatusText, OffsetsAreWrittenTheIsoWay) {
  setenv("TZ", "Asia/Kolkata", 1);
  tzset();
  const ControlStatus paused{{.paused = true, .paused_until = kNow + kHour, .threshold = 180}, 0};
  EXPECT_EQ(status_json(paused, kNow)["pausedUntil"], "2026-12-16T16:30:00+05:30");
}

}  // namespace
}  // namespace hoonk
