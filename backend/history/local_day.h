// Local calendar days of instants that carry their own UTC offset. An instant's day is the calendar day of
// (instant + its offset), so a stretch stays on the day where it happened whatever the time zone is later.
// Instants are Unix milliseconds; offsets are minutes east of UTC. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hoonk {

// Days since 1970-01-01, counted on the local calendar.
using DayNumber = std::int64_t;

inline constexpr std::int64_t kDayMs = 86'400'000;
// Offsets beyond any time zone's (UTC-12 to UTC+14), with room to spare.
inline constexpr int kMaxUtcOffsetMinutes = 18 * 60;

DayNumber local_day(std::int64_t instant_ms, int utc_offset_minutes);
// The UTC instant at which local day `day` starts, for an offset.
std::int64_t day_start_ms(DayNumber day, int utc_offset_minutes);

// "YYYY-MM-DD"; parse_date takes exactly that form of a real calendar date.
std::string format_date(DayNumber day);
std::optional<DayNumber> parse_date(std::string_view text);

// ISO 8601 with the offset, to the second: "2026-03-29T01:59:59+01:00".
std::string format_iso8601(std::int64_t instant_ms, int utc_offset_minutes);

// The part of [start, end) on each local day it covers, with the stretch's own offset.
struct DayPiece {
  DayNumber day;
  std::int64_t start_ms;
  std::int64_t end_ms;
};
std::vector<DayPiece> split_by_local_day(std::int64_t start_ms, std::int64_t end_ms, int utc_offset_minutes);

// This machine's offset from UTC at `instant_ms`, from the system's time zone.
int system_utc_offset_minutes(std::int64_t instant_ms);

}  // namespace hoonk
