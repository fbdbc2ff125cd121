#include "app/sound_outcomes.h"

#include <gtest/gtest.h>

#include "config/app_config.h"
#include "shell/builder.h"
#include "testing/fake_platform.h"

namespace hoonk {
namespace {

using testing::FakePlatform;

class SoundOutcomesTest : public ::testing::Test {
 protected:
  SoundOutcomesTest() {
    Context context{app_config(), &m_assets, nullptr};
    context.config.dev_server_url.reset();
    auto app = Builder().build(std::move(context), std::make_unique<FakePlatform>(m_log));
    EXPECT_TRUE(app);
    m_app = std::move(app).value();
    EXPECT_TRUE(m_app->run());
    m_outcomes.attach(*m_app);
  }

  testing::FakeWindow& window() { return *m_log.windows.at(0); }

  // Sends a Play of `kind` and answers it with `failure`.
  void play(PlayKind kind, std::optional<PlayResult::Failure> failure) {
    const std::uint64_t id = m_outcomes.play_sent(kind);
    m_outcomes.play_result(PlayResult{id, kind, failure, failure ? "why" : ""});
  }

  std::vector<AssetEntry> m_none;
  AssetTable m_assets{m_none};
  FakePlatform::Log m_log;
  std::unique_ptr<App> m_app;
  bool m_switch = false;
  ControlState m_state;
  SoundOutcomes m_outcomes{[this] { return m_switch; }, [this] { return m_state; }};
};

// The page hears every sound's fate; a notification carries an alarm that could not be heard, or every alarm
// with the switch on, never a preview.
TEST_F(SoundOutcomesTest, ThePageHearsEachResultAndUnheardAlarmsAreNotified) {
  using F = PlayResult::Failure;
  struct Case {
    const char* name;
    PlayKind kind;
    std::optional<F> failure;
    bool switch_on;
    std::optional<Notification::Urgency> notified;
    json message;
  };
  const Case cases[] = {
      {"heard alarm", PlayKind::Alarm, std::nullopt, false, std::nullopt,
       {{"kind", "alarm"}, {"ok", true}, {"reason", nullptr}, {"detail", ""}}},
      {"heard alarm, switch on", PlayKind::Alarm, std::nullopt, true, Notification::Urgency::Normal,
       {{"kind", "alarm"}, {"ok", true}, {"reason", nullptr}, {"detail", ""}}},
      {"no output", PlayKind::Alarm, F::NoOutput, false, Notification::Urgency::Critical,
       {{"kind", "alarm"}, {"ok", false}, {"reason", "no-output"}, {"detail", "why"}}},
      {"unreadable", PlayKind::Alarm, F::CannotOpen, false, Notification::Urgency::Critical,
       {{"kind", "alarm"}, {"ok", false}, {"reason", "cannot-open"}, {"detail", "why"}}},
      {"undecodable", PlayKind::Alarm, F::CannotDecode, true, Notification::Urgency::Critical,
       {{"kind", "alarm"}, {"ok", false}, {"reason", "cannot-decode"}, {"detail", "why"}}},
      {"preview unheard", PlayKind::Preview, F::NoOutput, true, std::nullopt,
       {{"kind", "preview"}, {"ok", false}, {"reason", "no-output"}, {"detail", "why"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_switch = c.switch_on;
    m_log.notifications.clear();
    window().sent_to_page.clear();
    play(c.kind, c.failure);
    EXPECT_EQ(window().sent_to_page, (std::vector<std::pair<std::string, json>>{{"play-result", c.message}}));
    ASSERT_EQ(m_log.notifications.size(), c.notified ? 1u : 0u);
    if (!c.notified) continue;
    const auto& shown = m_log.notifications[0];
    EXPECT_EQ(shown.tag, "alarm");
    EXPECT_EQ(shown.notification.urgency, *c.notified);
    EXPECT_FALSE(shown.notification.summary.empty());
    EXPECT_EQ(shown.notification.body.find("could not sound") != std::string::npos, c.failure.has_value());
    std::vector<std::string> actions;
    for (const auto& action : shown.notification.actions) actions.push_back(action.id + ":" + action.label);
    EXPECT_EQ(actions, (std::vector<std::string>{"default:Show Hoonk", "pause-30m:Pause for 30 minutes"}));
  }
}

ControlState sounding(std::int64_t alarm, std::int64_t limit) {
  ControlState state;
  state.threshold = 180;
  state.alarm = alarm;
  state.alarm_limit = limit;
  return state;
}

// While an alarm sounds, or once the last one allowed has, the body opens with the state as the tray and the
// command line word it, and goes on with what it said before; in any other state it says only that.
TEST_F(SoundOutcomesTest, TheBodyOpensWithTheSoundingState) {
  using F = PlayResult::Failure;
  ControlState quiet = sounding(3, 3);
  quiet.reason = {.kind = "repeat-limit", .count = 3};
  struct Case {
    const char* name;
    ControlState state;
    std::optional<F> failure;
    std::string body;
  };
  const Case cases[] = {
      {"with a limit", sounding(2, 5), std::nullopt,
       "Alarm 2 of 5. You have been away longer than you meant to."},
      {"without a limit", sounding(2, 0), std::nullopt,
       "Alarm sounded 2 times. You have been away longer than you meant to."},
      {"first, without a limit", sounding(1, 0), std::nullopt,
       "Alarm sounded 1 time. You have been away longer than you meant to."},
      {"unheard", sounding(1, 5), F::NoOutput,
       "Alarm 1 of 5. The alarm could not sound: no audio output could be opened."},
      {"not sounding yet", ControlState{.threshold = 180}, F::CannotOpen,
       "The alarm could not sound: its sound file could not be opened."},
      {"the last one allowed", quiet, std::nullopt,
       "Quiet: stopped after 3 alarms. You have been away longer than you meant to."},
      {"quiet for another reason", ControlState{.threshold = 180, .reason = {.kind = "locked"}}, std::nullopt,
       "You have been away longer than you meant to."},
  };
  m_switch = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_log.notifications.clear();
    m_state = c.state;
    play(PlayKind::Alarm, c.failure);
    ASSERT_EQ(m_log.notifications.size(), 1u);
    EXPECT_EQ(m_log.notifications[0].notification.body, c.body);
  }
}

// The worker may answer before the page counts the alarm: the notification that is up takes the count when it
// comes, once. Another state, an older alarm's notification, or one already taken away stays as it is.
TEST_F(SoundOutcomesTest, ANotificationUpTakesTheCountThatComesAfterIt) {
  m_state = sounding(1, 5);
  play(PlayKind::Alarm, PlayResult::Failure::NoOutput);
  m_state = sounding(2, 5);
  m_outcomes.state_changed(m_state);
  m_outcomes.state_changed(m_state);
  ASSERT_EQ(m_log.notifications.size(), 2u);
  EXPECT_EQ(m_log.notifications[1].tag, "alarm");
  EXPECT_EQ(m_log.notifications[1].notification.body,
            "Alarm 2 of 5. The alarm could not sound: no audio output could be opened.");
  EXPECT_EQ(m_log.notifications[1].notification.urgency, Notification::Urgency::Critical);

  m_outcomes.state_changed(ControlState{.threshold = 180});
  EXPECT_EQ(m_log.notifications.size(), 2u) << "the page withdraws it for other states";

  ControlState limit = sounding(5, 5);
  limit.reason = {.kind = "repeat-limit", .count = 5};
  m_outcomes.state_changed(limit);
  ASSERT_EQ(m_log.notifications.size(), 3u) << "the alarm reached the limit";
  EXPECT_EQ(m_log.notifications[2].notification.body,
            "Quiet: stopped after 5 alarms. The alarm could not sound: no audio output could be opened.");

  // A heard alarm with the switch off shows nothing; the unheard one before it keeps its own words.
  m_outcomes.play_sent(PlayKind::Alarm);
  m_outcomes.state_changed(sounding(3, 5));
  EXPECT_EQ(m_log.notifications.size(), 3u);

  play(PlayKind::Alarm, PlayResult::Failure::NoOutput);
  m_outcomes.user_back();
  m_outcomes.state_changed(sounding(4, 5));
  EXPECT_EQ(m_log.notifications.size(), 4u) << "the user is back: nothing comes again";
}

// The user came back before the worker answered: no notification for a user who is already there. Stopping
// takes a notification that is up away.
TEST_F(SoundOutcomesTest, StoppingWithdrawsAndSilencesLateResults) {
  const std::uint64_t id = m_outcomes.play_sent(PlayKind::Alarm);
  m_outcomes.sound_stopped();
  m_outcomes.play_result(PlayResult{id, PlayKind::Alarm, PlayResult::Failure::NoOutput, "why"});
  EXPECT_TRUE(m_log.notifications.empty());
  EXPECT_EQ(window().sent_to_page.size(), 1u) << "the page still hears it";
  EXPECT_EQ(m_log.withdrawn, (std::vector<std::string>{"alarm"}));

  play(PlayKind::Alarm, PlayResult::Failure::NoOutput);
  EXPECT_EQ(m_log.notifications.size(), 1u) << "a later alarm is notified again";

  // The page's word that the user is back (after an alarm that the latch had already let go).
  auto reply = run_sound_outcome_command("dismiss_alarm_notice", json::object(), m_outcomes);
  ASSERT_TRUE(reply && *reply);
  EXPECT_EQ(reply->value(), nullptr);
  EXPECT_EQ(m_log.withdrawn, (std::vector<std::string>{"alarm", "alarm"}));
  EXPECT_FALSE(run_sound_outcome_command("dismiss_alarm_Notice", json::object(), m_outcomes));
}

// The notification's actions: "Pause for 30 minutes" reaches the page as the tray's item does, a click on the
// notification shows the window.
TEST_F(SoundOutcomesTest, ActionsPauseThroughThePageOrShowTheWindow) {
  play(PlayKind::Alarm, PlayResult::Failure::NoOutput);
  play(PlayKind::Alarm, PlayResult::Failure::NoOutput);
  ASSERT_EQ(m_log.notifications.size(), 2u);
  window().sent_to_page.clear();
  m_log.notifications[0].on_action("pause-30m");
  m_log.notifications[1].on_action("default");
  m_log.notifications[1].on_action("something else");
  EXPECT_EQ(window().sent_to_page,
            (std::vector<std::pair<std::string, json>>{{"tray-menu", json{{"id", "pause-30m"}}}}));
  EXPECT_EQ(window().calls, (std::vector<std::string>{"show", "unminimize", "focus"}));
}

}  // namespace
}  // namespace hoonk
