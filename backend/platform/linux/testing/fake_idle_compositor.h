// A stand-in Wayland compositor for tests: a real libwayland-server display on its own socket that offers a
// wl_seat (with no devices), ext_idle_notifier_v1 and, if asked, KDE's older org_kde_kwin_idle, and sends
// idle / resumed on every notification of either when the test says so. It has no input of its own; the
// test plays the user (or a client simulates activity through org_kde_kwin_idle).
//
// Threads: the compositor runs on its own thread; its methods may be called from any other thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace hoonk::testing {

class FakeIdleCompositor {
 public:
  struct Options {
    bool offer_seat = true;
    bool offer_idle_notifier = true;
    bool offer_kde_idle = false;
    std::uint32_t idle_notifier_version = 1;  // 2 offers input-idle notifications
  };

  static Result<std::unique_ptr<FakeIdleCompositor>> start(Options options);
  static Result<std::unique_ptr<FakeIdleCompositor>> start() { return start(Options{}); }
  ~FakeIdleCompositor();  // closes every client connection

  // Absolute path of the socket, usable as WAYLAND_DISPLAY.
  const std::string& socket_path() const { return m_socket_path; }

  // Marks every live notification idle (sending `idled` to those not idle yet; under an inhibitor only those of
  // input alone), or active again (sending
  // `resumed` to those that were idle), like a compositor whose timer ran out or that saw input. Returns once
  // the events are written to the clients' sockets.
  void go_idle();
  void resume();
  // An application holds an idle inhibitor: go_idle() then only reaches input-idle notifications.
  void set_inhibited(bool inhibited);

  // The timeouts (ms) of the notifications clients hold now (of both protocols), in creation order.
  std::vector<std::uint32_t> notification_timeouts();

 private:
  struct Server;
  FakeIdleCompositor() = default;
  std::unique_ptr<Server> m_server;
  std::string m_socket_path;
};

}  // namespace hoonk::testing
