#include "remote/status_text.h"

#include <ctime>

namespace hoonk {

namespace {

std::tm local_tm(std::int64_t instant_ms) {
  const std::time_t t = static_cast<std::time_t>(instant_ms / 1000);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

std::string strftime_of(const std::tm& tm, const char* format) {
  char text[64];
  const std::size_t n = std::strftime(text, sizeof text, format, &tm);
  return std::string(text, n);
}

// The short word for the state, for a status bar: "Watching", "Paused until 14:30", "Paused", "Quiet".
std::string short_text(const ControlState& state, std::int64_t now) {
  if (state.paused)
    return state.paused_until ? "Paused until " + format_local_time(*state.paused_until, now) : "Paused";
  return state.quiet_reason.empty() ? "Watching" : "Quiet";
}

}  // namespace

std::string format_seconds(std::uint64_t seconds) {
  const std::uint64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) return std::to_string(h) + " h" + (m > 0 ? " " + std::to_string(m) + " min" : "");
  if (m > 0) return std::to_string(m) + " min" + (s > 0 ? " " + std::to_string(s) + " s" : "");
  return std::to_string(s) + " s";
}

std::string format_local_time(std::int64_t instant, std::int64_t now) {
  const std::tm end = local_tm(instant), today = local_tm(now);
  if (end.tm_year == today.tm_year && end.tm_yday == today.tm_yday) return strftime_of(end, "%H:%M");
  constexpr std::int64_t kWeekMs = 7LL * 24 * 3600 * 1000;
  if (instant > now && instant - now < kWeekMs - 3600 * 1000) return strftime_of(end, "%a %H:%M");
  return strftime_of(end, "%Y-%m-%d %H:%M");
}

std::string status_line(const ControlStatus& status, std::int64_t now) {
  const ControlState& state = status.state;
  if (state.paused)
    return state.paused_until ? "Paused until " + format_local_time(*state.paused_until, now)
                              : "Paused until resumed";
  if (!state.quiet_reason.empty()) return "Quiet: " + state.quiet_reason;
  return "Watching: idle for " + format_seconds(status.idle_seconds) + " of " +
         format_seconds(static_cast<std::uint64_t>(state.threshold > 0 ? state.threshold : 0));
}

nlohmann::json status_json(const ControlStatus& status, std::int64_t now) {
  const ControlState& state = status.state;
  const std::string name = state_name(state);
  nlohmann::json until = nullptr, until_unix = nullptr;
  if (state.paused && state.paused_until) {
    const std::tm end = local_tm(*state.paused_until);
    // %z gives +0100; ISO 8601 as most readers take it wants +01:00.
    std::string offset = strftime_of(end, "%z");
    if (offset.size() == 5) offset.insert(3, ":");
    until = strftime_of(end, "%Y-%m-%dT%H:%M:%S") + offset;
    until_unix = *state.paused_until / 1000;
  }
  return {
      {"state", name},
      {"pausedUntil", until},
      {"pausedUntilUnix", until_unix},
      {"idleSeconds", status.idle_seconds},
      {"threshold", state.threshold},
      {"quietReason", state.quiet_reason.empty() ? nlohmann::json(nullptr) : nlohmann::json(state.quiet_reason)},
      {"text", short_text(state, now)},
      {"tooltip", status_line(status, now)},
      {"class", name},
      {"alt", name},
  };
}

}  // namespace hoonk
