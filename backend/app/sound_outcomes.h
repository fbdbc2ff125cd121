// What became of the sounds the page asked for. The page hears each one as the message `play-result`
// {kind: "alarm" | "preview", ok, reason: null | "no-output" | "cannot-open" | "cannot-decode", detail}, so
// that the status panel and "Listen Sound" can say a sound was not heard and why. An alarm that could not be
// heard, or every alarm while "Show a notification with the alarm" is on, becomes a desktop notification
// that offers "Pause for 30 minutes" (which reaches the page as the tray's item does) and is taken away when
// the user comes back (the page stops the sound). While an alarm sounds (or the last one allowed has), the
// notification's body opens with the state as the tray and the command line word it ("Alarm 2 of 5"). Main
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "commands/play_observer.h"
#include "shell/app.h"
#include "shell/control.h"
#include "shell/invoke.h"

namespace hoonk {

class SoundOutcomes final : public PlayObserver {
 public:
  // `notify_with_alarm` reads the user's switch at the moment of each alarm; `state` what the page last said
  // Hoonk is doing.
  SoundOutcomes(std::function<bool()> notify_with_alarm, std::function<ControlState()> state);

  // Messages and notifications wait for the app; what comes before it is dropped. It lives until the
  // process ends.
  void attach(App& app) { m_app = &app; }

  std::uint64_t play_sent(PlayKind kind) override;
  // From the commands, and from the audio worker through the platform's dispatch.
  void play_result(const PlayResult& result) override;
  void sound_stopped() override;
  // The user is back: the alarm's notification goes, and a result still on its way shows none.
  void user_back();
  // The page said what Hoonk is doing. The result of an alarm may come before the page's count of it: a
  // notification still up takes the new count, or the repeat limit that this alarm reached. Any other state
  // leaves it as it is (the page withdraws it when the user is back).
  void state_changed(const ControlState& state);

  static constexpr const char* kNotificationTag = "alarm";

 private:
  App* m_app = nullptr;
  std::function<bool()> m_notify_with_alarm;
  std::function<ControlState()> m_state;
  std::uint64_t m_last_id = 0;
  // Alarms up to this id were stopped: the user is back, and a result that comes later shows nothing.
  std::uint64_t m_stopped_through = 0;
  // The alarm whose notification is up (0: none), what it said after the state, and the words of the state
  // it showed.
  std::uint64_t m_shown_id = 0;
  std::optional<PlayResult::Failure> m_shown_failure;
  std::string m_shown_summary;

  void show(std::optional<PlayResult::Failure> failure, const ControlState& state);
};

// dismiss_alarm_notice {} -> null: the page found the user back after an alarm. Nothing when `cmd` is another.
// It answers the app's own page only, as every command does.
std::optional<Reply> run_sound_outcome_command(std::string_view cmd, const json& args, SoundOutcomes& outcomes);

// The page's message for `result`.
json play_result_message(const PlayResult& result);

}  // namespace hoonk
