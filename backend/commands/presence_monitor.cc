/*
 * Folds the watched signals into one PresenceState and one PresenceReport. A signal's change
 * callback, a switch or a new ignore list leads to update(), which asks the active signals for
 * their reasons, drops those that do not count and derives both results afresh. State listeners
 * are told through changed() and report listeners through set_report(), both synchronously on the
 * calling thread. Only the list of seen applications and the inhibitor flag carry over from one
 * report to the next.
 */
#include "commands/presence_monitor.h"

#include <algorithm>

namespace hoonk {

PresenceKind PresenceSignal::kind() const {
  switch (rule()) {
    case PresenceRule::Locked:
      return PresenceKind::Locked;
    case PresenceRule::Call:
      return PresenceKind::Call;
    case PresenceRule::DoNotDisturb:
      return PresenceKind::DoNotDisturb;
    case PresenceRule::FullScreen:
      break;
  }
  return PresenceKind::FullScreen;
}

// Default for a signal that cannot name an application. With an empty app_id the reason cannot be
// ignored by id; only its switch can silence it.
std::vector<PresenceReason> PresenceSignal::reasons() const {
  if (!active()) return {};
  return {PresenceReason{kind(), "", "", ""}};
}

PresenceMonitor::PresenceMonitor(std::vector<std::unique_ptr<PresenceSignal>> signals, Console& console,
                                 bool enabled, Clock clock)
    : m_signals(std::move(signals)), m_console(console), m_clock(std::move(clock)) {
  m_full_screen_on = enabled;
  m_state.enabled = enabled;
  // The callbacks hold `this`, so the monitor must stay at one address while the signals can still
  // call them.
  for (auto& signal : m_signals) signal->watch([this] { update(); });
  // Picks up signals that already hold at start. No listener can be registered yet, so later ones
  // read state() and report() for the starting values.
  update();
}

bool PresenceMonitor::rule_on(PresenceRule rule) const {
  switch (rule) {
    case PresenceRule::FullScreen:
      return m_full_screen_on;
    case PresenceRule::Locked:
      return m_locked_on;
    case PresenceRule::Call:
      return m_call_on;
    case PresenceRule::DoNotDisturb:
      return m_do_not_disturb_on;
  }
  return false;
}

void PresenceMonitor::set_rule_enabled(PresenceRule rule, bool enabled) {
  bool& on = rule == PresenceRule::FullScreen ? m_full_screen_on
             : rule == PresenceRule::Locked   ? m_locked_on
             : rule == PresenceRule::Call     ? m_call_on
                                              : m_do_not_disturb_on;
  if (on == enabled) return;
  on = enabled;
  // Remembered because turning off the last switch while nothing is active leaves presence as it
  // was, yet listeners must still learn that `enabled` changed.
  const bool was_enabled = m_state.enabled;
  m_state.enabled = m_full_screen_on || m_locked_on || m_call_on || m_do_not_disturb_on;
  // What counts may have changed with the switch; update() reports a change of presence itself.
  if (!update() && m_state.enabled != was_enabled) changed();
}

void PresenceMonitor::set_ignored_apps(std::set<std::string> ids) {
  if (ids == m_ignored) return;
  m_ignored = std::move(ids);
  update();
}

// Changes a copy of the report, so that set_report can compare it with the current one and stay
// silent when the flag is the same.
void PresenceMonitor::set_idle_hidden_by_inhibitors(bool hidden) {
  PresenceReport report = m_report;
  report.idle_hidden_by_inhibitors = hidden;
  set_report(std::move(report));
}

void PresenceMonitor::finish() {
  for (auto& signal : m_signals) signal->finish();
}

std::string PresenceMonitor::describe() const {
  std::string text;
  for (const auto& signal : m_signals) {
    if (!text.empty()) text += ", ";
    text += signal->name();
  }
  return text;
}

bool PresenceMonitor::counts(const PresenceSignal& signal) const {
  if (!m_state.enabled) return true;  // followed all the same, to no effect
  return rule_on(signal.rule());
}

bool PresenceMonitor::update() {
  std::string holding;
  PresenceReport report;
  // Carried over so that an application stays available for ignoring after it has stopped holding
  // anything.
  report.seen = m_report.seen;
  report.idle_hidden_by_inhibitors = m_report.idle_hidden_by_inhibitors;
  for (const auto& signal : m_signals) {
    if (!signal->active()) continue;
    bool holds = false;
    for (PresenceReason& reason : signal->reasons()) {
      // Applications the user can overrule: those recording, inhibiting or full screen, where the desktop names them.
      const bool named_app = !reason.app_id.empty() &&
                             (reason.kind == PresenceKind::Call || reason.kind == PresenceKind::Inhibitor ||
                              reason.kind == PresenceKind::FullScreen);
      // Recorded before the switch and ignore checks below, so an ignored application remains
      // listed and can be chosen again. The id stands in for a missing name.
      if (named_app && std::none_of(report.seen.begin(), report.seen.end(),
                                    [&](const PresenceApp& app) { return app.id == reason.app_id; }))
        report.seen.push_back({reason.app_id, reason.app_name.empty() ? reason.app_id : reason.app_name});
      // Judged reason by reason: if one signal reports two applications and one is ignored, the
      // other still makes the signal hold.
      if (!counts(*signal) || (!reason.app_id.empty() && m_ignored.contains(reason.app_id))) continue;
      holds = true;
      report.reasons.push_back(std::move(reason));
    }
    if (!holds) continue;
    if (!holding.empty()) holding += ", ";
    holding += signal->name();
  }
  // Presence ends only when the last holding signal lets go. If a film ends during a counted call,
  // `holding` is still not empty, so no end is stamped and the idle time stays at 0.
  const bool changed_presence = set_present(m_state, !holding.empty(), m_clock());
  report.quiet = m_state.enabled && m_state.present;
  if (!report.quiet) report.reasons.clear();
  if (changed_presence) {
    // With the user's switches off, presence is followed but changes nothing, so nothing is said of it.
    if (m_state.enabled) {
      if (m_state.present)
        m_console.out("Present without input: " + holding);
      else
        m_console.out("Present without input no more; idle time counts from now");
    }
    // Runs before the new report is stored, so a state listener that calls report() here still
    // gets the previous one.
    changed();
  }
  set_report(std::move(report));
  return changed_presence;
}

void PresenceMonitor::changed() {
  for (auto& callback : m_callbacks) callback(m_state);
}

// The comparison covers reasons, seen applications and the flag, so a second application joining
// the first is reported even though presence itself did not change.
void PresenceMonitor::set_report(PresenceReport report) {
  if (report == m_report) return;
  m_report = std::move(report);
  for (auto& callback : m_report_callbacks) callback(m_report);
}

}  // namespace hoonk
