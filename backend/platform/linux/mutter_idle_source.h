// Idle time from GNOME's compositor, Mutter, over D-Bus: its core idle monitor counts milliseconds since the
// last input the compositor saw, which on a GNOME Wayland session is every input on the desktop.
//
// One private bus connection is kept for the whole run and each query is one short synchronous call to the
// bus name (not to a remembered owner), so a gnome-shell that restarts is found again by the next query.
// The call is bounded by kCallTimeout because it runs on the GTK main thread once a second.
//
// Threads: create and query on one thread (the GTK main thread). The connection's I/O runs on GDBus's own
// worker thread; nothing here needs a main loop to be running.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "commands/idle_source.h"

typedef struct _GDBusConnection GDBusConnection;

namespace hoonk {

class MutterIdleSource final : public IdleSource {
 public:
  static constexpr std::string_view kName = "GNOME Mutter IdleMonitor (D-Bus)";
  static constexpr const char* kBusName = "org.gnome.Mutter.IdleMonitor";
  static constexpr const char* kObjectPath = "/org/gnome/Mutter/IdleMonitor/Core";
  static constexpr const char* kInterface = "org.gnome.Mutter.IdleMonitor";
  static constexpr std::chrono::milliseconds kCallTimeout{300};

  // bus_address: a D-Bus address (as in DBUS_SESSION_BUS_ADDRESS); empty means this login session's bus,
  // found the way GLib finds it. Fails when the bus cannot be reached or Mutter does not answer the first
  // query.
  static Result<std::unique_ptr<MutterIdleSource>> create(const std::string& bus_address);
  ~MutterIdleSource() override;

  Result<std::chrono::nanoseconds> idle_time() override;
  std::string_view name() const override { return kName; }

 private:
  explicit MutterIdleSource(GDBusConnection* connection) : m_connection(connection) {}
  GDBusConnection* m_connection;  // owned; closed and released in the destructor
};

}  // namespace hoonk
