// One instance per user session on D-Bus: the first start owns the well-known name of the application's
// identifier and answers Activate on an object of its own; a later start finds the name taken, calls Activate
// (or not, for a quiet handover) and ends. Main thread.
#pragma once

#include <gio/gio.h>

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
  // null); with Handover::Show the owner's Activate was called and answered.
  struct Claim {
    InstanceRole role;
    std::unique_ptr<SessionInstance> instance;  // Primary only
  };
  static Result<Claim> claim(GDBusConnection* bus, const std::string& identifier, Handover handover,
                             std::function<void()> activated);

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
