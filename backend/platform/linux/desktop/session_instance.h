// One instance per user session on D-Bus: the first start owns the well-known name of the application's
// identifier and answers Activate on an object of its own; a later start finds the name taken, calls Activate
// (or not, for a quiet handover) and ends, whether the call is answered or not. Main thread.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "shell/platform.h"

namespace hoonk::linux {

class SessionInstance {
 public:
  // The D-Bus interface and object path of `identifier` ("io.github.hoonk.Hoonk" ->
  // "/io/github/hoonk/Hoonk").
  static std::string object_path(const std::string& identifier);

  // Claims `identifier` on `bus`. Primary: the returned object holds the name and the object for as long as
  // it lives, and runs `activated` for each Activate. Secondary: nothing is held (the result's instance is
  // null); with Handover::Show the owner's Activate was called and answered. Unanswered: the owner's Activate
  // was called and got no answer within `answer_timeout` (or an error). An owner that leaves the bus between
  // the two steps lets this start claim the name after all.
  struct Claim {
    InstanceRole role;
    std::unique_ptr<SessionInstance> instance;  // Primary only
    std::string unanswered;                     // Unanswered only: what the call got instead
  };
  static constexpr std::chrono::milliseconds kAnswerTimeout{10000};
  static Result<Claim> claim(GDBusConnection* bus, const std::string& identifier, Handover handover,
                             std::function<void()> activated,
                             std::chrono::milliseconds answer_timeout = kAnswerTimeout);

  ~SessionInstance();
  SessionInstance(const SessionInstance&) = delete;
  SessionInstance& operator=(const SessionInstance&) = delete;

 private:
  SessionInstance(GDBusConnection* bus, std::function<void()> activated);

  GDBusConnection* m_bus;  // a reference of our own
  std::function<void()> m_activated;
  guint m_registration = 0;
  GDBusNodeInfo* m_node = nullptr;
};

}  // namespace hoonk::linux
