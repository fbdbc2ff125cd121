#include "app/sound_outcomes.h"

#include "app/tray.h"
#include "base/translate.h"
#include "config/app_config.h"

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

}  // namespace

json play_result_message(const PlayResult& result) {
  return json{{"kind", result.kind == PlayKind::Alarm ? "alarm" : "preview"},
              {"ok", !result.failure},
              {"reason", result.failure ? json(reason_id(*result.failure)) : json(nullptr)},
              {"detail", result.detail}};
}

SoundOutcomes::SoundOutcomes(std::function<bool()> notify_with_alarm)
    : m_notify_with_alarm(std::move(notify_with_alarm)) {}

std::uint64_t SoundOutcomes::play_sent(PlayKind) { return ++m_last_id; }

void SoundOutcomes::sound_stopped() { user_back(); }

std::optional<Reply> run_sound_outcome_command(std::string_view cmd, const json&, SoundOutcomes& outcomes) {
  if (cmd != "dismiss_alarm_notice") return std::nullopt;
  outcomes.user_back();
  return Reply(json(nullptr));
}

void SoundOutcomes::user_back() {
  m_stopped_through = m_last_id;
  if (m_app) m_app->platform().withdraw_notification(kNotificationTag);
}

void SoundOutcomes::play_result(const PlayResult& result) {
  if (!m_app) return;
  Window* window = m_app->get_window(kMainWindowLabel);
  if (window) window->send_to_page("play-result", play_result_message(result));
  if (result.kind != PlayKind::Alarm || result.id <= m_stopped_through) return;
  if (!result.failure && !m_notify_with_alarm()) return;

  Notification notification{
      .summary = tr("Time to get back to work"),
      .body = result.failure ? failure_body(*result.failure) : tr("You have been away longer than you meant to."),
      .actions = {{"default", tr("Show Hoonk")}, {kPauseItemIds[0], tr("Pause for 30 minutes")}},
      // One that nobody heard must not slip by unseen.
      .urgency = result.failure ? Notification::Urgency::Critical : Notification::Urgency::Normal,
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
