// Whether the window with focus is full screen on an X11 desktop (a film, a presentation, a game), by the
// window manager's own account (EWMH): the window the root's _NET_ACTIVE_WINDOW names has
// _NET_WM_STATE_FULLSCREEN in its _NET_WM_STATE, and not _NET_WM_STATE_HIDDEN (minimized). Our own windows
// never count. Its reason names the application, so that the page shows it and the ignore list can overrule
// it: the GtkApplication id a GTK window carries (_GTK_APPLICATION_ID), else the class part of its WM_CLASS
// (what a desktop entry's StartupWMClass matches), each read with the state when the focus moves.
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
  // The name people know an app id by (its desktop entry's), or empty; asked once each time it is named.
  using AppName = std::function<std::string(const std::string& app_id)>;

  // display_name as in DISPLAY. Fails when it is empty or the server cannot be reached.
  static Result<std::unique_ptr<X11FullscreenWatch>> create(const std::string& display_name, OwnWindow own,
                                                            AppName app_name = {});
  ~X11FullscreenWatch() override;

  std::string_view name() const override { return kName; }
  bool active() const override { return m_full_screen; }
  void watch(std::function<void()> changed) override { m_changed = std::move(changed); }
  std::vector<PresenceReason> reasons() const override;

 private:
  struct Connection;
  X11FullscreenWatch(std::unique_ptr<Connection> connection, OwnWindow own, AppName app_name);

  // A request whose answer is still to come, in the order they went out (the order answers come back in).
  struct Pending {
    enum Kind { ActiveWindow, Select, State, GtkAppId, Class } kind;
    unsigned sequence;
    std::uint32_t window;  // all but ActiveWindow: the window asked about
  };
  // The most states a window's _NET_WM_STATE is read with.
  static constexpr std::uint32_t kMaxStates = 64;
  // The most 32-bit units a window's names are read with: longer ones are cut.
  static constexpr std::uint32_t kMaxNameItems = 64;

  static int on_readable(int fd, unsigned condition, void* self);
  static std::vector<std::uint32_t> items(void* property_reply, std::uint32_t type);
  static std::string text(void* property_reply, std::uint32_t type);
  // Handles every answer and event already read or waiting on the socket; false once the connection is
  // broken.
  bool drain();
  void answer(const Pending& asked, void* reply, bool failed);
  void handle_event(void* event);
  void ask_active_window();
  void ask_state();
  void ask_names();
  void on_active_window(void* property_reply);
  void on_state(std::uint32_t window, void* property_reply);
  void on_class(void* property_reply);
  void settle(bool full_screen);

  std::unique_ptr<Connection> m_connection;
  std::deque<Pending> m_pending;
  OwnWindow m_own;
  AppName m_app_name;
  std::function<void()> m_changed;
  std::uint32_t m_active = 0;  // the window _NET_ACTIVE_WINDOW names, 0 for none
  bool m_full_screen = false;
  std::string m_gtk_app_id;  // the active window's, as last read
  std::string m_named;       // the active window's app id, as last read: told once its state is
  std::string m_app_id;      // of the full-screen window that holds the user
  std::string m_app_title;   // its name for people, where its desktop entry gives one
  unsigned m_source = 0;     // the main loop's watch on the connection
};

}  // namespace hoonk::linux
