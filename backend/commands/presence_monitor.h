// Combines what this desktop can tell about the user being there without input (a full-screen window with
// focus, an idle inhibitor, a locked session, a call, Do Not Disturb) into the one PresenceState that
// get_idle_time applies to the raw idle time. Each signal answers to one of the user's switches: "Quiet while
// full screen" (on by default; it also covers idle inhibitors), "Quiet while the screen is locked", "Quiet
// during calls" and "Quiet while Do Not Disturb". Each signal gives its reasons with the application behind
// each where the desktop names it; an application the user chose to ignore never keeps Hoonk quiet.
//
// Threads: the GTK main thread only. The signals report their changes on it, and the monitor's change
// callbacks run on it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <set>
#include <vector>

#include "base/console.h"
#include "commands/presence.h"

namespace hoonk {

// The user's switch that decides whether a signal counts.
enum class PresenceRule { FullScreen, Locked, Call, DoNotDisturb };

// What keeps the user counted as present.
enum class PresenceKind { Call, Inhibitor, FullScreen, Locked, DoNotDisturb };

// One reason, with the application behind it where the desktop names one.
struct PresenceReason {
  PresenceKind kind = PresenceKind::FullScreen;
  std::string app_id;    // as the desktop knows the application ("org.mozilla.firefox"); empty when unknown
  std::string app_name;  // for people ("Firefox"); empty when unknown
  std::string detail;    // the application's own words, e.g. an inhibitor's reason ("Playing video")

  bool operator==(const PresenceReason&) const = default;
};

struct PresenceApp {
  std::string id;
  std::string name;
  bool operator==(const PresenceApp&) const = default;
};

// What the page and other consumers are told: whether Hoonk is quiet and why, and the applications seen this
// run holding an inhibitor, recording or full screen (for choosing which to ignore).
struct PresenceReport {
  bool quiet = false;
  std::vector<PresenceReason> reasons;  // those that keep Hoonk quiet now; empty while not quiet
  std::vector<PresenceApp> seen;        // in the order first seen
  // The idle source cannot see idleness while any application inhibits (ext-idle-notify v1,
  // org_kde_kwin_idle): the desktop holds the idle time at zero, whatever is ignored here.
  bool idle_hidden_by_inhibitors = false;

  bool operator==(const PresenceReport&) const = default;
};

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
  // What it is a reason of.
  virtual PresenceKind kind() const;
  // Why it holds now, one reason an application where it can tell them apart; empty while it does not. The
  // signal calls `changed` whenever these may have changed too.
  virtual std::vector<PresenceReason> reasons() const;
  // The process is ending: undo what the signal set up outside this process (a script loaded into the
  // compositor). Nothing is reported after it.
  virtual void finish() {}
};

class PresenceMonitor {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using ChangeCallback = std::function<void(const PresenceState&)>;
  using ReportCallback = std::function<void(const PresenceReport&)>;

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

  // Called after every change of state(), in the order added.
  void on_change(ChangeCallback callback) { m_callbacks.push_back(std::move(callback)); }

  // Whether quiet, why, and who was seen; current for the monitor's whole life.
  const PresenceReport& report() const { return m_report; }
  // Called after every change of report(), never else.
  void on_report(ReportCallback callback) { m_report_callbacks.push_back(std::move(callback)); }

  // Applications (by id) whose reasons never count.
  void set_ignored_apps(std::set<std::string> ids);
  void set_idle_hidden_by_inhibitors(bool hidden);

  // At exit, before the process ends without tearing anything down: each signal's finish().
  void finish();

  // The watched signals' names joined for the start-up line; empty when none is watched.
  std::string describe() const;

 private:
  // Whether anything changed (and was reported).
  bool update();
  bool counts(const PresenceSignal& signal) const;
  bool rule_on(PresenceRule rule) const;
  void changed();
  void set_report(PresenceReport report);

  std::vector<std::unique_ptr<PresenceSignal>> m_signals;
  Console& m_console;
  Clock m_clock;
  PresenceState m_state;
  bool m_full_screen_on = true;
  bool m_locked_on = false;
  bool m_call_on = false;
  bool m_do_not_disturb_on = false;
  std::set<std::string> m_ignored;
  PresenceReport m_report;
  std::vector<ChangeCallback> m_callbacks;
  std::vector<ReportCallback> m_report_callbacks;
};

}  // namespace hoonk
