/*
 * Expires old reload times before counting, and records a reload only once it is allowed.
 */
#include "shell/reload_budget.h"

namespace hoonk {

bool ReloadBudget::take(Clock::time_point now) {
  while (!m_reloads.empty() && now - m_reloads.front() >= m_window) m_reloads.pop_front();
  if (m_reloads.size() >= m_limit) return false;
  m_reloads.push_back(now);
  return true;
}

}  // namespace hoonk
