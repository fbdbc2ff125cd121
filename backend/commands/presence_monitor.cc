#include "commands/presence_monitor.h"

namespace hoonk {

std::string PresenceSignal::reason() const {
  const std::string_view full = name();
  const auto sources = full.find(" (");
  return std::string(full.substr(0, sources));
}

PresenceMonitor::PresenceMonitor(std::vector<std::unique_ptr<PresenceSignal>> signals, Console& console,
                                 bool enabled, Clock clock)
    : m_signals(std::move(signals)), m_console(console), m_clock(std::move(clock)) {
  m_full_screen_on = enabled;
  m_state.enabled = enabled;
  for (auto& signal : m_signals) signal->watch([this] { update(); });
  update();
}

void PresenceMonitor::set_rule_enabled(PresenceRule rule, bool enabled) {
  bool& on = rule == PresenceRule::FullScreen ? m_full_screen_on : m_locked_on;
  if (on == enabled) return;
  on = enabled;
  const bool was_enabled = m_state.enabled;
  m_state.enabled = m_full_screen_on || m_locked_on;
  // What counts may have changed with the switch; update() reports a change of presence itself.
  if (!update() && m_state.enabled != was_enabled) changed();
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
  return signal.rule() == PresenceRule::FullScreen ? m_full_screen_on : m_locked_on;
}

bool PresenceMonitor::update() {
  std::string holding, reason;
  for (const auto& signal : m_signals) {
    if (!signal->active() || !counts(*signal)) continue;
    if (!holding.empty()) holding += ", ";
    holding += signal->name();
    if (!reason.empty()) reason += ", ";
    reason += signal->reason();
  }
  if (!m_state.enabled) reason.clear();
  const bool reason_changed = reason != m_quiet_reason;
  m_quiet_reason = std::move(reason);
  const bool state_changed = set_present(m_state, !holding.empty(), m_clock());
  if (state_changed) {
    // With the user's switch off, presence is followed but changes nothing, so nothing is said of it.
    if (m_state.enabled) {
      if (m_state.present)
        m_console.out("Present without input: " + holding);
      else
        m_console.out("Present without input no more; idle time counts from now");
    }
    changed();
  }
  // Also when another signal joins or leaves while the user stays present.
  if (reason_changed)
    for (auto& callback : m_reason_callbacks) callback(m_quiet_reason);
  return state_changed;
}

void PresenceMonitor::changed() {
  for (auto& callback : m_callbacks) callback(m_state);
}

}  // namespace hoonk
