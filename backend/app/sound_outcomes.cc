#include "app/sound_outcomes.h"

#include "app/tray.h"
#include "base/translate.h"
#include "config/app_config.h"
#include "remote/status_text.h"

namespace hoonk {

namespace {

const char* reason_id(PlayResult::Failure failure) {
  switch (failure) {
    case PlayResult::Failure::NoOutput:
      return "no-output";
    case PlayResult::Failure::CannotOpen:
      return "cannot-open";
    case PlayResult::Failure::CannotDecode:
      return "cannot-decode";
  }
  return "no-output";
}

std::string failure_body(PlayResult::Failure failure) {
  switch (failure) {
    case PlayResult::Failure::NoOutput:
      return tr("The alarm could not sound: no audio output could be opened.");
    case PlayResult::Failure::CannotOpen:
      return tr("The alarm could not sound: its sound file could not be opened.");
    case PlayResult::Failure::CannotDecode:
      return tr("The alarm could not sound: its sound file could not be decoded.");
  }
  return {};
}

std::string fill_two(const std::string& format, const std::string& first, const std::string& second) {
  std::string out;
  int filled = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && filled < 2) {
      out += filled++ == 0 ? first : second;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// The state's words while an alarm sounds, or once the last one allowed has sounded, as the tray and the
// command line give them; empty otherwise (no alarm of this stretch is behind it).
std::string sounding_summary(const ControlState& state) {
  const std::string name = state_name(state);
  if (name != "sounding" && !(name == "quiet" && state.reason.kind == "repeat-limit")) return {};
  return state_summary(state, TrayState::system_now_ms());
}

}  // namespace

json play_result_message(const PlayResult& result) {
  return json{{"kind", result.kind == PlayKind::Alarm ? "alarm" : "preview"},
              {"ok", !result.failure},
              {"reason", result.failure ? json(reason_id(*result.failure)) : json(nullptr)},
              {"detail", result.detail}};
}

SoundOutcomes::SoundOutcomes(std::function<bool()> notify_with_alarm, std::function<ControlState()> state)
    : m_notify_with_alarm(std::move(notify_with_alarm)), m_state(std::move(state)) {}

std::uint64_t SoundOutcomes::play_sent(PlayKind) { return ++m_last_id; }

void SoundOutcomes::sound_stopped() { user_back(); }

std::optional<Reply> run_sound_outcome_command(std::string_view cmd, const json&, SoundOutcomes& outcomes) {
  if (cmd != "dismiss_alarm_notice") return std::nullopt;
  outcomes.user_back();
  return Reply(json(nullptr));
}

void SoundOutcomes::user_back() {
  m_stopped_through = m_last_id;
  m_shown_id = 0;
  if (m_app) m_app->platform().withdraw_notification(kNotificationTag);
}

void SoundOutcomes::play_result(const PlayResult& result) {
  if (!m_app) return;
  Window* window = m_app->get_window(kMainWindowLabel);
  if (window) window->send_to_page("play-result", play_result_message(result));
  if (result.kind != PlayKind::Alarm || result.id <= m_stopped_through) return;
  if (!result.failure && !m_notify_with_alarm()) return;

  m_shown_id = result.id;
  show(result.failure, m_state());
}

void SoundOutcomes::state_changed(const ControlState& state) {
  // Only the latest alarm's: an older one's text is about that alarm.
  if (!m_app || m_shown_id == 0 || m_shown_id != m_last_id) return;
  const std::string summary = sounding_summary(state);
  if (summary.empty() || summary == m_shown_summary) return;
  show(m_shown_failure, state);
}

void SoundOutcomes::show(std::optional<PlayResult::Failure> failure, const ControlState& state) {
  m_shown_failure = failure;
  m_shown_summary = sounding_summary(state);
  std::string body = failure ? failure_body(*failure) : tr("You have been away longer than you meant to.");
  if (!m_shown_summary.empty())
    // TRANSLATORS: an alarm's notification. The first %s is the state, "Alarm 2 of 5", "Alarm sounded 2
    // times" or "Quiet: stopped after 5 alarms"; the second says what became of the alarm, e.g. "The alarm
    // could not sound: ...".
    body = fill_two(tr("%s. %s"), m_shown_summary, body);
  Notification notification{
      .summary = tr("Time to get back to work"),
      .body = std::move(body),
      .actions = {{"default", tr("Show Hoonk")}, {kPauseItemIds[0], tr("Pause for 30 minutes")}},
      // One that nobody heard must not slip by unseen.
      .urgency = failure ? Notification::Urgency::Critical : Notification::Urgency::Normal,
  };
  App* app = m_app;
  m_app->platform().show_notification(kNotificationTag, notification, [app](const std::string& action) {
    Window* main = app->get_window(kMainWindowLabel);
    if (!main) return;
    if (action == kPauseItemIds[0])
      // The page decides about pauses, as it does for the tray's item.
      main->send_to_page("tray-menu", json{{"id", action}});
    else if (action == "default")
      main->show_restore_focus();
  });
}

}  // namespace hoonk
