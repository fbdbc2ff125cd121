/*
 * Turns a JSON list of history entries into typed batches and translates stretch states to and
 * from their names. parse_history_entries hands each element to parse_entry, which reads its
 * numbers through whole and appends to the shared batch only after its checks have passed. A
 * refusal therefore comes back as text and leaves the batch as it was, and the remaining entries
 * are still read. Nothing is kept between calls.
 */
#include "history/history_entry.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "history/local_day.h"

namespace hoonk {

namespace {

// The largest whole number a page's number holds exactly: bounds what is read before it becomes an integer.
constexpr double kMaxSafeInteger = 9007199254740991.0;

// A whole number from `low` to `high`, or nothing.
std::optional<std::int64_t> whole(const json& entry, const char* key, double low, double high) {
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_number()) return std::nullopt;
  double value = it->get<double>();
  // The range is tested while the value is still a double, because casting one that does not fit
  // an int64 is undefined. A number written as 5.0 passes as whole, 1.5 does not.
  if (!std::isfinite(value) || std::trunc(value) != value || value < low || value > high) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

// Why one entry is not taken; nothing when it went into `batch`.
std::optional<std::string> parse_entry(const json& entry, std::int64_t now_ms, HistoryBatch& batch) {
  if (!entry.is_object()) return "not an object";
  auto type = entry.find("type");
  if (type == entry.end() || !type->is_string()) return "no type";
  const std::string kind = type->get<std::string>();
  // Once a stretch has startUtcOffset, it is the only offset read: a bad one refuses the stretch
  // even when utcOffset is good. On a nag or focus entry it is ignored.
  const char* offset_key =
      kind == "stretch" && entry.contains("startUtcOffset") ? "startUtcOffset" : "utcOffset";
  auto offset = whole(entry, offset_key, -kMaxUtcOffsetMinutes, kMaxUtcOffsetMinutes);
  if (!offset) return std::string(offset_key) + " is not a UTC offset in minutes";
  const int utc_offset = static_cast<int>(*offset);

  // Instants are told from the other faults, so that a clock far off is named as such.
  const double earliest = static_cast<double>(now_ms - kEarliestEntryMs);
  const double latest = static_cast<double>(now_ms + kLatestEntryMs);
  auto instant = [&](const char* key) -> std::variant<std::int64_t, std::string> {
    auto any = whole(entry, key, -kMaxSafeInteger, kMaxSafeInteger);
    if (!any) return std::string(key) + " is not a time in Unix milliseconds";
    if (*any < earliest || *any > latest)
      return std::string(key) + " is not within 400 days before and a day after now";
    return *any;
  };
  auto failed = [](const std::variant<std::int64_t, std::string>& v) { return v.index() == 1; };

  if (kind == "stretch") {
    auto state_it = entry.find("state");
    std::optional<StretchState> state;
    if (state_it != entry.end() && state_it->is_string())
      state = parse_stretch_state(state_it->get<std::string>());
    // parse_stretch_state accepts "present" too, so it has to be turned away here.
    if (!state || *state == StretchState::Present) return "state is not \"active\", \"away\" or \"paused\"";
    auto start = instant("start");
    if (failed(start)) return std::get<1>(start);
    auto end = instant("end");
    if (failed(end)) return std::get<1>(end);
    const std::int64_t from = std::get<0>(start), to = std::get<0>(end);
    if (to < from) return "ends before it starts";
    // Both ends can lie inside the window and still be up to 401 days apart, so the length needs
    // its own check. A stretch of zero length passes.
    if (to - from > kMaxStretchMs) return "longer than 400 days";
    batch.stretches.push_back({*state, from, to, utc_offset});
  } else if (kind == "nag") {
    auto at = instant("at");
    if (failed(at)) return std::get<1>(at);
    batch.nags.push_back({std::get<0>(at), utc_offset});
  } else if (kind == "focus") {
    auto at = instant("at");
    if (failed(at)) return std::get<1>(at);
    // More than a minute's worth comes from a clock stepped back inside the minute: the minute was full.
    auto seconds = whole(entry, "seconds", 0, kMaxSafeInteger);
    if (!seconds) return "seconds is not a whole number from 0 to 60";
    // Capped before the narrowing to int, since seconds may be as large as kMaxSafeInteger here;
    // 90 becomes 60.
    batch.focus.push_back(
        {std::get<0>(at), utc_offset, static_cast<int>(std::min<std::int64_t>(*seconds, 60))});
  } else {
    return "type is not \"stretch\", \"nag\" or \"focus\"";
  }
  return std::nullopt;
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
  // Reached only by a value outside the enumerators. The switch has no default, so compilers can
  // warn about a state added without a name.
  return "active";
}

// Compares against the names stretch_state_name gives, exactly and with case; a new state must be
// added to this list to be parsed.
std::optional<StretchState> parse_stretch_state(std::string_view name) {
  for (auto state : {StretchState::Active, StretchState::Away, StretchState::Paused, StretchState::Present})
    if (stretch_state_name(state) == name) return state;
  return std::nullopt;
}

Result<ParsedEntries> parse_history_entries(const json& entries, std::int64_t now_ms) {
  if (!entries.is_array()) return make_error("entries is not a list");
  ParsedEntries parsed;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (auto why = parse_entry(entries[i], now_ms, parsed.batch))
      parsed.refused.push_back({i, "entries[" + std::to_string(i) + "]: " + *why});
  return parsed;
}

}  // namespace hoonk
