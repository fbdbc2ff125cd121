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

// A signal that names the applications behind it, as the call watch and the inhibitor watch do.
class AppsSignal final : public PresenceSignal {
 public:
  AppsSignal(PresenceRule rule, PresenceKind kind) : m_rule(rule), m_kind(kind) {}
  std::string_view name() const override { return m_kind == PresenceKind::Call ? "call" : "inhibitor"; }
  bool active() const override { return !m_reasons.empty(); }
  std::vector<PresenceReason> reasons() const override { return m_reasons; }
  PresenceRule rule() const override { return m_rule; }
  void watch(std::function<void()> changed) override { m_changed = std::move(changed); }

  // Each app as {id, name}; an empty id is an application the desktop does not name.
  void set(std::vector<PresenceApp> apps) {
    m_reasons.clear();
    for (auto& app : apps) m_reasons.push_back({m_kind, app.id, app.name, ""});
    if (m_changed) m_changed();
  }

 private:
  PresenceRule m_rule;
  PresenceKind m_kind;
  std::vector<PresenceReason> m_reasons;
  std::function<void()> m_changed;
};

// The page's picture: who keeps Hoonk quiet, who was seen, an ignored app never counting, each change told once.
TEST(PresenceMonitorReportTest, ReasonsSeenAppsAndTheIgnoreList) {
  CapturingConsole console;
  auto call = std::make_unique<AppsSignal>(PresenceRule::Call, PresenceKind::Call);
  auto inhibitor = std::make_unique<AppsSignal>(PresenceRule::FullScreen, PresenceKind::Inhibitor);
  AppsSignal* calls = call.get();
  AppsSignal* inhibitors = inhibitor.get();
  std::vector<std::unique_ptr<PresenceSignal>> signals;
  signals.push_back(std::move(call));
  signals.push_back(std::move(inhibitor));
  PresenceMonitor monitor(std::move(signals), console);
  monitor.set_rule_enabled(PresenceRule::Call, true);
  std::vector<PresenceReport> told;
  monitor.on_report([&](const PresenceReport& r) { told.push_back(r); });
  using R = PresenceReason;
  const PresenceApp player{"org.example.Player", "Player"}, zoom{"zoom", "Zoom"};

  inhibitors->set({player});
  EXPECT_TRUE(monitor.state().present);
  EXPECT_EQ(monitor.report().reasons, (std::vector<R>{{PresenceKind::Inhibitor, player.id, player.name, ""}}));

  // Ignored: the player no longer keeps Hoonk quiet, but stays in the list to choose from.
  monitor.set_ignored_apps({player.id});
  EXPECT_FALSE(monitor.state().present);
  EXPECT_EQ(monitor.report(), (PresenceReport{false, {}, {player}, false}));

  // A call of another app counts; the same app recording twice is one reason (the signal's word).
  calls->set({zoom});
  EXPECT_TRUE(monitor.report().quiet);
  EXPECT_EQ(monitor.report().seen, (std::vector<PresenceApp>{player, zoom}));
  // An inhibitor the desktop does not name cannot be ignored.
  calls->set({});
  inhibitors->set({player, {"", ""}});
  EXPECT_EQ(monitor.report().reasons, (std::vector<R>{{PresenceKind::Inhibitor, "", "", ""}}));

  // Calls switched off: the call is no reason, and with nothing else nothing keeps Hoonk quiet.
  inhibitors->set({});
  calls->set({zoom});
  monitor.set_rule_enabled(PresenceRule::Call, false);
  EXPECT_FALSE(monitor.report().quiet);
  EXPECT_TRUE(monitor.report().reasons.empty());

  // Only changes are told: the same picture again says nothing.
  const auto before = told.size();
  calls->set({zoom});
  monitor.set_ignored_apps({player.id});
  EXPECT_EQ(told.size(), before);
  monitor.set_idle_hidden_by_inhibitors(true);
  EXPECT_EQ(told.size(), before + 1);
  EXPECT_TRUE(told.back().idle_hidden_by_inhibitors);
}

// A full-screen window the compositor names by its app id (Wayland) is an application to choose from as well,
// and once ignored it never keeps Hoonk quiet.
TEST(PresenceMonitorReportTest, AFullScreenAppIsSeenAndCanBeIgnored) {
  CapturingConsole console;
  auto signal = std::make_unique<AppsSignal>(PresenceRule::FullScreen, PresenceKind::FullScreen);
  AppsSignal* windows = signal.get();
  std::vector<std::unique_ptr<PresenceSignal>> signals;
  signals.push_back(std::move(signal));
  PresenceMonitor monitor(std::move(signals), console);
  const PresenceApp film{"org.example.Film", "Film"};

  windows->set({film});
  EXPECT_TRUE(monitor.report().quiet);
  EXPECT_EQ(monitor.report().seen, (std::vector<PresenceApp>{film}));
  monitor.set_ignored_apps({film.id});
  EXPECT_FALSE(monitor.state().present);
  EXPECT_EQ(monitor.report(), (PresenceReport{false, {}, {film}, false}));
  // An X11 window, which has no app id, is no application to choose.
  windows->set({{"", ""}});
  EXPECT_TRUE(monitor.report().quiet);
  EXPECT_EQ(monitor.report().seen, (std::vector<PresenceApp>{film}));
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
