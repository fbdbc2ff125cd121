// The Linux definition of platform_presence_signals(): a full-screen window with focus where there is an X
// server (an X11 session, or XWayland's X clients on a Wayland one) and on a Wayland session where the
// compositor tells (wayland_full_screen.h), and the session services' idle
// inhibitors on the session bus, and the session's lock (logind on the system bus, the session bus's screen
// savers), and a call (an application recording from a microphone, as the sound server tells it), and the
// desktop's Do Not Disturb (GNOME, KDE Plasma, XFCE). On a Wayland session with ext-idle-notify the
// compositor already reports no idleness under an inhibitor; asking the session services as well only says
// the same thing twice.
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>

#include "commands/presence_platform.h"
#include "platform/linux/gobject_ptr.h"
#include "platform/linux/presence/dbus_inhibitor_watch.h"
#include "platform/linux/presence/do_not_disturb_watch.h"
#include "platform/linux/presence/pulse_call_watch.h"
#include "platform/linux/presence/session_lock_watch.h"
#include "platform/linux/presence/wayland_full_screen.h"
#include "platform/linux/presence/x11_fullscreen_watch.h"

namespace hoonk {

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Our windows are GDK's: an X id GDK knows on its X display is one of ours. Before GTK is up there are none.
bool is_own_x11_window(std::uint32_t window) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  return gdk_x11_window_lookup_for_display(GDK_X11_DISPLAY(display), window) != nullptr;
}

std::string session_bus_address() {
  std::string address = env("DBUS_SESSION_BUS_ADDRESS");
  if (!address.empty()) return address;
  // The login session's bus where the variable is not set (it is found the way GLib finds it).
  linux::GCharPtr found(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  return found ? found.get() : "";
}

std::string system_bus_address() {
  std::string address = env("DBUS_SYSTEM_BUS_ADDRESS");
  if (!address.empty()) return address;
  // The well-known socket; whether a bus listens there is found out in the background.
  linux::GCharPtr found(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
  return found ? found.get() : "";
}

// The full-screen watch of the X display, or none where there is no X display. The start-up line names what
// counts once, for the whole run: a watch that cannot start is tried twice more, a quarter of a second apart,
// before it is given up, and each failure says why on standard error.
std::unique_ptr<PresenceSignal> full_screen_watch(const std::string& display, Console& console) {
  if (display.empty()) return nullptr;
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    auto watch = linux::X11FullscreenWatch::create(display, &is_own_x11_window, &linux::desktop_name_of);
    if (watch) return std::move(watch).value();
    const bool last = attempt == kAttempts;
    console.err("Full-screen windows: " + watch.error() +
                (last ? "; a full-screen window does not count as presence" : "; trying again"));
    if (last) return nullptr;
    g_usleep(250 * 1000);
  }
}

}  // namespace

std::vector<std::unique_ptr<PresenceSignal>> platform_presence_signals() {
  std::vector<std::unique_ptr<PresenceSignal>> signals;
  auto console = std::make_shared<StdConsole>();
  if (auto full_screen = full_screen_watch(env("DISPLAY"), *console))
    signals.push_back(std::move(full_screen));
  if (auto wayland = linux::wayland_full_screen_watch({env("WAYLAND_DISPLAY"), session_bus_address(),
                                                       g_get_user_runtime_dir(), env("XDG_CURRENT_DESKTOP")},
                                                      console))
    signals.push_back(std::move(wayland));
  if (auto inhibitors = linux::DBusInhibitorWatch::create(
          session_bus_address(), {linux::gnome_session_inhibitors(), linux::kde_screen_inhibitors()}))
    signals.push_back(std::move(inhibitors).value());
  linux::SessionLockWatch::Options lock{system_bus_address(),
                                        session_bus_address(),
                                        static_cast<std::uint32_t>(::getpid()),
                                        env("XDG_SESSION_ID"),
                                        {linux::gnome_screen_saver(), linux::freedesktop_screen_saver()}};
  signals.push_back(std::make_unique<linux::SessionLockWatch>(std::move(lock), console));
  std::string pulse_runtime = env("PULSE_RUNTIME_PATH");
  if (pulse_runtime.empty() && !env("XDG_RUNTIME_DIR").empty())
    pulse_runtime = env("XDG_RUNTIME_DIR") + "/pulse";
  signals.push_back(std::make_unique<linux::PulseCallWatch>(env("PULSE_SERVER"), pulse_runtime, console));
  signals.push_back(std::make_unique<linux::DoNotDisturbWatch>(session_bus_address()));
  return signals;
}

}  // namespace hoonk
