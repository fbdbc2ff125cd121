// Whether the session is locked, as the desktop tells it over D-Bus: logind's LockedHint of the session that
// owns this process, on the system bus (GNOME, KDE Plasma and most lock screens set it), and, for lock
// screens that do not tell logind, the session bus's screen savers, org.gnome.ScreenSaver and
// org.freedesktop.ScreenSaver, with their ActiveChanged signal. Locked when any of them says so.
//
// Everything is asynchronous on the GLib main loop: the connections, the services appearing and vanishing,
// the questions (each with a time-out). active() answers from the last word of each source and never
// waits; a source that has not answered, or is gone, counts as not locked.
//
// Threads: create, query and destroy on the GTK main thread, whose main context must run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "commands/presence_monitor.h"
#include "platform/linux/dbus/bus_connection.h"
#include "platform/linux/dbus/dbus_call.h"
#include "platform/linux/dbus/followed_service.h"

namespace hoonk::linux {

// A screen saver on the session bus: `GetActive() -> (b)` and the signal `ActiveChanged(b)` on `interface`.
struct ScreenSaverService {
  std::string label;  // for the start-up line
  std::string bus_name;
  std::string object_path;
  std::string interface;
};
ScreenSaverService gnome_screen_saver();
ScreenSaverService freedesktop_screen_saver();

class SessionLockWatch final : public PresenceSignal {
 public:
  struct Options {
    std::string system_bus_address;   // empty: no system bus, logind is not asked
    std::string session_bus_address;  // empty: no session bus, no screen saver is asked
    std::uint32_t pid = 0;            // the process whose session logind is asked for
    std::string session_id;           // XDG_SESSION_ID, tried when logind knows no session of the process
    std::vector<ScreenSaverService> screen_savers;
  };

  // `console` takes the one line said when logind cannot be asked (no system bus, logind not on it, no
  // session of ours), naming what is watched instead.
  SessionLockWatch(Options options, std::shared_ptr<Console> console);
  ~SessionLockWatch() override;
  SessionLockWatch(const SessionLockWatch&) = delete;
  SessionLockWatch& operator=(const SessionLockWatch&) = delete;

  std::string_view name() const override { return m_name; }
  bool active() const override;
  void watch(std::function<void()> changed) override { m_changed = std::move(changed); }
  PresenceRule rule() const override { return PresenceRule::Locked; }

  // The logind session object followed, once found; for the tests.
  const std::string& session_path() const { return m_session_path; }

 private:
  struct ScreenSaver;

  void on_system_bus(GDBusConnection* connection, const std::string& error);
  void on_session_bus(GDBusConnection* connection, const std::string& error);
  void look_up_session(std::size_t step);
  void follow_session(const std::string& path);
  void ask_locked_hint();
  void on_session_properties(GVariant* parameters);
  void forget_session();
  void ask_screen_saver(ScreenSaver& saver);
  void set_logind(bool locked);
  void set_screen_saver(ScreenSaver& saver, bool active);
  void say_logind_unavailable(const std::string& why);

  Options m_options;
  std::shared_ptr<Console> m_console;
  std::string m_name;
  std::function<void()> m_changed;

  std::unique_ptr<BusConnection> m_system;
  std::unique_ptr<BusConnection> m_session;

  std::unique_ptr<FollowedService> m_logind;
  std::unique_ptr<BusSignalSubscription> m_session_properties;
  DBusQuestion m_logind_question;
  std::string m_session_path;
  std::string m_lookup_error;  // why the last way of finding our session failed
  bool m_logind_locked = false;
  bool m_said_unavailable = false;

  std::vector<std::unique_ptr<ScreenSaver>> m_screen_savers;
};

}  // namespace hoonk::linux
