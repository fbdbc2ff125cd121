// The pauses the command line can ask for: "30m", "1h", "90s" (and sums such as "1h30m"), "tomorrow" (06:00
// of the next day, as the tray's "Pause until tomorrow") or a time of day "HH:MM" (its next occurrence).
// Local times follow the process's time zone (TZ). GUI-free.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "base/pause_limit.h"
#include "base/result.h"

namespace hoonk {

struct PauseRequest {
  enum class Kind { For, Tomorrow, At };
  Kind kind = Kind::For;
  std::chrono::seconds duration{0};  // For
  int hour = 0;                      // At
  int minute = 0;                    // At
  bool operator==(const PauseRequest&) const = default;
};

// The hour at which a pause until tomorrow ends.
inline constexpr int kMorningHour = 6;

// An error says what is wrong with `text` in one line.
Result<PauseRequest> parse_pause_request(std::string_view text);

// When a pause asked for at `now` ends (Unix seconds), for the kinds that name an instant: the next day's
// morning, or the next time the clock shows HH:MM (later today, else tomorrow). Where a time of day does not
// exist (the hour skipped when daylight saving starts) the clock's next valid time is taken.
std::int64_t pause_end(const PauseRequest& request, std::int64_t now);

}  // namespace hoonk
