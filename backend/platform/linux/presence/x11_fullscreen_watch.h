// Whether the window with focus is full screen on an X11 desktop (a film, a presentation, a game), by the
// window manager's own account (EWMH): the window the root's _NET_ACTIVE_WINDOW names has
// _NET_WM_STATE_FULLSCREEN in its _NET_WM_STATE, and not _NET_WM_STATE_HIDDEN (minimized). Our own windows
// never count.
//
// It reads the two properties once, then only again when the X server reports that one of them changed
// (PropertyNotify on the root and on the active window): nothing is asked while nothing changes. The watch
// has an X connection of its own (XCB, so that an error on it is a reply to handle, not a process-wide Xlib
// handler to fight GDK over), served from the GLib main loop. Only create() waits for the server; after it,
// requests go out and their answers are taken when the connection has them, so a busy or stopped X server
// never holds the main loop.
//
// Threads: the GTK main thread, whose main context must run for changes to arrive.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "commands/presence_monitor.h"

namespace hoonk::linux {

class X11FullscreenWatch final : public PresenceSignal {
 public:
  static constexpr std::string_view kName = "a full-screen window has focus (X11)";
  // Whether an X window id is one of this process's windows.
  using OwnWindow = std::function<bool(std::uint32_t window)>;

  // display_name as in DISPLAY. Fails when it is empty or the server cannot be reached.
  static Result<std::unique_ptr<X11FullscreenWatch>> create(const std::string& display_name, OwnWindow own);
  ~X11FullscreenWatch() override;

  std::string_view name() const override { return kName; }
  bool active() const override { return m_full_screen; }
  void watch(std::function<void()> changed) override { m_changed = std::move(changed); }

 private:
  struct Connection;
  X11FullscreenWatch(std::unique_ptr<Connection> connection, OwnWindow own);

  // A request whose answer is still to come, in the order they went out (the order answers come back in).
  struct Pending {
    enum Kind { ActiveWindow, Select, State } kind;
    unsigned sequence;
    std::uint32_t window;  // Select and State: the window asked about
  };
  // The most states a window's _NET_WM_STATE is read with.
  static constexpr std::uint32_t kMaxStates = 64;

  static int on_readable(int fd, unsigned condition, void* self);
  static std::vector<std::uint32_t> items(void* property_reply, std::uint32_t type);
  // Handles every answer and event already read or waiting on the socket; false once the connection is
  // broken.
  bool drain();
  void answer(const Pending& asked, void* reply, bool failed);
  void handle_event(void* event);
  void ask_active_window();
  void ask_state();
  void on_active_window(void* property_reply);
  void on_state(std::uint32_t window, void* property_reply);
  void settle(bool full_screen);

  std::unique_ptr<Connection> m_connection;
  std::deque<Pending> m_pending;
  OwnWindow m_own;
  std::function<void()> m_changed;
  std::uint32_t m_active = 0;  // the window _NET_ACTIVE_WINDOW names, 0 for none
  bool m_full_screen = false;
  unsigned m_source = 0;  // the main loop's watch on the connection
};

}  // namespace hoonk::linux
