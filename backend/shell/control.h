// Control of the running instance by other programs of the user's session (a script, a key binding, a
// status bar): what the instance offers (ControlTarget) and what a command line talks to (ControlClient).
// The platform carries the calls between the two (on Linux, a D-Bus interface on the instance's bus name).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"

namespace hoonk {

// Why no alarm can sound now, as the page decided it: ids, names and numbers, no sentence.
struct QuietReason {
  // "call", "inhibitor", "fullscreen", "locked", "dnd", "outside-hours" or "repeat-limit"; empty: none.
  std::string kind;
  std::string app_id;
  std::string app_name;
  // The application's own words for what it does ("Playing video"), of any length.
  std::string detail;
  // outside-hours: when working hours begin again, Unix ms; none when no range is set.
  std::optional<std::int64_t> until;
  // repeat-limit: the alarms after which Hoonk stopped.
  std::int64_t count = 0;
  bool operator==(const QuietReason&) const = default;
};

// What the instance is doing, as others may read it. One of four states, the first that holds: paused; quiet
// (`reason` or `quiet_reason` set); sounding (`alarm` above 0: the user has not come back since); watching.
struct ControlState {
  bool paused = false;
  // The end of a timed pause, in Unix milliseconds; none while not paused or paused until resumed.
  std::optional<std::int64_t> paused_until;
  // Why no alarm can sound now, one line in Hoonk's language; empty while nothing holds.
  std::string quiet_reason;
  std::int64_t threshold = 0;  // seconds
  // The alarm sounds again at every multiple of the threshold.
  bool repeat = true;
  // The alarms of this stretch away, and the most that will sound (0: no limit).
  std::int64_t alarm = 0;
  std::int64_t alarm_limit = 0;
  QuietReason reason;
  bool operator==(const ControlState&) const = default;
};

// The state and the idle time, read together.
struct ControlStatus {
  ControlState state;
  std::uint64_t idle_seconds = 0;
};

// "paused", "quiet", "sounding" or "watching": the first that holds.
std::string state_name(const ControlState& state);

// What the running instance offers. Main thread.
class ControlTarget {
 public:
  using Done = std::function<void(Result<void>)>;
  using Ticket = std::uint64_t;
  using ChangeListener = std::function<void(const ControlState& before, const ControlState& now)>;

  virtual ~ControlTarget() = default;
  virtual ControlState state() const = 0;
  virtual std::uint64_t idle_seconds() = 0;
  // Called after each change of state(), never for the idle time alone.
  virtual void on_change(ChangeListener listener) = 0;
  // Asks for a pause until `until` (Unix ms, ahead) or for a resume; `done` runs once the instance has done
  // it (at once when it already had), or not at all when the ticket is cancelled first.
  virtual Ticket pause_until(std::int64_t until, Done done) = 0;
  virtual Ticket resume(Done done) = 0;
  // Forgets a request that waits: its `done` never runs. Unknown or finished tickets are ignored.
  virtual void cancel(Ticket ticket) = 0;
  virtual void show() = 0;
  virtual void quit() = 0;
};

// The command line's side: one running instance, reached through the session. Each call blocks until it is
// answered; errors are one line a person can read.
class ControlClient {
 public:
  virtual ~ControlClient() = default;
  virtual Result<ControlStatus> status() = 0;
  virtual Result<void> pause_for(std::uint32_t seconds) = 0;
  // `until` in Unix seconds.
  virtual Result<void> pause_until(std::int64_t until) = 0;
  virtual Result<void> resume() = 0;
  // Returns once the instance has gone.
  virtual Result<void> quit() = 0;
  // Calls `changed` with the status now and after each change of state, until the instance goes away (the
  // error says so) or the connection fails.
  virtual Result<void> follow(const std::function<void(const ControlStatus&)>& changed) = 0;
};

// Finds the running instance of `identifier`. An error when none runs ("Hoonk is not running") or the
// session cannot be reached. Defined by the platform.
Result<std::unique_ptr<ControlClient>> connect_control_client(const std::string& identifier);

}  // namespace hoonk
