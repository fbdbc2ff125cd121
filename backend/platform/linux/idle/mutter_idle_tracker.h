// What the Mutter idle source knows of the user's last input, put together from what Mutter tells it:
// GetIdletime answers, its idle watch (fired once the user has left the machine alone for kIdleWatch) and
// its user-active watch (fired a few milliseconds after an input). Plain data and arithmetic, no D-Bus: the
// source feeds it, and tests can drive it with any clock.
//
// The rules, so that the idle time is never more than the truth:
//  - an answer of `idle` whose reply came at `at` means the last input was no later than `at - idle`: the
//    reply's travel time only makes the input look later, the idle time shorter;
//  - the user-active watch means input just now; it is one-shot and not yet armed again, so further input
//    goes unseen until the idle watch fires: meanwhile the idle time reads 0 (it is less than kIdleWatch);
//  - the idle watch fired at `at` means the last input was at `at - kIdleWatch`;
//  - an answer to a call sent after the user-active watch fired that says kIdleWatch or more also ends the
//    active stretch (the idle watch does not fire while GNOME inhibits idleness, GetIdletime still counts);
//  - the latest input any of these shows is the one that counts.
// An answer older than kMaxAnswerAge (Mutter slow, hung or gone) or a failed call makes the reading fail,
// which reads as 0.
//
// Threads: not thread-safe; the source uses it on the GTK main thread only.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/result.h"

namespace hoonk {

class MutterIdleTracker {
 public:
  using Clock = std::chrono::steady_clock;

  // The interval of the idle watch the source asks for: whole seconds are what the monitor reads, and the
  // first one reads 0 anyway.
  static constexpr std::chrono::milliseconds kIdleWatch{1000};
  // The oldest answer still served: a query a second, plus a slow reply.
  static constexpr std::chrono::milliseconds kMaxAnswerAge{2500};
  // More than this is no idle time a machine can have had: a broken or impostor service.
  static constexpr std::chrono::hours kMaxIdle{24 * 366};

  // A GetIdletime call sent at `sent` was answered (or failed) at `at`.
  void answered(Result<std::chrono::nanoseconds> idle, Clock::time_point sent, Clock::time_point at);
  // The user-active watch fired at `at`.
  void user_active(Clock::time_point at);
  // The idle watch fired at `at`.
  void idled(Clock::time_point at);
  // Mutter left the bus or came back: nothing it said before counts.
  void forget();

  // The idle time at `now`, or why there is none.
  Result<std::chrono::nanoseconds> idle_time(Clock::time_point now) const;
  // Input came since the idle watch last fired (the idle time reads 0).
  bool active() const { return m_active_since.has_value(); }

 private:
  void saw_input_at(Clock::time_point input);

  bool m_answered = false;
  std::string m_failure;  // of the last answer; empty when it succeeded
  Clock::time_point m_answer_at;
  std::optional<Clock::time_point> m_last_input;
  std::optional<Clock::time_point> m_active_since;
};

}  // namespace hoonk
