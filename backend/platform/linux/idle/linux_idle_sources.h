// The Linux list of idle sources, in the order they are tried. On a Wayland session the compositor's own
// protocols come first (XWayland only sees input given to X clients); on X11 the X server knows best.
//
// Threads: build the list and run its factories on the GTK main thread.
#pragma once

#include <string>
#include <vector>

#include "commands/idle_chain.h"

namespace hoonk {

// The parts of the environment that decide which sources to try and where they connect.
struct LinuxIdleEnvironment {
  std::string wayland_display;      // WAYLAND_DISPLAY; empty on an X11 session
  std::string x11_display;          // DISPLAY (XWayland's on a Wayland session)
  std::string session_bus_address;  // DBUS_SESSION_BUS_ADDRESS; empty lets GLib find the session bus

  static LinuxIdleEnvironment from_process();
};

// With WAYLAND_DISPLAY: ext-idle-notify-v1, org_kde_kwin_idle (older wlroots compositors such as Sway 1.7),
// Mutter over D-Bus, X11 (XWayland). Otherwise: X11, Mutter.
std::vector<IdleSourceCandidate> linux_idle_sources(const LinuxIdleEnvironment& environment);

}  // namespace hoonk
