// Combines what this desktop can tell about the user being there without input (a full-screen window with
// focus, an idle inhibitor, a locked session) into the one PresenceState that get_idle_time applies to the
// raw idle time. Each signal answers to one of the user's switches: "Quiet while full screen" (on by default)
// or "Quiet while the screen is locked" (off by default).
//
// Threads: the GTK main thread only. The signals report their changes on it, and the monitor's change
// callbacks run on it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "commands/presence.h"

namespace hoonk {

// The user's switch that decides whether a signal counts.
enum class PresenceRule { FullScreen, Locked };

// One way of telling that the user is there although no input arrives.
class PresenceSignal {
 public:
  virtual ~PresenceSignal() = default;

  // What is watched, for the start-up line, e.g. "full-screen window (X11)".
  virtual std::string_view name() const = 0;
  // Whether it holds now, from the signal's cached knowledge: never a blocking query.
  virtual bool active() const = 0;
  // Called once by the monitor: the signal calls `changed` whenever active() may have changed.
  virtual void watch(std::function<void()> changed) = 0;
  // The switch that governs it.
  virtual PresenceRule rule() const { return PresenceRule::FullScreen; }
  // What holds while it is active, in one plain phrase for people and other programs ("the screen is
  // locked"); by default its name without the sources in brackets.
  virtual std::string reason() const;
};

class PresenceMonitor {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using ChangeCallback = std::function<void(const PresenceState&)>;

  // `console` gets one line when the user starts and stops counting as present. `enabled` is the user's
  // full-screen choice as kept (see set_enabled), so that a film already running at start is judged by it;
  // the lock rule starts off.
  PresenceMonitor(std::vector<std::unique_ptr<PresenceSignal>> signals, Console& console, bool enabled = true,
                  Clock clock = &std::chrono::steady_clock::now);
  PresenceMonitor(const PresenceMonitor&) = delete;
  PresenceMonitor& operator=(const PresenceMonitor&) = delete;

  // Stays valid and current for the monitor's whole life.
  const PresenceState& state() const { return m_state; }

  // The user's "Quiet while full screen" choice. Presence is followed either way, so turning it on during a
  // film counts the film at once.
  void set_enabled(bool enabled) { set_rule_enabled(PresenceRule::FullScreen, enabled); }
  // Either switch. A signal counts while its switch is on; while both are off, presence is followed as it
  // always was and changes nothing (state().enabled is false).
  void set_rule_enabled(PresenceRule rule, bool enabled);

  // Why the user counts as present without input: the reasons of the signals that hold and count, joined
  // ("a full-screen window has focus, the screen is locked"); empty while none does or both switches are off.
  const std::string& quiet_reason() const { return m_quiet_reason; }

  // Called after every change of state(), in the order added.
  void on_change(ChangeCallback callback) { m_callbacks.push_back(std::move(callback)); }
  // Called after every change of quiet_reason(), after the state's callbacks.
  void on_reason_change(std::function<void(const std::string&)> callback) {
    m_reason_callbacks.push_back(std::move(callback));
  }

  // The watched signals' names joined for the start-up line; empty when none is watched.
  std::string describe() const;

 private:
  // Whether anything changed (and was reported).
  bool update();
  bool counts(const PresenceSignal& signal) const;
  void changed();

  std::vector<std::unique_ptr<PresenceSignal>> m_signals;
  Console& m_console;
  Clock m_clock;
  PresenceState m_state;
  std::string m_quiet_reason;
  bool m_full_screen_on = true;
  bool m_locked_on = false;
  std::vector<ChangeCallback> m_callbacks;
  std::vector<std::function<void(const std::string&)>> m_reason_callbacks;
};

}  // namespace hoonk
