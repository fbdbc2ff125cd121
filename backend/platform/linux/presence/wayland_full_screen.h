// Which watch of full-screen windows a Wayland session gets: wlroots' foreign-toplevel list where the
// compositor offers it (Sway, Hyprland, labwc, Wayfire, river...), else our script inside KWin on KDE Plasma,
// else none, said in the start-up line with the compositor's name (GNOME's Mutter shows no application the
// windows of others; idle inhibitors, which players and presentation tools take, still count there).
//
// Threads: the GTK main thread, at start-up.
#pragma once

#include <memory>
#include <string>

#include "base/console.h"
#include "commands/presence_monitor.h"

namespace hoonk::linux {

struct WaylandSession {
  std::string display;      // WAYLAND_DISPLAY; empty outside a Wayland session
  std::string bus_address;  // the session bus
  std::string runtime_dir;  // the user's runtime folder
  std::string desktop;      // XDG_CURRENT_DESKTOP, for a compositor whose program cannot be told
};

// The name people know an application by: its desktop entry's, where one is installed for the id; else empty.
std::string desktop_name_of(const std::string& app_id);

// Null outside a Wayland session and where the compositor cannot be reached (said on `console`'s standard
// error).
std::unique_ptr<PresenceSignal> wayland_full_screen_watch(const WaylandSession& session,
                                                          std::shared_ptr<Console> console);

}  // namespace hoonk::linux
