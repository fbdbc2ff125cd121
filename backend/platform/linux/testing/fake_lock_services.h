// Stand-ins for what tells a session's lock on a real D-Bus bus: logind (org.freedesktop.login1, its
// manager and one session object with LockedHint) and a screen saver of the session bus (GetActive and
// ActiveChanged). Each emits the change the real service emits when the test changes its state.
//
// Threads: calls are served on the stand-in's own thread; its methods may be called from any other thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/linux/presence/session_lock_watch.h"
#include "platform/linux/testing/fake_bus_service.h"

namespace hoonk::testing {

class FakeLogind {
 public:
  static constexpr const char* kSessionPath = "/org/freedesktop/login1/session/_37";

  // `pid` is the one process logind places in the session (GetSessionByPID); the session's id is "7", and
  // GetSession("auto") finds it only when `auto_finds_it`.
  static Result<std::unique_ptr<FakeLogind>> start(const std::string& bus_address, std::uint32_t pid,
                                                   bool locked = false, bool auto_finds_it = false);
  ~FakeLogind();

  // Sets LockedHint and emits PropertiesChanged for it, as logind does.
  Result<void> set_locked(bool locked);
  // Questions from now on are never answered (a hung service) until the stand-in goes.
  void hang() { m_hung = true; }
  int calls() const { return m_calls; }

 private:
  FakeLogind() = default;
  void on_call(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);

  std::uint32_t m_pid = 0;
  bool m_auto_finds_it = false;
  std::atomic<bool> m_locked{false};
  std::atomic<bool> m_hung{false};
  std::atomic<int> m_calls{0};
  std::unique_ptr<FakeBusService> m_bus;  // last: its thread ends before the fields it reads go
};

class FakeScreenSaver {
 public:
  static Result<std::unique_ptr<FakeScreenSaver>> start(const std::string& bus_address,
                                                        linux::ScreenSaverService service,
                                                        bool active = false);
  ~FakeScreenSaver();

  // Sets the state and emits ActiveChanged.
  Result<void> set_active(bool active);
  void hang() { m_hung = true; }
  int calls() const { return m_calls; }

 private:
  FakeScreenSaver() = default;

  linux::ScreenSaverService m_service;
  std::atomic<bool> m_active{false};
  std::atomic<bool> m_hung{false};
  std::atomic<int> m_calls{0};
  std::unique_ptr<FakeBusService> m_bus;
};

}  // namespace hoonk::testing
