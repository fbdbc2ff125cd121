// What the history keeps: stretches of time (at the machine, away, paused, present without input), alarms and
// focus seconds per minute, each with the UTC offset of its moment. Plain data; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace hoonk {

using json = nlohmann::json;

enum class StretchState { Active, Away, Paused, Present };
std::string_view stretch_state_name(StretchState state);
std::optional<StretchState> parse_stretch_state(std::string_view name);

// Why the user counted as present without input, as the history keeps it: "call", "inhibitor",
// "fullscreen", "locked" or "dnd". A present stretch of a history written before reasons were kept has
// none (empty); other states never have one.
inline constexpr std::string_view kPresentReasons[] = {"call", "inhibitor", "fullscreen", "locked", "dnd"};

struct Stretch {
  StretchState state = StretchState::Active;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  int utc_offset = 0;
  std::string reason;
  bool operator==(const Stretch&) const = default;
};

struct Nag {
  std::int64_t at_ms = 0;
  int utc_offset = 0;
  bool operator==(const Nag&) const = default;
};

// Focus seconds counted in the local minute that starts at `at_ms`.
struct FocusMinute {
  std::int64_t at_ms = 0;
  int utc_offset = 0;
  int seconds = 0;
  bool operator==(const FocusMinute&) const = default;
};

struct HistoryBatch {
  std::vector<Stretch> stretches;
  std::vector<Nag> nags;
  std::vector<FocusMinute> focus;
  bool empty() const { return stretches.empty() && nags.empty() && focus.empty(); }
};

// The instants a batch may hold, around the back end's own clock: from what the history keeps (400 days) back
// to a day ahead (a clock a little ahead of this one, or a time zone's worth of error). Anything else is no
// time the page can have measured.
inline constexpr std::int64_t kEarliestEntryMs = 400LL * 86'400'000;
inline constexpr std::int64_t kLatestEntryMs = 86'400'000;
// The longest stretch taken: no longer than the history keeps, since a longer one could never be shown
// whole and its start would be pruned at the next start anyway.
inline constexpr std::int64_t kMaxStretchMs = kEarliestEntryMs;

// An entry of a batch that was not taken, and why (a short English text for the console).
struct RefusedEntry {
  std::size_t index = 0;
  std::string reason;
  bool operator==(const RefusedEntry&) const = default;
};

struct ParsedEntries {
  HistoryBatch batch;
  std::vector<RefusedEntry> refused;  // by index
};

// Reads record_history's `entries`: a list of {type: "stretch" | "nag" | "focus", ...}, each judged on its
// own against `now_ms` (the back end's clock). The page's stretches are "active", "away" or "paused"
// ("present" is the back end's own). An entry that is not usable is refused and the rest kept; a minute's
// focus above 60 seconds (a clock stepped back inside the minute) is kept as 60. An error only when
// `entries` is not a list.
//
// Each entry has `utcOffset`, the offset at its instant (for a stretch: at its start). A stretch may say
// `startUtcOffset` instead, or as well, which then wins.
Result<ParsedEntries> parse_history_entries(const json& entries, std::int64_t now_ms);

}  // namespace hoonk
