// The one place where the back end words the state the page decided: for the tray's tooltip, the D-Bus
// interface's QuietReason and the command line (one line for people, or one JSON object for scripts and
// status bars: waybar reads `text`, `tooltip`, `class` and `alt` as they are). In the user's language (tr()),
// except the machine-readable fields of the JSON. GUI-free.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/control.h"

namespace hoonk {

// "12 s", "3 min", "3 min 20 s", "1 h 5 min".
std::string format_seconds(std::uint64_t seconds);

// The local time of `instant` (Unix ms) as the clock shows it: "14:30" on the day of `now`, else with the
// weekday ("Thu 06:00"), or with the date when a week or more away ("2026-12-24 06:00").
std::string format_local_time(std::int64_t instant, std::int64_t now);

// Why no alarm sounds, read on after "Quiet: ": "in a call (Zoom)", "Firefox is playing video", "outside
// working hours until Mon 09:00", "stopped after 3 alarms"; empty for no reason. Names and details whole.
std::string reason_phrase(const QuietReason& reason, std::int64_t now);

// The state in a few words, as the tray's tooltip and a status bar show it: "Watching", "Alarm 2 of 5",
// "Quiet: in a call (Zoom)", "Paused until 14:30", "Paused".
std::string state_summary(const ControlState& state, std::int64_t now);

// Seconds before the alarm at `idle` while watching; none when no alarm can come in this stretch away.
std::optional<std::uint64_t> seconds_to_alarm(const ControlState& state, std::uint64_t idle);

// "Watching: idle for 12 s of 3 min", "Alarm 2 of 5: idle for 6 min", "Paused until 14:30", "Paused until
// resumed", "Quiet: the screen is locked".
std::string status_line(const ControlStatus& status, std::int64_t now);

// {state, reason ({kind, appId, appName, detail, until (Unix s), count} or null), pausedUntil (ISO 8601 with
//  the local offset, or null), pausedUntilUnix (seconds, or null), idleSeconds, threshold, secondsLeft (or
//  null), alarm, alarmLimit (or null), quietReason (or null), text, tooltip, class, alt}
nlohmann::json status_json(const ControlStatus& status, std::int64_t now);

// `text` cut to at most `max_chars` characters, with an ellipsis where it was cut; never inside a character.
std::string cut_to_fit(const std::string& text, std::size_t max_chars);

}  // namespace hoonk
