// When the user counts as present although no input arrives: a full-screen window has focus (a film, a
// presentation) or an application holds an idle inhibitor. While present, get_idle_time reads 0; once that
// ends, the idle time counts from that moment, as if the user had touched the machine then, so the end of a
// film does not sound the alarm at once.
//
// Pure and GUI-free: the back end and the web process apply the same rule to the same state. Times are on
// the steady clock (CLOCK_MONOTONIC on Linux, the same in every process of the machine).
#pragma once

#include <chrono>
#include <optional>

namespace hoonk {

struct PresenceState {
  // The user's "Quiet while full screen" choice; off gives raw input idle time.
  bool enabled = true;
  // A full-screen window has focus or an idle inhibitor is held, now.
  bool present = false;
  // When the last stretch of presence ended; none when there was none this run.
  std::optional<std::chrono::steady_clock::time_point> ended_at;

  bool operator==(const PresenceState&) const = default;
};

// The idle time the page sees, from the raw input idle time measured at `now`.
std::chrono::nanoseconds apply_presence(std::chrono::nanoseconds raw_idle, const PresenceState& state,
                                        std::chrono::steady_clock::time_point now);

// While presence holds the idle time the page sees at 0, the input idle time behind it, so that a second with
// fresh input can be told from one that is only held; none while nothing holds it.
std::optional<std::chrono::nanoseconds> held_input_idle(std::chrono::nanoseconds raw_idle,
                                                        const PresenceState& state);

// Moves `state` to `present` at `now`: the end of a stretch of presence is remembered. Returns whether
// anything changed.
bool set_present(PresenceState& state, bool present, std::chrono::steady_clock::time_point now);

}  // namespace hoonk
