// The running instance as other programs of the session control it. The page is the authority on pausing:
// a pause or resume asked for here reaches the page as the message `pause` {until} or `resume`, and is done
// once the page says so through set_state (set_page_state below), which also brings the rest of what Hoonk
// is doing; the settings give the threshold before the page has spoken. Main thread.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/control.h"

namespace hoonk {

// The page's messages for a pause or a resume asked for from outside.
inline constexpr const char* kPauseMessage = "pause";
inline constexpr const char* kResumeMessage = "resume";

class InstanceControl final : public ControlTarget {
 public:
  struct Actions {
    std::function<void(const std::string& name, const nlohmann::json& payload)> tell_page;
    std::function<std::uint64_t()> idle_seconds;
    std::function<void()> show;
    std::function<void()> quit;
    // Unix ms, for the words of a time ("outside working hours until Mon 09:00"); the system clock when empty.
    std::function<std::int64_t()> now;
  };
  InstanceControl(Actions actions, ControlState initial);

  // What the instance learns: the page's state (its pause, why it is quiet, its alarms; `quiet_reason` is
  // worded here, in the user's language), the threshold.
  void set_page_state(const ControlState& state);
  void set_threshold(std::int64_t seconds);

  ControlState state() const override { return m_state; }
  std::uint64_t idle_seconds() override { return m_actions.idle_seconds(); }
  void on_change(ChangeListener listener) override { m_listeners.push_back(std::move(listener)); }
  Ticket pause_until(std::int64_t until, Done done) override;
  Ticket resume(Done done) override;
  void cancel(Ticket ticket) override;
  void show() override { m_actions.show(); }
  void quit() override { m_actions.quit(); }

 private:
  struct Request {
    Ticket ticket;
    bool pause;
    std::int64_t until;
    Done done;
  };
  bool fulfils(const Request& request) const;
  Ticket ask(Request request, const std::string& message, const nlohmann::json& payload);
  void change(ControlState next);

  Actions m_actions;
  ControlState m_state;
  std::vector<ChangeListener> m_listeners;
  std::vector<Request> m_waiting;
  Ticket m_next_ticket = 1;
};

}  // namespace hoonk
