/*
 * Reduces what Mutter reports to one latest-input time and subtracts it from the caller's clock
 * when read. Good answers and both watches feed that time; a failed or stale answer turns the
 * reading into an error, and an open active stretch holds it at zero.
 */
#include "platform/linux/idle/mutter_idle_tracker.h"

#include <algorithm>

namespace hoonk {

namespace {

long long whole_ms(std::chrono::nanoseconds d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

}  // namespace

void MutterIdleTracker::saw_input_at(Clock::time_point input) {
  // Only moves forward: after an idle watch at t gives t - 1 s, a late answer pointing to t - 19.9
  // s changes nothing.
  m_last_input = m_last_input ? std::max(*m_last_input, input) : input;
}

void MutterIdleTracker::answered(Result<std::chrono::nanoseconds> idle, Clock::time_point sent,
                                 Clock::time_point at) {
  m_answered = true;
  m_answer_at = at;
  if (idle && (idle.value() < std::chrono::nanoseconds::zero() || idle.value() > kMaxIdle))
    idle = make_error("Mutter answered an impossible idle time of " + std::to_string(whole_ms(idle.value())) +
                      " ms");
  // A failure leaves the last input and the active stretch alone, so the next good answer builds
  // on them.
  if (!idle) {
    m_failure = idle.error();
    return;
  }
  m_failure.clear();
  // Bounded by kMaxIdle, so this cannot overflow.
  saw_input_at(at - idle.value());
  // A call sent before the signal may carry a count from before that input, so it cannot end the
  // stretch.
  if (m_active_since && sent > *m_active_since && idle.value() >= kIdleWatch) m_active_since.reset();
}

void MutterIdleTracker::user_active(Clock::time_point at) {
  m_active_since = at;
  saw_input_at(at);
}

void MutterIdleTracker::idled(Clock::time_point at) {
  m_active_since.reset();
  saw_input_at(at - kIdleWatch);
}

void MutterIdleTracker::forget() { *this = MutterIdleTracker(); }

Result<std::chrono::nanoseconds> MutterIdleTracker::idle_time(Clock::time_point now) const {
  if (!m_answered) return make_error("Mutter has not answered yet");
  if (!m_failure.empty()) return make_error(m_failure);
  // The age is checked before anything is added to it.
  const auto age = now - m_answer_at;
  if (age > kMaxAnswerAge)
    return make_error("Mutter's last answer is " + std::to_string(whole_ms(age)) + " ms old");
  if (m_active_since || !m_last_input || now <= *m_last_input) return std::chrono::nanoseconds::zero();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now - *m_last_input);
}

}  // namespace hoonk
