/*
 * Holds the last known state of the instance and settles pause and resume requests against it. A
 * request the state already meets is answered at once; otherwise it is queued and the page is
 * told. A later page report updates the state, goes to the listeners, and only then answers the
 * queued requests it fulfils.
 */
#include "remote/instance_control.h"

#include <algorithm>
#include <chrono>

#include "remote/status_text.h"

namespace hoonk {

InstanceControl::InstanceControl(Actions actions, ControlState initial)
    : m_actions(std::move(actions)), m_state(std::move(initial)) {}

void InstanceControl::set_page_state(const ControlState& state) {
  ControlState next = state;
  // An end left on an unpaused state would make it differ from the same state without one, and
  // listeners would hear a change that is none.
  if (!next.paused) next.paused_until.reset();
  // The settings' threshold holds until the page gives one.
  if (next.threshold <= 0) next.threshold = m_state.threshold;
  const std::int64_t now = m_actions.now ? m_actions.now()
                                         : std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count();
  next.quiet_reason = reason_phrase(next.reason, now);
  change(std::move(next));
  // Whatever the page says may be the answer a request waits for, even when nothing changed.
  std::vector<Request> done;
  // Fulfilled requests leave the queue before any callback runs, so a callback may make or cancel
  // requests without disturbing the erase.
  std::erase_if(m_waiting, [&](Request& request) {
    if (!fulfils(request)) return false;
    done.push_back(std::move(request));
    return true;
  });
  for (auto& request : done) request.done({});
}

void InstanceControl::set_threshold(std::int64_t seconds) {
  ControlState next = m_state;
  next.threshold = seconds;
  change(std::move(next));
}

ControlTarget::Ticket InstanceControl::pause_until(std::int64_t until, Done done) {
  return ask(Request{0, true, until, std::move(done)}, kPauseMessage, {{"until", until}});
}

ControlTarget::Ticket InstanceControl::resume(Done done) {
  return ask(Request{0, false, 0, std::move(done)}, kResumeMessage, nlohmann::json::object());
}

void InstanceControl::cancel(Ticket ticket) {
  std::erase_if(m_waiting, [ticket](const Request& request) { return request.ticket == ticket; });
}

bool InstanceControl::fulfils(const Request& request) const {
  if (!request.pause) return !m_state.paused;
  // The end must match exactly; a pause with another end, or with none, leaves the request
  // waiting.
  return m_state.paused && m_state.paused_until == request.until;
}

ControlTarget::Ticket InstanceControl::ask(Request request, const std::string& message,
                                           const nlohmann::json& payload) {
  request.ticket = m_next_ticket++;
  const Ticket ticket = request.ticket;
  // The page says nothing when asked for what it already does: answer at once.
  if (fulfils(request)) {
    // The callback runs before the caller has its ticket.
    request.done({});
    return ticket;
  }
  // Queued before the page is told, so a page that reports back during the call finds the request
  // waiting.
  m_waiting.push_back(std::move(request));
  m_actions.tell_page(message, payload);
  return ticket;
}

void InstanceControl::change(ControlState next) {
  if (next == m_state) return;
  const ControlState before = std::exchange(m_state, std::move(next));
  for (auto& listener : m_listeners) listener(before, m_state);
}

}  // namespace hoonk
