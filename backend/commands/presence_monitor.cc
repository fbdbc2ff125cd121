#include "commands/presence_monitor.h"

namespace hoonk {

PresenceMonitor::PresenceMonitor(std::vector<std::unique_ptr<PresenceSignal>> signals, Console& console,
                                 bool enabled, Clock clock)
    : m_signals(std::move(signals)), m_console(console), m_clock(std::move(clock)) {
  m_state.enabled = enabled;
  for (auto& signal : m_signals) signal->watch([this] { update(); });
  update();
}

void PresenceMonitor::set_enabled(bool enabled) {
  if (m_state.enabled == enabled) return;
  m_state.enabled = enabled;
  changed();
}

std::string PresenceMonitor::describe() const {
  std::string text;
  for (const auto& signal : m_signals) {
    if (!text.empty()) text += ", ";
    text += signal->name();
  }
  return text;
}

void PresenceMonitor::update() {
  std::string holding;
  for (const auto& signal : m_signals) {
    if (!signal->active()) continue;
    if (!holding.empty()) holding += ", ";
    holding += signal->name();
  }
  if (!set_present(m_state, !holding.empty(), m_clock())) return;
  // With the user's switch off, presence is followed but changes nothing, so nothing is said of it.
  if (m_state.enabled) {
    if (m_state.present)
      m_console.out("Present without input: " + holding);
    else
      m_console.out("Present without input no more; idle time counts from now");
  }
  changed();
}

void PresenceMonitor::changed() {
  for (auto& callback : m_callbacks) callback(m_state);
}

}  // namespace hoonk
