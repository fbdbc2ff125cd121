// A stand-in for a desktop's inhibitor service (GNOME's session manager, KDE's power management policy
// agent) on a real D-Bus bus: it answers the service's "is this inhibited?" method from the kinds of
// inhibition the test set, and emits the service's change signal whenever the test changes them.
//
// Threads: calls are served on the stand-in's own thread; its methods may be called from any other thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/linux/presence/dbus_inhibitor_watch.h"
#include "platform/linux/testing/fake_bus_service.h"

namespace hoonk::testing {

class FakeInhibitorService {
 public:
  struct Kind {
    linux::InhibitorService service;
    std::string change_signal;  // e.g. "InhibitorAdded"
    std::string signal_body;    // its arguments in GVariant text form
  };
  static Kind gnome_session();
  static Kind kde_policy_agent();

  static Result<std::unique_ptr<FakeInhibitorService>> start(const std::string& bus_address, Kind kind,
                                                             std::uint32_t inhibited = 0);
  ~FakeInhibitorService();

  // Sets the kinds of inhibition held and emits the change signal.
  Result<void> set_inhibited(std::uint32_t flags);
  // Emits another signal of the service's interface, its arguments in GVariant text form.
  Result<void> emit(const std::string& signal, const std::string& body);
  // Questions from now on are never answered (a hung service) until the stand-in goes.
  void hang() { m_hung = true; }
  int calls() const { return m_calls; }

 private:
  FakeInhibitorService() = default;
  void on_call(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);

  Kind m_kind;
  std::atomic<std::uint32_t> m_inhibited{0};
  std::atomic<bool> m_hung{false};
  std::atomic<int> m_calls{0};
  // Last, so that the service thread ends before the fields it reads go.
  std::unique_ptr<FakeBusService> m_bus;
};

}  // namespace hoonk::testing
