/*
 * Drives the control through its public calls with the page replaced by recording callbacks. Each
 * test plays the page by calling set_page_state() and then looks at the messages told, the changes
 * heard by the listener and the outcome of the request. No test waits: callbacks run inside the
 * calls that cause them.
 */
#include "remote/instance_control.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hoonk {
namespace {

// The recorders are declared before the control because members are built in that order and its
// callbacks write into them. The clock is left unset, so the system clock is used.
struct Fixture {
  std::vector<std::pair<std::string, nlohmann::json>> told;
  std::vector<std::pair<ControlState, ControlState>> changes;
  int shown = 0, quit = 0;
  InstanceControl control{
      {.tell_page = [this](const std::string& name, const nlohmann::json& payload) { told.emplace_back(name, payload); },
       .idle_seconds = [] { return std::uint64_t{42}; },
       .show = [this] { ++shown; },
       .quit = [this] { ++quit; }},
      ControlState{.threshold = 180}};
  Fixture() {
    control.on_change([this](const ControlState& before, const ControlState& now) { changes.emplace_back(before, now); });
  }
};

// What a request got: nothing yet, done, or an error.
struct Outcome {
  // Empty until the callback runs, which tells a request still waiting from one that is done.
  std::optional<std::string> result;  // "" for done
  ControlTarget::Done done() {
    // The callback writes through this Outcome, so the Outcome has to outlive the request.
    return [this](Result<void> r) { result = r ? "" : r.error(); };
  }
};

constexpr std::int64_t kUntil = 1797431400000;

TEST(InstanceControl, APauseIsDoneWhenThePageSaysSo) {
  Fixture f;
  Outcome outcome;
  f.control.pause_until(kUntil, outcome.done());
  ASSERT_EQ(f.told.size(), 1u);
  EXPECT_EQ(f.told[0], (std::pair<std::string, nlohmann::json>("pause", {{"until", kUntil}})));
  EXPECT_FALSE(outcome.result) << "not before the page has paused";

  // Another pause (the tray's, a moment earlier) is not this one.
  f.control.set_page_state({.paused = true, .paused_until = kUntil - 60000});
  EXPECT_FALSE(outcome.result);
  f.control.set_page_state({.paused = true, .paused_until = kUntil});
  EXPECT_EQ(outcome.result, "");
  // Neither report gave a threshold, so the 180 from the fixture is carried over.
  EXPECT_EQ(f.control.state(), (ControlState{.paused = true, .paused_until = kUntil, .threshold = 180}));
  EXPECT_EQ(state_name(f.control.state()), "paused");
}

TEST(InstanceControl, AResumeIsDoneWhenThePageWatchesAgain) {
  Fixture f;
  // A pause without an end: it counts as paused, yet fulfils no pause_until().
  f.control.set_page_state({.paused = true, .paused_until = std::nullopt});
  Outcome outcome;
  f.control.resume(outcome.done());
  EXPECT_EQ(f.told.back().first, "resume");
  EXPECT_FALSE(outcome.result);
  f.control.set_page_state({.paused_until = std::nullopt});
  EXPECT_EQ(outcome.result, "");
}

// The page says nothing when asked for what it already does: such a request is done at once.
TEST(InstanceControl, WhatAlreadyHoldsIsDoneAtOnceWithoutThePage) {
  Fixture f;
  Outcome resumed;
  // The fixture starts unpaused, which is all that a resume asks for.
  f.control.resume(resumed.done());
  EXPECT_EQ(resumed.result, "");
  f.control.set_page_state({.paused = true, .paused_until = kUntil});
  Outcome paused;
  f.control.pause_until(kUntil, paused.done());
  EXPECT_EQ(paused.result, "");
  EXPECT_TRUE(f.told.empty());
}

TEST(InstanceControl, ACancelledRequestIsNeverAnswered) {
  Fixture f;
  Outcome outcome;
  auto ticket = f.control.pause_until(kUntil, outcome.done());
  f.control.cancel(ticket);
  f.control.cancel(ticket + 100);  // unknown: ignored
  // This is the very state that would have answered the request had it stayed in the queue.
  f.control.set_page_state({.paused = true, .paused_until = kUntil});
  EXPECT_FALSE(outcome.result);
}

// Listeners hear of changes of state only: the same word twice, or an end while not paused, is no change.
TEST(InstanceControl, ListenersHearChangesOnly) {
  Fixture f;
  // The end is dropped because the state is not paused, which leaves it equal to the initial one.
  f.control.set_page_state({.paused_until = kUntil});
  f.control.set_threshold(180);
  f.control.set_page_state({});
  EXPECT_TRUE(f.changes.empty());

  f.control.set_page_state({.reason = {.kind = "locked"}});
  f.control.set_page_state({.reason = {.kind = "locked"}});
  f.control.set_threshold(60);
  f.control.set_page_state({.paused = true, .paused_until = kUntil});
  f.control.set_page_state({.paused = true, .paused_until = kUntil});
  // The three are the lock, the threshold going from 180 to 60, and the pause; the repeated
  // reports add nothing.
  ASSERT_EQ(f.changes.size(), 3u);
  EXPECT_EQ(f.changes[0].second.quiet_reason, "the screen is locked");
  EXPECT_EQ(state_name(f.changes[0].second), "quiet");
  EXPECT_EQ(f.changes[1].second.threshold, 60);
  // Setting the threshold kept the reason, so the state before the pause is still quiet.
  EXPECT_EQ(state_name(f.changes[2].first), "quiet");
  EXPECT_EQ(state_name(f.changes[2].second), "paused");
}

TEST(InstanceControl, ShowQuitAndIdleGoToTheInstance) {
  Fixture f;
  f.control.show();
  f.control.quit();
  EXPECT_EQ(f.shown, 1);
  EXPECT_EQ(f.quit, 1);
  EXPECT_EQ(f.control.idle_seconds(), 42u);
}

}  // namespace
}  // namespace hoonk
