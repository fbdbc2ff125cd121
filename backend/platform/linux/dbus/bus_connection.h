// A bus connection of our own, made in the background: GLib's shared one ends the process when its bus goes
// away, and other parts of the program decide that for theirs. `ready` hears once of the connection or of why
// there is none; `closed` of the bus going away later.
//
// Threads: create and destroy on the thread whose main context runs (the GTK main thread in the app).
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

namespace hoonk::linux {

class BusConnection {
 public:
  using Ready = std::function<void(GDBusConnection* bus, const std::string& error)>;

  // address: a D-Bus address, as DBUS_SESSION_BUS_ADDRESS holds it.
  BusConnection(const std::string& address, Ready ready, std::function<void()> closed);
  ~BusConnection();
  BusConnection(const BusConnection&) = delete;
  BusConnection& operator=(const BusConnection&) = delete;

  // Null until connected, and when the connection failed.
  GDBusConnection* bus() const { return m_bus; }

 private:
  static void on_connected(GObject*, GAsyncResult* result, gpointer self);

  Ready m_ready;
  std::function<void()> m_closed;
  GCancellable* m_connecting = g_cancellable_new();
  GDBusConnection* m_bus = nullptr;
  gulong m_closed_handler = 0;
};

}  // namespace hoonk::linux
