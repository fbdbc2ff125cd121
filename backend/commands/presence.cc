/*
 * Adjusts raw idle time by a presence state that the caller owns: set_present stamps the end of a
 * stretch, and apply_presence later measures from that stamp.
 */
#include "commands/presence.h"

#include <algorithm>

namespace hoonk {

std::chrono::nanoseconds apply_presence(std::chrono::nanoseconds raw_idle, const PresenceState& state,
                                        std::chrono::steady_clock::time_point now) {
  if (!state.enabled) return raw_idle;
  if (state.present) return std::chrono::nanoseconds::zero();
  if (!state.ended_at) return raw_idle;
  // An end stamped after `now` (a reading taken just before the state changed) counts as just now.
  auto since_end = std::max(std::chrono::nanoseconds::zero(), now - *state.ended_at);
  // The more recent event wins: 90 min without input and a film that ended 10 s ago give 10 s,
  // while input 3 s ago gives 3 s.
  return std::min(raw_idle, since_end);
}

std::optional<std::chrono::nanoseconds> held_input_idle(std::chrono::nanoseconds raw_idle,
                                                        const PresenceState& state) {
  if (!state.enabled || !state.present) return std::nullopt;
  return raw_idle;
}

bool set_present(PresenceState& state, bool present, std::chrono::steady_clock::time_point now) {
  if (state.present == present) return false;
  state.present = present;
  if (!present) state.ended_at = now;
  return true;
}

}  // namespace hoonk
