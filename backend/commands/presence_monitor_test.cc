#include "commands/presence_monitor.h"

#include <gtest/gtest.h>

#include "testing/capturing_console.h"

namespace hoonk {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::CapturingConsole;

// A signal the test switches by hand.
class FakeSignal final : public PresenceSignal {
 public:
  FakeSignal(std::string name, bool active, PresenceRule rule = PresenceRule::FullScreen)
      : m_name(std::move(name)), m_active(active), m_rule(rule) {}
  std::string_view name() const override { return m_name; }
  bool active() const override { return m_active; }
  PresenceRule rule() const override { return m_rule; }
  void watch(std::function<void()> changed) override { m_changed = std::move(changed); }

  void set(bool active) {
    m_active = active;
    if (m_changed) m_changed();
  }

 private:
  std::string m_name;
  bool m_active;
  PresenceRule m_rule;
  std::function<void()> m_changed;
};

class PresenceMonitorTest : public ::testing::Test {
 protected:
  // Two signals, both off unless told.
  void start(bool full_screen = false, bool inhibitor = false) {
    auto a = std::make_unique<FakeSignal>("full screen", full_screen);
    auto b = std::make_unique<FakeSignal>("inhibitor", inhibitor);
    m_full_screen = a.get();
    m_inhibitor = b.get();
    std::vector<std::unique_ptr<PresenceSignal>> signals;
    signals.push_back(std::move(a));
    signals.push_back(std::move(b));
    m_monitor = std::make_unique<PresenceMonitor>(std::move(signals), m_console, m_enabled_at_start,
                                                  [this] { return m_now; });
    m_monitor->on_change([this](const PresenceState& s) { m_seen.push_back(s); });
  }

