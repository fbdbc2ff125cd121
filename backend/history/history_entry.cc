#include "history/history_entry.h"

#include <cmath>

#include "history/local_day.h"

namespace hoonk {

namespace {

// Instants from 1970 to the year 10000: anything else is not a time the page can have measured.
constexpr double kMaxInstantMs = 253'402'300'800'000.0;

std::optional<std::int64_t> whole(const json& entry, const char* key, double low, double high) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_number()) return std::nullopt;
  double value = it->get<double>();
  if (!std::isfinite(value) || std::trunc(value) != value || value < low || value > high) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::string_view stretch_state_name(StretchState state) {
  switch (state) {
    case StretchState::Active:
      return "active";
    case StretchState::Away:
      return "away";
    case StretchState::Paused:
      return "paused";
    case StretchState::Present:
      return "present";
  }
  return "active";
}

std::optional<StretchState> parse_stretch_state(std::string_view name) {
  for (auto state : {StretchState::Active, StretchState::Away, StretchState::Paused, StretchState::Present})
    if (stretch_state_name(state) == name) return state;
  return std::nullopt;
}

Result<HistoryBatch> parse_history_entries(const json& entries) {
  if (!entries.is_array()) return make_error("entries is not a list");
  HistoryBatch batch;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const json& entry = entries[i];
    const std::string where = "entries[" + std::to_string(i) + "]";
    if (!entry.is_object()) return make_error(where + " is not an object");
    auto type = entry.find("type");
    if (type == entry.end() || !type->is_string()) return make_error(where + " has no type");
    auto offset = whole(entry, "utcOffset", -kMaxUtcOffsetMinutes, kMaxUtcOffsetMinutes);
    if (!offset) return make_error(where + ".utcOffset is not a UTC offset in minutes");
    const int utc_offset = static_cast<int>(*offset);
    const std::string kind = type->get<std::string>();
    if (kind == "stretch") {
      auto state_it = entry.find("state");
      std::optional<StretchState> state;
      if (state_it != entry.end() && state_it->is_string())
        state = parse_stretch_state(state_it->get<std::string>());
      if (!state || *state == StretchState::Present)
        return make_error(where + ".state is not \"active\", \"away\" or \"paused\"");
      auto start = whole(entry, "start", 0, kMaxInstantMs);
      auto end = whole(entry, "end", 0, kMaxInstantMs);
      if (!start || !end) return make_error(where + " needs start and end in Unix milliseconds");
      if (*end < *start) return make_error(where + " ends before it starts");
      batch.stretches.push_back({*state, *start, *end, utc_offset});
    } else if (kind == "nag") {
      auto at = whole(entry, "at", 0, kMaxInstantMs);
      if (!at) return make_error(where + ".at is not a time in Unix milliseconds");
      batch.nags.push_back({*at, utc_offset});
    } else if (kind == "focus") {
      auto at = whole(entry, "at", 0, kMaxInstantMs);
      if (!at) return make_error(where + ".at is not a time in Unix milliseconds");
      auto seconds = whole(entry, "seconds", 0, 60);
      if (!seconds) return make_error(where + ".seconds is not a whole number from 0 to 60");
      batch.focus.push_back({*at, utc_offset, static_cast<int>(*seconds)});
    } else {
      return make_error(where + ".type is not \"stretch\", \"nag\" or \"focus\"");
    }
  }
  return batch;
}

}  // namespace hoonk
