// What the history keeps: stretches of time (at the machine, away, paused, present without input), alarms and
// focus seconds per minute, each with the UTC offset of its moment. Plain data; any thread.
#pragma once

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

struct Stretch {
  StretchState state = StretchState::Active;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  int utc_offset = 0;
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

// Reads record_history's `entries`: a list of {type: "stretch" | "nag" | "focus", ...}. The page's stretches
// are "active", "away" or "paused" ("present" is the back end's own). A batch with an entry that is not
// usable is refused whole; the error names the entry and what is wrong.
Result<HistoryBatch> parse_history_entries(const json& entries);

}  // namespace hoonk
