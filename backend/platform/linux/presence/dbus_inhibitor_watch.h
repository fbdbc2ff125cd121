// Whether an application holds an idle inhibitor (a video player, a presentation), as the desktop's own
// session services tell it over D-Bus: GNOME's session manager and KDE's power management policy agent
// both answer "is <this kind of action> inhibited?" with a boolean and signal when their inhibitors change.
//
// Everything is asynchronous on the GLib main loop: the connection, the services appearing and vanishing,
// the questions. active() answers from the last reply and never waits; until a service has answered, and
// while it is gone, it counts as not inhibiting.
//
// Threads: create, query and destroy on the GTK main thread, whose main context must run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "commands/presence_monitor.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GCancellable GCancellable;
typedef struct _GAsyncResult GAsyncResult;
typedef struct _GObject GObject;

namespace hoonk::linux {

// A session service that answers `method(u flags) -> (b)` and emits a signal on `interface` whenever its
// inhibitors change.
struct InhibitorService {
  std::string label;  // for the start-up line
  std::string bus_name;
  std::string object_path;
  std::string interface;
  std::string method;
  std::uint32_t flags;  // the kinds of inhibition that mean "the user is watching"
};

// org.gnome.SessionManager: IsInhibited with the idle flag (8), asked again on InhibitorAdded/Removed.
InhibitorService gnome_session_inhibitors();
// org.kde.Solid.PowerManagement.PolicyAgent: HasInhibition with ChangeScreenSettings (4), the kind that
// org.freedesktop.ScreenSaver.Inhibit takes on Plasma; asked again on InhibitionsChanged.
InhibitorService kde_screen_inhibitors();

class DBusInhibitorWatch final : public PresenceSignal {
 public:
  // bus_address: a D-Bus address, as DBUS_SESSION_BUS_ADDRESS holds it. The connection is made in the
  // background; this only fails on an empty address.
  static Result<std::unique_ptr<DBusInhibitorWatch>> create(const std::string& bus_address,
                                                            std::vector<InhibitorService> services);
  ~DBusInhibitorWatch() override;

  std::string_view name() const override { return m_name; }
  bool active() const override;
  void watch(std::function<void()> changed) override { m_changed = std::move(changed); }

 private:
  struct Watched;
  explicit DBusInhibitorWatch(std::vector<InhibitorService> services);

  static void on_connected(GObject*, GAsyncResult* result, void* self);
  static void on_closed(GDBusConnection*, int remote_peer_vanished, void* error, void* self);
  void start_watching(Watched& watched);
  void ask(Watched& watched);
  void settle(Watched& watched, bool inhibited);

  std::string m_name;
  std::vector<std::unique_ptr<Watched>> m_watched;
  std::function<void()> m_changed;
  GCancellable* m_connecting = nullptr;     // owned
  GDBusConnection* m_connection = nullptr;  // owned once connected
  unsigned long m_closed_handler = 0;
};

}  // namespace hoonk::linux
