// How often a page whose process died may be loaded again: at most `limit` reloads within any `window` of
// time. A process that dies at once on every load would otherwise be restarted forever, burning a core.
// GUI-free; one thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace hoonk {

class ReloadBudget {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::size_t kLimit = 3;
  static constexpr std::chrono::seconds kWindow{60};

  explicit ReloadBudget(std::size_t limit = kLimit, Clock::duration window = kWindow)
      : m_limit(limit), m_window(window) {}

  // Whether a reload at `now` stays within the budget; one that does is counted.
  bool take(Clock::time_point now);

 private:
  std::size_t m_limit;
  Clock::duration m_window;
  std::deque<Clock::time_point> m_reloads;  // the ones still inside the window, oldest first
};

}  // namespace hoonk
