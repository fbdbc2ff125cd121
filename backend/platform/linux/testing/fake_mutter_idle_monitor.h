// A stand-in for Mutter's idle monitor on a real D-Bus bus: it owns org.gnome.Mutter.IdleMonitor and, at
// /org/gnome/Mutter/IdleMonitor/Core, answers GetIdletime with whatever the test set and keeps idle and
// user-active watches the way Mutter does (WatchFired sent to the watch's owner only; a user-active watch is
// gone once fired; an idle watch fires once per idle stretch). Destroying it releases the name and leaves the
// bus, as a gnome-shell that quits would. The real Mutter is tested end to end; this one plays what it cannot
// be made to do: hang, send nonsense, go away and come back.
//
// Threads: it serves calls on its own thread with its own main context; its other methods may be called from
// any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/linux/testing/fake_bus_service.h"

namespace hoonk::testing {

class FakeMutterIdleMonitor {
 public:
  enum class Reply {
    Milliseconds,  // "(t)" with the value set by set_idle_ms
    WrongType,     // GetIdletime answers "(u)": what a broken or impostor service might send
    Never,         // keeps every call waiting (a hung compositor) until the monitor is destroyed
  };

  // Connects to the bus at bus_address and returns once the name is owned.
  static Result<std::unique_ptr<FakeMutterIdleMonitor>> start(const std::string& bus_address,
                                                              std::uint64_t idle_ms = 0);
  ~FakeMutterIdleMonitor();

  void set_idle_ms(std::uint64_t ms) { m_idle_ms = ms; }
  void set_reply(Reply reply) { m_reply = reply; }
  // GetIdletime calls so far.
  int calls() const { return m_calls; }

  // Input on the seat: the count restarts from 0 and every user-active watch fires and is gone.
  void input();
  // The count reaches `ms`: every idle watch of that interval or less that has not fired since the last
  // input fires.
  void go_idle(std::uint64_t ms);
  // Watches held now: user-active ones, and all of them.
  int user_active_watches();
  int watches();

 private:
  struct Watch {
    std::uint32_t id;
    std::uint64_t interval_ms;  // 0: a user-active watch
    std::string owner;
    bool fired = false;
  };

  FakeMutterIdleMonitor() = default;
  void on_call(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);
  void fire(const std::vector<Watch>& watches);

  std::atomic<std::uint64_t> m_idle_ms{0};
  std::atomic<Reply> m_reply{Reply::Milliseconds};
  std::atomic<int> m_calls{0};
  std::mutex m_mutex;  // guards the two below
  std::vector<Watch> m_watches;
  std::uint32_t m_next_id = 1;
  // Last, so that the service thread ends before the fields it reads go.
  std::unique_ptr<FakeBusService> m_bus;
};

}  // namespace hoonk::testing
