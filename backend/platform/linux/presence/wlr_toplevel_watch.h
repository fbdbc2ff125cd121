// Whether the window with focus is full screen on a wlroots compositor (Sway, Hyprland, labwc, Wayfire, river
// and others), by the compositor's own account: its foreign-toplevel list (zwlr_foreign_toplevel_manager_v1)
// tells of every toplevel's app id and states, and the activated one with `fullscreen` and not `minimized`
// holds the user, as on X11. Our own windows (our app id) never count.
//
// The compositor sends each change as it happens; nothing is asked again. The watch has a Wayland connection
// of its own, read from the GLib main loop when it has something to say. Only create() waits for the
// compositor (a round trip with a deadline); after it, nothing blocks.
//
// Threads: the GTK main thread, whose main context must run for changes to arrive.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "commands/presence_monitor.h"

namespace hoonk::linux {

class WlrToplevelWatch final : public PresenceSignal {
 public:
  static constexpr std::string_view kName = "a full-screen window has focus (wlroots foreign toplevels)";
  static constexpr char kManager[] = "zwlr_foreign_toplevel_manager_v1";
  // Whether an app id is this process's own.
  using OwnApp = std::function<bool(const std::string& app_id)>;
  // The name people know an app id by (its desktop entry's), or empty; asked once each time it has focus.
  using AppName = std::function<std::string(const std::string& app_id)>;

  // display_name as in WAYLAND_DISPLAY. Fails when it is empty, the compositor cannot be reached, or it does
  // not offer kManager (the text then names the compositor).
  static Result<std::unique_ptr<WlrToplevelWatch>> create(const std::string& display_name, OwnApp own,
                                                          AppName app_name = {});
  ~WlrToplevelWatch() override;
  WlrToplevelWatch(const WlrToplevelWatch&) = delete;
  WlrToplevelWatch& operator=(const WlrToplevelWatch&) = delete;

  std::string_view name() const override { return kName; }
  bool active() const override { return m_holding; }
  void watch(std::function<void()> changed) override { m_changed = std::move(changed); }
  std::vector<PresenceReason> reasons() const override;

  // For the protocol's listeners (the .cc).
  struct Toplevel;
  void settle();
  void forget(Toplevel* toplevel);
  void add(Toplevel* toplevel);

 private:
  struct Connection;
  WlrToplevelWatch(std::unique_ptr<Connection> connection, OwnApp own, AppName app_name);
  static int on_readable(int fd, unsigned condition, void* self);
  bool pump();
  void lost();

  std::unique_ptr<Connection> m_connection;
  std::list<std::unique_ptr<Toplevel>> m_toplevels;
  OwnApp m_own;
  AppName m_app_name;
  std::function<void()> m_changed;
  bool m_holding = false;
  std::string m_app_id;     // of the full-screen window that holds the user
  std::string m_app_title;  // its name for people, where its desktop entry gives one
  unsigned m_source = 0;    // the main loop's watch on the connection
};

// The program behind a Wayland display ("sway", "kwin_wayland", "gnome-shell"), from the peer of its socket,
// or empty where it cannot be told. Connects and disconnects at once.
std::string wayland_compositor_program(const std::string& display_name);

}  // namespace hoonk::linux
