/*
 * Checks the tracker's arithmetic with a table of scripted event sequences, with no bus and no
 * waiting. Each case feeds answers and watch signals at offsets from a fixed t, then reads once at
 * a chosen offset and expects either an exact duration or a failure containing a given text. Since
 * no real clock is involved, durations are compared for equality.
 */
#include "platform/linux/idle/mutter_idle_tracker.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "commands/idle_seconds.h"

namespace hoonk {
namespace {

using namespace std::chrono_literals;
using Clock = MutterIdleTracker::Clock;
using Idle = Result<std::chrono::nanoseconds>;

struct Case {
  const char* what;
  // What Mutter said, relative to t.
  std::function<void(MutterIdleTracker&, Clock::time_point t)> news;
  std::chrono::milliseconds read_at;                // after t
  std::optional<std::chrono::nanoseconds> reading;  // nothing: the reading fails
  const char* failure = "";                         // part of the failure's text
};

TEST(MutterIdleTrackerTest, NeverReadsMoreThanTheTruth) {
  const auto t = Clock::time_point{} + 1000h;
  const auto max_age = MutterIdleTracker::kMaxAnswerAge;
  const Case cases[] = {
      {"nothing said yet", [](auto&, auto) {}, 0ms, std::nullopt, "has not answered"},
      {"a failed call", [](auto& m, auto t) { m.answered(make_error("GetIdletime failed: Timeout"), t, t); },
       0ms, std::nullopt, "Timeout"},
      {"an answer counts from when its reply came", [](auto& m, auto t) { m.answered(Idle(5s), t - 3ms, t); },
       700ms, 5700ms},
      {"still served at the age limit", [](auto& m, auto t) { m.answered(Idle(0s), t, t); }, max_age,
       max_age},
      {"too old to serve", [](auto& m, auto t) { m.answered(Idle(5s), t, t); }, max_age + 1ms, std::nullopt,
       "ms old"},
      {"more than a year is impossible", [](auto& m, auto t) { m.answered(Idle(24h * 367), t, t); }, 0ms,
       std::nullopt, "impossible"},
      {"a negative count is impossible", [](auto& m, auto t) { m.answered(Idle(-1ms), t, t); }, 0ms,
       std::nullopt, "impossible"},
      {"a year is still possible", [](auto& m, auto t) { m.answered(Idle(24h * 365), t, t); }, 0ms,
       std::chrono::nanoseconds(24h * 365)},
      // The fault of serving an answer plus its age: the user came back just before the threshold, between
      // an answer and the next query.
      {"input after an answer reads 0 at once",
       [](auto& m, auto t) {
         m.answered(Idle(9902ms), t - 2ms, t);
         // Without this signal the reading would be 9902 + 800 = 10702 ms.
         m.user_active(t + 612ms);
       },
       800ms, 0ns},
      {"a reply to a call sent before the input does not undo it",
       [](auto& m, auto t) {
         m.answered(Idle(9s), t - 1s, t - 1s);
         m.user_active(t);
         // Sent 10 ms before the signal, so the stretch stays open although the count is far above
         // kIdleWatch.
         m.answered(Idle(9900ms), t - 10ms, t + 5ms);
       },
       900ms, 0ns},
      {"after input, 0 until the idle watch fires",
       [](auto& m, auto t) {
         m.answered(Idle(30s), t - 1s, t - 1s);
         m.user_active(t);
         // Sent after the input, but 400 ms is below kIdleWatch, so the stretch goes on; plain
         // subtraction would give 1999 ms.
         m.answered(Idle(400ms), t + 400ms, t + 401ms);
       },
       2s, 0ns},
      {"the idle watch counts from a second before it fired",
       [](auto& m, auto t) {
         m.answered(Idle(30s), t, t);
         m.user_active(t + 1ms);
         // Puts the last input at t + 1 ms, hence 2499 ms. Watch signals do not renew the answer's
         // age, which is exactly 2500 ms at the read and still within the limit.
         m.idled(t + 1001ms);
       },
       2500ms, 2499ms},
      {"an answer sent after the input ends the stretch when it says a second (idleness inhibited)",
       [](auto& m, auto t) {
         m.answered(Idle(0s), t, t);
         m.user_active(t + 1s);
         // Both conditions hold: sent after t + 1 s, and 1500 ms is at least kIdleWatch. The last
         // input stays at 2500 - 1500 = 1000 ms after t, so reading at 3 s gives 2 s.
         m.answered(Idle(1500ms), t + 2400ms, t + 2500ms);
       },
       3s, 2s},
      {"input the watch missed shows in the next answer",
       [](auto& m, auto t) {
         m.answered(Idle(5s), t, t);
         // Moves the last input from t - 5 s to t + 5.8 s, leaving 700 ms at 6.5 s.
         m.answered(Idle(200ms), t + 6s, t + 6s);
       },
       6500ms, 700ms},
      {"a reply that came late never moves the last input back",
       [](auto& m, auto t) {
         m.idled(t);
         // Points to t - 19.9 s, earlier than the t - 1 s from the idle watch, so the later one
         // stands and the reading is 2 s + 1 s.
         m.answered(Idle(20s), t - 900ms, t + 100ms);
       },
       2s, 3s},
      {"Mutter went away: nothing it said counts",
       [](auto& m, auto t) {
         m.answered(Idle(5s), t, t);
         m.forget();
       },
       0ms, std::nullopt, "has not answered"},
  };
  for (const auto& c : cases) {
    MutterIdleTracker tracker;
    c.news(tracker, t);
    auto reading = tracker.idle_time(t + c.read_at);
    // Must stop the test on a mismatch, because the branches below take the value or the error
    // according to what the case expects.
    ASSERT_EQ(reading.ok(), c.reading.has_value()) << c.what << (reading.ok() ? "" : ": " + reading.error());
    if (c.reading) {
      EXPECT_EQ(reading.value(), *c.reading) << c.what;
    } else {
      EXPECT_NE(reading.error().find(c.failure), std::string::npos) << c.what << ": " << reading.error();
      EXPECT_EQ(whole_idle_seconds(reading), 0u) << c.what;
    }
  }
}

}  // namespace
}  // namespace hoonk
