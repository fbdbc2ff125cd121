// How the command line shows the running instance's status: one line for people, or one JSON object for
// scripts and status bars (waybar reads `text`, `tooltip`, `class` and `alt` as they are). Console text,
// English. GUI-free.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/control.h"

namespace hoonk {

// "12 s", "3 min", "3 min 20 s", "1 h 5 min".
std::string format_seconds(std::uint64_t seconds);

// The local time of `instant` (Unix ms) as the clock shows it: "14:30" on the day of `now`, else with the
// weekday ("Thu 06:00"), or with the date when a week or more away ("2026-12-24 06:00").
std::string format_local_time(std::int64_t instant, std::int64_t now);

// "Watching: idle for 12 s of 3 min", "Paused until 14:30", "Paused until resumed",
// "Quiet: the screen is locked".
std::string status_line(const ControlStatus& status, std::int64_t now);

// {state, pausedUntil (ISO 8601 with the local offset, or null), pausedUntilUnix (seconds, or null),
//  idleSeconds, threshold, quietReason (or null), text, tooltip, class, alt}
nlohmann::json status_json(const ControlStatus& status, std::int64_t now);

}  // namespace hoonk