  Clock::time_point m_now{1000s};
  bool m_enabled_at_start = true;
  CapturingConsole m_console;
  FakeSignal* m_full_screen = nullptr;
  FakeSignal* m_inhibitor = nullptr;
  std::unique_ptr<PresenceMonitor> m_monitor;
  std::vector<PresenceState> m_seen;
};

TEST_F(PresenceMonitorTest, AnySignalMakesTheUserPresentAndTheLastOneToEndStampsTheEnd) {
  start();
  EXPECT_EQ(m_monitor->state(), (PresenceState{true, false, std::nullopt}));

  m_full_screen->set(true);
  m_now += 5s;
  m_inhibitor->set(true);
  m_now += 5s;
  m_full_screen->set(false);  // the inhibitor still holds
  EXPECT_TRUE(m_monitor->state().present);
  m_now += 5s;
  m_inhibitor->set(false);

  const PresenceState ended{true, false, Clock::time_point{1015s}};
  EXPECT_EQ(m_monitor->state(), ended);
  EXPECT_EQ(m_seen, (std::vector<PresenceState>{{true, true, std::nullopt}, ended}))
      << "only real changes are reported";
  EXPECT_EQ(m_console.out_lines(),
            (std::vector<std::string>{"Present without input: full screen",
                                      "Present without input no more; idle time counts from now"}));
  EXPECT_EQ(apply_presence(600s, m_monitor->state(), m_now + 3s), 3s);
}

TEST_F(PresenceMonitorTest, ASignalAlreadyHoldingAtStartCounts) {
  start(false, true);
  EXPECT_TRUE(m_monitor->state().present);
  EXPECT_EQ(m_console.out_lines(), std::vector<std::string>{"Present without input: inhibitor"});
}

// Off gives the raw idle time; presence is still followed, so turning it back on mid-film counts the film.
TEST_F(PresenceMonitorTest, TheSwitchGivesRawIdleTimeWhileOff) {
  start(true);
  m_monitor->set_enabled(false);
  m_monitor->set_enabled(false);
  EXPECT_EQ(apply_presence(600s, m_monitor->state(), m_now), 600s);
  m_monitor->set_enabled(true);
  EXPECT_EQ(apply_presence(600s, m_monitor->state(), m_now), 0s);
  EXPECT_EQ(m_seen, (std::vector<PresenceState>{{false, true, std::nullopt}, {true, true, std::nullopt}}));
}

// Kept off from an earlier run, a film already running at start is no presence.
TEST_F(PresenceMonitorTest, StartsWithTheKeptChoice) {
  m_enabled_at_start = false;
  start(true);
  EXPECT_EQ(m_console.out_lines(), std::vector<std::string>{});
  EXPECT_EQ(apply_presence(600s, m_monitor->state(), m_now), 600s);
}

// A film watched with the switch off is no presence, so the console does not call it one.
TEST_F(PresenceMonitorTest, SaysNothingOfPresenceWhileOff) {
  start();
  m_monitor->set_enabled(false);
  m_full_screen->set(true);
  m_full_screen->set(false);
  EXPECT_EQ(m_console.out_lines(), std::vector<std::string>{});
  EXPECT_EQ(apply_presence(600s, m_monitor->state(), m_now), 600s);
}

// A locked session counts only under its own switch, which starts off; each switch rules only its signals.
TEST(PresenceMonitorLockTest, ALockCountsOnlyWhileItsSwitchIsOn) {
  CapturingConsole console;
  Clock::time_point now{1000s};
  auto film = std::make_unique<FakeSignal>("full screen", false);
  auto lock = std::make_unique<FakeSignal>("screen locked", true, PresenceRule::Locked);
  FakeSignal* film_signal = film.get();
  FakeSignal* lock_signal = lock.get();
  std::vector<std::unique_ptr<PresenceSignal>> signals;
  signals.push_back(std::move(film));
  signals.push_back(std::move(lock));
  PresenceMonitor monitor(std::move(signals), console, true, [&] { return now; });
  EXPECT_FALSE(monitor.state().present) << "locked at start, with the lock switch off";
  EXPECT_EQ(apply_presence(600s, monitor.state(), now), 600s);

  monitor.set_rule_enabled(PresenceRule::Locked, true);
  EXPECT_TRUE(monitor.state().present) << "turned on behind the lock";
  now += 30s;
  lock_signal->set(false);
  EXPECT_EQ(monitor.state().ended_at, now);
  EXPECT_EQ(apply_presence(600s, monitor.state(), now + 4s), 4s) << "counts from the unlock";

  // Full screen off, lock on: a film is no presence, a lock is.
  monitor.set_enabled(false);
  film_signal->set(true);
  EXPECT_FALSE(monitor.state().present);
  lock_signal->set(true);
  EXPECT_TRUE(monitor.state().present);
  EXPECT_TRUE(monitor.state().enabled);
  monitor.set_rule_enabled(PresenceRule::Locked, false);
  EXPECT_FALSE(monitor.state().enabled) << "both switches off: raw idle time";
  EXPECT_EQ(apply_presence(600s, monitor.state(), now), 600s);
  EXPECT_EQ(console.out_lines(),
            (std::vector<std::string>{"Present without input: screen locked",
                                      "Present without input no more; idle time counts from now",
                                      "Present without input: screen locked"}));
}

// The reason others read: the signals that hold and count, in plain words without their sources, heard at
// each change, also while the user stays present; nothing while the switches are off.
TEST_F(PresenceMonitorTest, NamesWhatKeepsItQuiet) {
  start();
  std::vector<std::string> heard;
  m_monitor->on_reason_change([&](const std::string& reason) { heard.push_back(reason); });
  m_full_screen->set(true);
  m_inhibitor->set(true);
  m_full_screen->set(false);
  m_monitor->set_enabled(false);
  EXPECT_EQ(m_monitor->quiet_reason(), "");
  m_monitor->set_enabled(true);
  m_inhibitor->set(false);
  EXPECT_EQ(heard, (std::vector<std::string>{"full screen", "full screen, inhibitor", "inhibitor", "", "inhibitor", ""}));

  FakeSignal lock("the screen is locked (logind, GNOME screen saver)", true);
  EXPECT_EQ(lock.reason(), "the screen is locked");
}

TEST_F(PresenceMonitorTest, DescribesWhatItWatches) {
  start();
  EXPECT_EQ(m_monitor->describe(), "full screen, inhibitor");
  PresenceMonitor none({}, m_console);
  EXPECT_EQ(none.describe(), "");
  EXPECT_FALSE(none.state().present);
}

}  // namespace
}  // namespace hoonk
