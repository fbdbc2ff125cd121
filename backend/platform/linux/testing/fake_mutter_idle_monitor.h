// A stand-in for Mutter's idle monitor on a real D-Bus bus: it owns org.gnome.Mutter.IdleMonitor and answers
// GetIdletime at /org/gnome/Mutter/IdleMonitor/Core with whatever the test set. Destroying it releases the
// name and leaves the bus, as a gnome-shell that quits would.
//
// Threads: it serves calls on its own thread with its own main context; its setters may be called from any
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/linux/testing/fake_bus_service.h"

namespace hoonk::testing {

class FakeMutterIdleMonitor {
 public:
  enum class Reply {
    Milliseconds,  // "(t)" with the value set by set_idle_ms
    WrongType,     // "(u)": what a broken or impostor service might send
    Never,         // keeps the call waiting (a hung compositor) until the monitor is destroyed
  };

  // Connects to the bus at bus_address and returns once the name is owned.
  static Result<std::unique_ptr<FakeMutterIdleMonitor>> start(const std::string& bus_address,
                                                              std::uint64_t idle_ms = 0);
  ~FakeMutterIdleMonitor();

  void set_idle_ms(std::uint64_t ms) { m_idle_ms = ms; }
  void set_reply(Reply reply) { m_reply = reply; }
  int calls() const { return m_calls; }

 private:
  FakeMutterIdleMonitor() = default;
  void on_call(const std::string& method, GDBusMethodInvocation* invocation);

  std::atomic<std::uint64_t> m_idle_ms{0};
  std::atomic<Reply> m_reply{Reply::Milliseconds};
  std::atomic<int> m_calls{0};
  // Last, so that the service thread ends before the fields it reads go.
  std::unique_ptr<FakeBusService> m_bus;
};

}  // namespace hoonk::testing
