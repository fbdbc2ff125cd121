// The running instance's side of the control interface (control_interface.h): exports it on the session bus
// and carries each call to a ControlTarget, for callers of the owner's user only. Who a caller is comes from
// the bus (GetConnectionUnixUser), asked for each call and kept for none. A caller that did not wait for its
// answer (dbus-send without --print-reply, as key bindings send) may have left before the bus is asked, and
// then the bus can no longer say: such a call is carried out where the bus itself is the owner's, since a
// session bus lets only its own user connect, and refused elsewhere.
// Main thread.
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/control.h"

namespace hoonk::linux {

class ControlService {
 public:
  // How long a pause or resume waits for the instance to do it.
  static constexpr std::chrono::milliseconds kDoneTimeout{10000};

  // Exports the interface of `identifier` at `object_path` on `bus` for `owner` (by default this process's
  // user). `target` must outlive the service.
  static Result<std::unique_ptr<ControlService>> create(GDBusConnection* bus, const std::string& identifier,
                                                        const std::string& object_path, ControlTarget& target,
                                                        uid_t owner,
                                                        std::chrono::milliseconds done_timeout = kDoneTimeout);
  ~ControlService();
  ControlService(const ControlService&) = delete;
  ControlService& operator=(const ControlService&) = delete;

 private:
  struct Wait;
  ControlService(GDBusConnection* bus, std::string interface, std::string path, ControlTarget& target,
                 uid_t owner, std::chrono::milliseconds done_timeout);

  static void on_method_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                             GVariant*, GDBusMethodInvocation* invocation, gpointer self);
  void check_caller(const std::string& sender, GDBusMethodInvocation* invocation);
  void check_gone_caller(GDBusMethodInvocation* invocation);
  void caller_known(GDBusMethodInvocation* invocation, bool allowed);
  void handle(GDBusMethodInvocation* invocation);
  void handle_properties(GDBusMethodInvocation* invocation);
  void wait_for(GDBusMethodInvocation* invocation, bool pause, std::int64_t until_ms);
  void emit_changes(const ControlState& before, const ControlState& now);
  GVariant* property(const std::string& name);

  GDBusConnection* m_bus;  // a reference of our own
  std::string m_interface;
  std::string m_path;
  ControlTarget& m_target;
  uid_t m_owner;
  std::chrono::milliseconds m_done_timeout;
  GDBusNodeInfo* m_node = nullptr;
  guint m_registration = 0;
  GCancellable* m_cancellable;
  // Calls waiting for the bus to say who sent them.
  std::set<GDBusMethodInvocation*> m_checking;
  // Whether the bus runs as the owner's user, once a caller that left made it matter; a bus keeps its user.
  std::optional<bool> m_bus_is_owners;
  std::vector<GDBusMethodInvocation*> m_waiting_for_bus;
  std::set<std::shared_ptr<Wait>> m_waits;
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace hoonk::linux
