// A stand-in wlroots compositor for tests: a real libwayland-server display on its own socket that offers
// zwlr_foreign_toplevel_manager_v1 (or not, if asked) and tells every client of the toplevels the test opens,
// changes and closes, each change a group of events ended by `done`, as wlroots sends them.
//
// Threads: the compositor runs on its own thread; its methods may be called from any other thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"

namespace hoonk::testing {

class FakeToplevelCompositor {
 public:
  // zwlr_foreign_toplevel_handle_v1's states.
  enum State : std::uint32_t { Maximized = 0, Minimized = 1, Activated = 2, FullScreen = 3 };

  static Result<std::unique_ptr<FakeToplevelCompositor>> start(bool offer_manager = true);
  ~FakeToplevelCompositor();  // closes every client connection

  // Absolute path of the socket, usable as WAYLAND_DISPLAY.
  const std::string& socket_path() const { return m_socket_path; }

  // A new toplevel with its app id and states; gives its number. Returns once the events are written.
  int open(const std::string& app_id, std::vector<std::uint32_t> states);
  // New states for toplevel `id`; without `done` the group is left open (a later set() or done() ends it).
  void set(int id, std::vector<std::uint32_t> states, bool done = true);
  void done(int id);
  // The toplevel closes.
  void close(int id);

 private:
  struct Server;
  FakeToplevelCompositor() = default;
  std::unique_ptr<Server> m_server;
  std::string m_socket_path;
};

}  // namespace hoonk::testing
