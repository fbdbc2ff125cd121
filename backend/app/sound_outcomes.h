// What became of the sounds the page asked for. The page hears each one as the message `play-result`
// {kind: "alarm" | "preview", ok, reason: null | "no-output" | "cannot-open" | "cannot-decode", detail}, so
// that the status panel and "Listen Sound" can say a sound was not heard and why. An alarm that could not be
// heard, or every alarm while "Show a notification with the alarm" is on, becomes a desktop notification
// that offers "Pause for 30 minutes" (which reaches the page as the tray's item does) and is taken away when
// the user comes back (the page stops the sound). Main thread.
#pragma once

#include <cstdint>
#include <functional>

#include "commands/play_observer.h"
#include "shell/app.h"
#include "shell/invoke.h"

namespace hoonk {

class SoundOutcomes final : public PlayObserver {
 public:
  // `notify_with_alarm` reads the user's switch at the moment of each alarm.
  explicit SoundOutcomes(std::function<bool()> notify_with_alarm);

  // Messages and notifications wait for the app; what comes before it is dropped. It lives until the
  // process ends.
  void attach(App& app) { m_app = &app; }

  std::uint64_t play_sent(PlayKind kind) override;
  // From the commands, and from the audio worker through the platform's dispatch.
  void play_result(const PlayResult& result) override;
  void sound_stopped() override;
  // The user is back: the alarm's notification goes, and a result still on its way shows none.
  void user_back();

  static constexpr const char* kNotificationTag = "alarm";

 private:
  App* m_app = nullptr;
  std::function<bool()> m_notify_with_alarm;
  std::uint64_t m_last_id = 0;
  // Alarms up to this id were stopped: the user is back, and a result that comes later shows nothing.
  std::uint64_t m_stopped_through = 0;
};

// dismiss_alarm_notice {} -> null: the page found the user back after an alarm. Nothing when `cmd` is another.
// It answers the app's own page only, as every command does.
std::optional<Reply> run_sound_outcome_command(std::string_view cmd, const json& args, SoundOutcomes& outcomes);

// The page's message for `result`.
json play_result_message(const PlayResult& result);

}  // namespace hoonk
